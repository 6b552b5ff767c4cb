// What sonvel-cli tells a script and a terminal: a dry run that measures and writes nothing,
// the summary and its JSON, the folders named on the command line, the templates it refuses,
// the names it prints, and the switches of the preferences.

#include "audiofixtures.h"
#include "clirun.h"
#include "journal/renamejournal.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A FLAC file that is quiet but for a click at full scale: its gain is positive, and clipping
// protection lowers it.
bool makePeakyFlac(const QString& path) {
    // The samples go through a WAV file beside the target. They are 88200 at 44100 a second, so
    // two seconds of a tone of about 421 Hz with amplitude 300 of 32767, some 41 dB below full
    // scale. The one sample at index 44100, a second in, is at 32767: the loudness stays low while
    // the peak leaves no room for a raise.
    const QString wav = path + ".wav";
    const QString script =
        "import math, struct, sys, wave\n"
        "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); w.setsampwidth(2)\n"
        "w.setframerate(44100)\n"
        "s = [int(300 * math.sin(i * 0.06)) for i in range(88200)]\n"
        "s[44100] = 32767\n"
        "w.writeframes(struct.pack('<%dh' % len(s), *s)); w.close()\n";
    // The && keeps flac from running on a WAV file that python did not make. The path goes in as
    // an argument, not into the script's text, so no character in it needs quoting.
    const bool made = TagFixtures::run("python3", {"-c", script, wav}) &&
                      TagFixtures::run("flac", {"--silent", "-f", "-o", path, wav});
    // Removed whether or not the tools succeeded, so the folder under test holds no extra audio
    // file.
    QFile::remove(wav);
    return made;
}

// Reads the last line of the output as a JSON object. Trimming first keeps the final newline from
// making an empty last line. Text that is not JSON gives an empty object, whose numbers read as 0
// and whose strings are empty, so a test should also check a value that differs from those.
QJsonObject lastJson(const QString& out) {
    const QStringList lines = out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last().toUtf8()).object();
}

} // namespace

// Runs the program on small trees made for each test and compares what it prints, as text and as
// JSON, with what it did to the files. Tests that must change nothing take a snapshot of the tree
// before the run and compare it afterwards. All share one temporary settings folder, and init()
// clears the settings and the rename journals before every row, so neither an undo nor a check for
// journals can meet those of an earlier run. Most go through run(), while previewAsks() needs a
// process it can write to.
class TestCliReport : public QObject {
    Q_OBJECT
    QTemporaryDir config;

    QProcessEnvironment environment() const { return cliEnvironment(config.path()); }
    CliResult run(const QStringList& arguments) { return runCli(arguments, environment()); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(config.isValid());
        useSettingsFolder(config.path());
        // init() deletes the files it finds in the journal folder, so the tests refuse to begin
        // unless the environment names a data folder. A failure here makes Qt Test skip all the
        // test functions.
        QVERIFY(qEnvironmentVariableIsSet("XDG_DATA_HOME"));
    }

    void init() {
        // The temporary object is destroyed at the end of the statement and writes the cleared
        // state out then, before the next line stores anything.
        QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).clear();
        writeProgramSettings({});
        // journalFiles() gives bare names, which have to be joined to the folder. What is left
        // afterwards was begun by the test itself.
        for (const QString& name : journalFiles())
            QFile::remove(QDir(RenameJournal::folder()).filePath(name));
    }

    // A dry run with gain on measures every file, whichever method the settings name, and
    // says what it would write; the tree stays as it was, no journal is begun, and the
    // report holds what would be written.
    void dryRunMeasures_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("album");
        QTest::newRow("tools, track") << "tools" << false;
        QTest::newRow("tools, album") << "tools" << true;
        QTest::newRow("scanner, track") << "scan" << false;
    }
    void dryRunMeasures() {
        QFETCH(QString, method);
        QFETCH(bool, album);
        QTemporaryDir music;
        for (const char* name : {"a/one.mp3", "a/two.ogg", "a/three.m4a"})
            QVERIFY(AudioFixtures::makeAudio(music.filePath(name)));
        QVERIFY(AudioFixtures::makeAudio(music.filePath("a/four.ogg")));
        // Made under one suffix and renamed to the other, so that the tree also has Ogg content
        // named .oga.
        QVERIFY(QFile::rename(music.filePath("a/four.ogg"), music.filePath("a/four.oga")));
        QVERIFY(makePeakyFlac(music.filePath("a/click.flac")));
        const QStringList before = TagFixtures::snapshot(music.path());
        // The report lies in the music folder but outside "a", the folder given to the run, and
        // the snapshot above was taken without it.
        const QString report = music.filePath("report.tsv");

        // Kept apart from the other arguments because the JSON run further down has to use the
        // same mode and method.
        const QStringList mode{album ? "--album" : "--track", "--method", method};
        const CliResult result =
            run(mode + QStringList{"--dry-run", "--report", report, "--aacgain",
                                   AudioFixtures::fake("aacgain"), music.filePath("a")});
        QCOMPARE(result.exitCode, 0);
        // Compares two truths: the notice has to appear for the tools method and has to be absent
        // for the scanner, which measures anyway.
        QCOMPARE(result.err.contains("The dry run measures with Sonvel's scanner"),
                 method == "tools");
        for (const char* name : {"one.mp3", "two.ogg", "three.m4a", "four.oga", "click.flac"}) {
            const QString line = music.filePath("a/") + name + ": would write track gain ";
            QVERIFY2(result.out.contains(line), qPrintable(name + ("\n" + result.out)));
        }
        QVERIFY2(result.out.contains(album ? ", album gain " : ""), qPrintable(result.out));
        // Cuts the output from the first mention of the click file; the first line of that rest is
        // then the file's own line, and its ending can be checked.
        const QString clicked = result.out.mid(result.out.indexOf(music.filePath("a/click.flac")));
        QVERIFY2(clicked.section('\n', 0, 0).endsWith(", lowered against clipping"),
                 qPrintable(clicked));
        // A dry run prints no undo hint, so here the summary is the very last line and not the
        // last but one.
        const QString summary = result.out.trimmed().section('\n', -1);
        // Five files would be gained, and one of them, click.flac, is lowered. The time differs
        // from run to run, so the comparison stops before it.
        QVERIFY2(summary.startsWith("Would gain: 5  Skipped: 0  Errors: 0  Lowered against "
                                    "clipping: 1  Time: "),
                 qPrintable(summary));
        QVERIFY2(!result.out.contains("--undo"), qPrintable(result.out));

        QFile table(report);
        QVERIFY(table.open(QIODevice::ReadOnly));
        // One heading line and a line for each of the five files.
        QCOMPARE(QString::fromUtf8(table.readAll()).trimmed().split('\n').size(), 1 + 5);
        // The report has to go before the next line, or the tree would differ from the snapshot by
        // the test's own file.
        table.remove();
        QCOMPARE(TagFixtures::snapshot(music.path()), before);
        QVERIFY(journalFiles().isEmpty());

        // The same for a script: one object, the files measured in it.
        const CliResult json = run(mode + QStringList{"--dry-run", "--json", music.filePath("a")});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject object = lastJson(json.out);
        QCOMPARE(object.value("gained").toInt(), 5);
        QCOMPARE(object.value("lowered").toInt(), 1);
        QCOMPARE(object.value("dryRun").toBool(), true);
        QCOMPARE(object.value("exitStatus").toInt(), 0);
        // A missing key would give an undefined value, for which isNull() is false, so this asks
        // for the key to be there and to hold null.
        QVERIFY(object.value("undo").isNull());
        QCOMPARE(object.value("measured").toArray().size(), 5);
        QCOMPARE(TagFixtures::snapshot(music.path()), before);
    }

    // The summary says what the run did, in its line and in its JSON, and how to take it
    // back; a folder named on the command line keeps its name unless asked.
    void summaryAndGivenFolders_data() {
        // The first two rows differ only in which folder is named: the album folder is renamed
        // when found below the given one, and left alone when it is the given one. The third row
        // adds the switch that lifts this.
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("renameGiven");
        QTest::addColumn<QStringList>("foldersAfter");
        QTest::newRow("a folder above the album")
            << "Incoming" << false << QStringList{"Incoming", "Incoming/Art - Alb"};
        QTest::newRow("the album folder itself")
            << "Incoming/alb" << false << QStringList{"Incoming", "Incoming/alb"};
        QTest::newRow("the album folder, renamed as asked")
            << "Incoming/alb" << true << QStringList{"Incoming", "Incoming/Art - Alb"};
    }
    void summaryAndGivenFolders() {
        QFETCH(QString, given);
        QFETCH(bool, renameGiven);
        QFETCH(QStringList, foldersAfter);
        QTemporaryDir music;
        QVERIFY(QDir().mkpath(music.filePath("Incoming/alb")));
        // The tag values stand in the order artist, title, album, one left empty here, and track
        // number.
        QVERIFY(TagFixtures::makeMp3(music.filePath("Incoming/alb/x.mp3"),
                                     {"Art", "One", "Alb", "", "1"}));
        QVERIFY(TagFixtures::makeMp3(music.filePath("Incoming/alb/y.mp3"),
                                     {"Art", "Two", "Alb", "", "2"}));
        QStringList arguments{
            "--method",        "scan",         "--track", "--rename-files", "--rename-folders",
            "--file-template", "%0Track %Song"};
        if (renameGiven)
            arguments << "--rename-given-folders";
        const CliResult result = run(arguments + QStringList{"--json", music.filePath(given)});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(TagFixtures::folders(music.path()), foldersAfter);
        // Taken from the row's expected folders: "Incoming/Art - Alb" ends in the new name,
        // "Incoming/alb" does not. Both the JSON count and the text summary below depend on it.
        const bool folderRenamed = foldersAfter.last().endsWith("Art - Alb");
        // The program may print other lines before it; the object is read from the last.
        const QJsonObject object = lastJson(result.out);
        QCOMPARE(object.value("gained").toInt(), 2);
        QCOMPARE(object.value("failed").toInt(), 0);
        QCOMPARE(object.value("filesRenamed").toInt(), 2);
        QCOMPARE(object.value("foldersRenamed").toInt(), folderRenamed ? 1 : 0);
        QCOMPARE(object.value("undo").toString(), "sonvel-cli --undo");
        QCOMPARE(object.value("dryRun").toBool(), false);

        // Undone, then done again for the line a person reads.
        QCOMPARE(run({"--undo"}).exitCode, 0);
        // The old path is back only if both the file's and the folder's renaming were undone. The
        // second run needs this, as it must find the same work to do and the given path must exist
        // again.
        QVERIFY(QFileInfo::exists(music.filePath("Incoming/alb/x.mp3")));
        const CliResult text = run(arguments + QStringList{music.filePath(given)});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = text.out.trimmed().split('\n');
        QCOMPARE(lines.last(), "Undo: sonvel-cli --undo");
        // The count of renamed folders is left out when it is zero, whereas Skipped and Errors are
        // shown even then.
        const QString expected = folderRenamed
                                     ? "Gained: 2  Skipped: 0  Errors: 0  Files renamed: 2"
                                       "  Folders renamed: 1  Time: "
                                     : "Gained: 2  Skipped: 0  Errors: 0  Files renamed: "
                                       "2  Time: ";
        QVERIFY2(lines.at(lines.size() - 2).startsWith(expected), qPrintable(text.out));
    }

    // A name can hold what a terminal acts on: every line printed shows it escaped.
    void controlCharactersEscaped() {
        QTemporaryDir music;
        // The bytes c2 9b are one character in UTF-8, U+009B, a control character outside ASCII
        // that some terminals take for ESC and a bracket. The literal is split after it because a
        // hex escape swallows all hex digits that follow and would take in the 31.
        const QString name = QString::fromUtf8("\x1b[2J\x1b]0;owned\x07 \xc2\x9b"
                                               "31m.mp3");
        QVERIFY(AudioFixtures::writeText(music.filePath(name), "no frames here\n"));
        QVERIFY(AudioFixtures::makeAudio(music.filePath("\x1b[31mred.mp3")));
        const CliResult result = run({"--track", "--method", "scan", music.path()});
        // The first file has no audio in it, so the run ends with 1 although the second is gained.
        QCOMPARE(result.exitCode, 1);
        // Both streams are searched for the raw characters, since names are printed on either. On
        // failure the text is shown percent-encoded, so that the test's own output does not act on
        // the terminal.
        for (const QString& text : {result.out, result.err}) {
            QVERIFY2(!text.contains(QChar(0x1b)) && !text.contains(QChar(0x07)) &&
                         !text.contains(QChar(0x9b)),
                     qPrintable(text.toUtf8().toPercentEncoding()));
        }
        // Each control character turns into a backslash, an x and two lower-case hex digits: ESC,
        // 27, is printed as the four characters \x1b. The doubled backslashes here are C++ escapes
        // for one.
        QVERIFY2(result.err.contains(music.path() + "/\\x1b[2J\\x1b]0;owned\\x07 \\x9b31m.mp3"),
                 qPrintable(result.err));
        // The progress names the good file too, escaped.
        QVERIFY2(result.err.contains(" \\x1b[31mred"), qPrintable(result.err));

        // A usage error names the path as it was given, escaped as well.
        const CliResult missing = run({"--track", music.filePath("gone\x1b[2J")});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY2(missing.err.startsWith("sonvel-cli: no such file or folder: " + music.path() +
                                        "/gone\\x1b[2J\n"),
                 qPrintable(missing.err));
    }

    // A template with a placeholder the program does not know is refused before anything is
    // touched, with the known ones named.
    void unknownPlaceholderRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Only %Titel is named as unknown, because %Artist is a real placeholder. The list of
        // known ones is part of the expected text, so adding a placeholder to the program means
        // changing these rows.
        QTest::newRow("file template")
            << QStringList{"--rename-files", "--file-template", "%Titel - %Artist"}
            << "--file-template holds an unknown placeholder: %Titel. Known: %Artist, "
               "%AlbumArtist, %Album, %Song, %Track, %0Track, %Disc, %Year, %Genre.";
        // %Track belongs to a single file, so for a folder it counts as unknown along with the
        // misspelt one. Both are named in the order of the template, and the known list is the
        // shorter one without %Song, %Track and %0Track.
        QTest::newRow("a file's placeholder in the folder template")
            << QStringList{"--rename-folders", "--folder-template", "%Artist - %Track %Alben"}
            << "--folder-template holds an unknown placeholder: %Track, %Alben. Known: %Artist, "
               "%AlbumArtist, %Album, %Disc, %Year, %Genre.";
        // %1 is also the marker that QString::arg() replaces, so this row shows that the message
        // prints the template's text unchanged.
        QTest::newRow("in a dry run too")
            << QStringList{"--dry-run", "--no-gain", "--rename-files", "--file-template", "%1"}
            << "--file-template holds an unknown placeholder: %1.";
    }
    void unknownPlaceholderRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir music;
        QVERIFY(TagFixtures::makeMp3(music.filePath("x.mp3"), {"Art", "One", "Alb", "", "1"}));
        const QStringList before = TagFixtures::snapshot(music.path());
        const CliResult result = run(arguments + QStringList{music.path()});
        QCOMPARE(result.exitCode, 2);
        // The message has to open stderr, so nothing may be reported before the refusal.
        QVERIFY2(result.err.startsWith("sonvel-cli: " + message), qPrintable(result.err));
        QCOMPARE(TagFixtures::snapshot(music.path()), before);
    }

    // The choices of the preferences as switches: each changes what the run does.
    void switchesOfThePreferences_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("planned");
        // With portable names the colon and the question mark each become an underscore, so "AC:DC
        // - Live?" is planned as "AC_DC - Live_".
        QTest::newRow("portable names") << QStringList{"--portable-names"} << "AC_DC - Live_";
        QTest::newRow("names of this file system")
            << QStringList{"--no-portable-names"} << "AC:DC - Live?";
    }
    void switchesOfThePreferences() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, planned);
        QTemporaryDir music;
        QVERIFY(QDir().mkpath(music.filePath("in/alb")));
        // The folder's planned name comes from the artist and the album, so the awkward characters
        // are put in those two tags.
        QVERIFY(TagFixtures::makeMp3(music.filePath("in/alb/x.mp3"), {"AC:DC", "One", "Live?"}));
        // The settings say the other way.
        writeProgramSettings({{"portableNames", arguments.first() == "--no-portable-names"}});
        const CliResult result =
            run(arguments +
                QStringList{"--dry-run", "--no-gain", "--rename-folders", music.filePath("in")});
        QCOMPARE(result.exitCode, 0);
        // Matched from the arrow to the line's end, so a longer name that merely begins like the
        // planned one does not pass. The given folder "in" keeps its own name; the folder below it
        // is the one renamed.
        QVERIFY2(result.out.contains(" -> " + music.filePath("in/") + planned + "\n"),
                 qPrintable(result.out));
    }

    // Album mode's folders: one album a folder, or the run's files as one album, whatever the
    // settings say. A loud and a quiet file in two folders share their album gain only then.
    void albumPerFolderSwitch_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("shared");
        QTest::newRow("one album a folder") << "--album-per-folder" << false;
        QTest::newRow("the run's files one album") << "--no-album-per-folder" << true;
    }
    void albumPerFolderSwitch() {
        QFETCH(QString, argument);
        QFETCH(bool, shared);
        QTemporaryDir music;
        // Writing out std::pair in the first element gives the list its type. The two volumes are
        // a factor of 8 apart, about 18 dB, far enough for separately measured albums to print
        // different gains.
        for (const auto& [name, volume] : {std::pair{"a/quiet", "0.05"}, {"b/loud", "0.4"}}) {
            const QString wav = music.filePath(QStringLiteral("%1.wav").arg(name));
            QVERIFY(QDir().mkpath(QFileInfo(wav).path()));
            // Starts at a value that means failure, so an exit code that was never filled in does
            // not pass for success.
            int code = -1;
            AudioFixtures::runTool("sox",
                                   {"-n", "-r", "44100", "-b", "16", "-c", "2", wav, "synth", "3",
                                    "pinknoise", "vol", volume},
                                   &code);
            QCOMPARE(code, 0);
            AudioFixtures::runTool("lame", {"--quiet", wav, QString(wav).replace(".wav", ".mp3")},
                                   &code);
            QCOMPARE(code, 0);
            // Leaves one MP3 file in each folder, so the count of two gains below holds.
            QVERIFY(QFile::remove(wav));
        }
        // Again the opposite of what the switch asks for, so the result can only come from the
        // command line.
        writeProgramSettings({{"albumPerFolder", !shared}});
        const CliResult result =
            run({argument, "--album", "--method", "scan", "--dry-run", "--no-rename-files",
                 "--no-rename-folders", "--no-covers", music.path()});
        QCOMPARE(result.exitCode, 0);
        const QRegularExpression albumGain(QStringLiteral("album gain (-?[0-9.]+) dB"));
        QStringList gains;
        // Collects the album gain printed for each file, two in all. They are compared as printed:
        // equal text means that both files were measured as one album, which must be so in the
        // "shared" row and must not in the other.
        for (auto match = albumGain.globalMatch(result.out); match.hasNext();)
            gains << match.next().captured(1);
        QCOMPARE(gains.size(), 2);
        QCOMPARE(gains.first() == gains.last(), shared);
    }

    // The cover service by its name, and the switches' refusals.
    void switchValues_data() {
        // A row with a refusal must end with 2 and name it; a row without one must run through
        // with 0.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("deezer by name") << QStringList{"--service", "deezer"} << "";
        // The service's name is taken in any mix of capitals, and the next row shows that its
        // number still works.
        QTest::newRow("iTunes in capitals") << QStringList{"--service", "iTunes"} << "";
        QTest::newRow("a number") << QStringList{"--service", "4"} << "";
        QTest::newRow("no such service") << QStringList{"--service", "napster"} << "--service";
        QTest::newRow("cover size") << QStringList{"--cover-size", "largest"} << "";
        QTest::newRow("no such size") << QStringList{"--cover-size", "huge"} << "--cover-size";
        QTest::newRow("true peak and not")
            << QStringList{"--true-peak", "--no-true-peak"} << "--no- twin";
        QTest::newRow("preview in a dry run")
            << QStringList{"--preview", "--dry-run"} << "--preview does not go with --dry-run";
    }
    void switchValues() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, refusal);
        QTemporaryDir music;
        QVERIFY(TagFixtures::makeMp3(music.filePath("x.mp3"), {"Art", "One", "Alb", "", "1"}));
        // Renaming in a dry run gives the program something to do, as --no-gain alone is refused,
        // and writes nothing to the file.
        const CliResult result =
            run(arguments + QStringList{"--no-gain", "--rename-files", "--dry-run", music.path()});
        if (refusal.isEmpty()) {
            QCOMPARE(result.exitCode, 0);
        } else {
            QCOMPARE(result.exitCode, 2);
            QVERIFY2(result.err.contains(refusal), qPrintable(result.err));
        }
    }

    // scripts/run.sh builds both programs and starts the one asked for. Stand-ins for cmake,
    // the package check and the two programs say what they were asked.
    void runScriptBuildsBoth_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("started");
        QTest::newRow("the window")
            << QStringList{"/music", "-GainOnly"} << "sonvel /music -GainOnly";
        QTest::newRow("the command line")
            << QStringList{"--cli", "--dry-run", "/music"} << "sonvel-cli --dry-run /music";
    }
    void runScriptBuildsBoth() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, started);
        QTemporaryDir work;
        const QString bin = work.filePath("bin"), build = work.filePath("build");
        const QString log = work.filePath("log");
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(build));
        // Writes a small shell script and makes it executable for its owner; without that
        // permission run.sh could not start it.
        const auto standIn = [&](const QString& path, const QByteArray& body) {
            QVERIFY(AudioFixtures::writeText(path, "#!/bin/sh\n" + body));
            QVERIFY(QFile::setPermissions(path,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        };
        standIn(bin + "/cmake", "echo \"cmake $*\" >> \"$SONVEL_TEST_LOG\"\n");
        // Reports a package as installed whatever it is asked, so the script's check does not
        // depend on the machine.
        standIn(bin + "/dpkg-query", "printf 'install ok installed'\n");
        standIn(build + "/sonvel", "echo \"sonvel $*\" >> \"$SONVEL_TEST_LOG\"\n");
        standIn(build + "/sonvel-cli", "echo \"sonvel-cli $*\" >> \"$SONVEL_TEST_LOG\"\n");
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", bin + ":" + env.value("PATH"));
        env.insert("SONVEL_BUILD_DIR", build);
        env.insert("SONVEL_TEST_LOG", log);
        script.setProcessEnvironment(env);
        script.start("bash", QStringList{SONVEL_TESTS_DIR "/../scripts/run.sh"} + arguments);
        QVERIFY(script.waitForFinished(60000));
        QCOMPARE(script.exitCode(), 0);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split('\n');
        // Three calls are expected: two of cmake, the second being the build, and then the chosen
        // program. A fourth line would mean that something was started twice or both programs
        // were.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(1).startsWith("cmake --build " + build) &&
                     lines.at(1).endsWith("--target sonvel sonvel-cli"),
                 qPrintable(lines.at(1)));
        // The script keeps --cli for itself, as it only chooses the program; the other arguments
        // arrive unchanged and in order.
        QCOMPARE(lines.at(2), started);
    }

    // --preview shows the plan and asks: yes renames, anything else changes nothing.
    void previewAsks_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("yes") << QByteArray("y\n") << false << true;
        QTest::newRow("no") << QByteArray("n\n") << false << false;
        // No bytes are written at all, so the program meets the end of its input at the question,
        // and that counts as no.
        QTest::newRow("no answer") << QByteArray() << false << false;
        // stdout holds the object alone; the plan asked about goes to stderr.
        QTest::newRow("yes, for a script") << QByteArray("yes\n") << true << true;
    }
    void previewAsks() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, json);
        QFETCH(bool, renamed);
        QTemporaryDir music;
        QVERIFY(TagFixtures::makeMp3(music.filePath("x.mp3"), {"Art", "One", "Alb", "", "1"}));
        const QStringList before = TagFixtures::snapshot(music.path());
        QProcess cli;
        cli.setProcessEnvironment(environment());
        QStringList arguments{"--preview", "--rename-files", "--method", "scan", music.path()};
        if (json)
            arguments.prepend("--json");
        cli.start(QStringLiteral(SONVEL_CLI), arguments);
        QVERIFY(cli.waitForStarted());
        cli.write(answer);
        // Closes the input once the answer has been written. Without it the row with no answer
        // would leave the program waiting until the time limit.
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(60000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        const QString plan =
            music.filePath("x.mp3") + " -> " + music.filePath("Art - One.mp3") + "\n";
        // The plan is expected on the stream that the mode leaves free for it; the question itself
        // goes to stderr either way.
        QVERIFY2((json ? err : out).contains(plan), qPrintable(out + err));
        QVERIFY2(err.contains("Rename as shown? [y/N]"), qPrintable(err));
        // Declining is not a success: the run ends with 1, as a failed file does, so a script can
        // tell that nothing was renamed.
        QCOMPARE(cli.exitCode(), renamed ? 0 : 1);
        QCOMPARE(QFileInfo::exists(music.filePath("Art - One.mp3")), renamed);
        if (json) {
            // Exactly one newline means that the object is the whole of stdout, so a script can
            // parse it without searching.
            QCOMPARE(out.count('\n'), 1);
            QCOMPARE(lastJson(out).value("filesRenamed").toInt(), 1);
        }
        if (!renamed) {
            QVERIFY2(err.contains("Cancelled: nothing was changed."), qPrintable(err));
            // Compares the whole tree, not just the one name, so any other change made before the
            // answer would show as well.
            QCOMPARE(TagFixtures::snapshot(music.path()), before);
        }
    }
};

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_engine_clireport.moc"
