#include "audiofixtures.h"
#include "gain/gainrules.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace GainRules;
using AudioFixtures::fake;
using AudioFixtures::makeAudio;
using AudioFixtures::writeText;

// The kind column of textsOfOneFile_data carries a Kind through Qt's test table, which can store
// just the types known to Qt's metatype system.
Q_DECLARE_METATYPE(GainRules::Kind)

namespace {
// The tables hold verdicts as words, so that a failed comparison prints something readable. The
// switch has no default, which lets a compiler warn when a new Verdict is not handled here.
QString verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Gained:
        return QStringLiteral("Gained");
    case Verdict::Skipped:
        return QStringLiteral("Skipped");
    case Verdict::NotValid:
        return QStringLiteral("NotValid");
    case Verdict::CannotRead:
        return QStringLiteral("CannotRead");
    case Verdict::CannotWrite:
        return QStringLiteral("CannotWrite");
    case Verdict::Crashed:
        return QStringLiteral("Crashed");
    case Verdict::ExitStatus:
        return QStringLiteral("ExitStatus");
    case Verdict::NoResult:
        return QStringLiteral("NoResult");
    }
    // Reached for a value outside the cases above. The empty name equals none of the verdicts in
    // the tables, so such a value fails its row.
    return QString();
}

// Keeps the order of the results, so position n in a row's verdict list speaks of the file at
// position n of the group.
QStringList names(const QList<FileResult>& results) {
    QStringList list;
    for (const FileResult& result : results)
        list << verdictName(result.verdict);
    return list;
}

// Mode 0777 in Unix terms. The folders get it because a tool run as another user needs write and
// search rights to create and rename files in them.
const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
// Mode 0666: what makeFiles gives a file before a flag narrows it, whatever the umask left.
const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                     QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
// Mode 0444. For a folder this is too little, since without the execute bits the files in it
// cannot be reached; albumRuns adds those bits when it locks one.
const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

// A tool run as the pass does it: both channels in one, the end as QProcess saw it.
struct Run {
    // Standard output and standard error in one string, after GainTools::outputText. The rules
    // read messages from both.
    QString text;
    // The exit code says something just when crashed is false; QProcess gives no valid code for a
    // crash.
    ToolEnd end;
};

// Starts the program directly, without a shell, so a name with blanks, quotes or a newline arrives
// as one unchanged argument. It blocks until the end or for 60 seconds at most.
Run runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Must come before start. With separate channels, readAll would return standard output alone
    // and the error messages the verdicts depend on would be lost.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    // False on a timeout and also when the program could not be started. Neither stops the test
    // here: the warning goes to the test log, and the run is still judged by its text and its end.
    if (!process.waitForFinished(60000))
        qWarning() << program << "did not end";
    Run run;
    run.text = GainTools::outputText(process.readAll());
    run.end.crashed = process.exitStatus() == QProcess::CrashExit;
    run.end.exitCode = process.exitCode();
    return run;
}

// The program of a row: the real tool by name, or a stand-in under tests/fakes ("nobody-..."
// runs the real tool as an unprivileged user, so that permissions count under root).
QString program(const QString& tool) {
    return tool.contains(QLatin1Char('-')) || tool == QLatin1String("textgain") ? fake(tool) : tool;
}

/// Makes the files of a row in folder. Each entry is "name=content", content one of
///   tone, quiet   a real tone (a louder and a quieter one), encoded after the name's extension
///   junk, empty   a broken and a zero-byte file
///   layer2        MPEG Layer II audio (an .mp3 name that lies)
///   oggflac       FLAC in an Ogg container
///   rate16k       a FLAC file at 16 kHz (the others are 8 kHz)
///   said:TEXT     a stand-in file whose contents textgain prints; %1 is the file's own path
/// and may end in "!ro", "!unreadable", "!crash" or "!exit2". A name's "|" stands for a
/// newline. Returns the paths; writable by everyone, so that the "nobody" tools may gain them.
QStringList makeFiles(const QString& folder, const QStringList& entries) {
    // Filled in the order of the entries, one path for an entry, so the rows' verdicts can be
    // matched by position.
    QStringList paths;
    for (const QString& entry : entries) {
        // The first "=" divides the entry, so a file name cannot hold one, while the content may.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        QString name = entry.left(eq);
        name.replace(QLatin1Char('|'), QLatin1Char('\n'));
        QString content = entry.mid(eq + 1);
        QString flag;
        const qsizetype bang = content.lastIndexOf(QLatin1Char('!'));
        if (bang >= 0) {
            flag = content.mid(bang + 1);
            content.truncate(bang);
        }
        const QString path = folder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // mkpath leaves the folder with rights cut down by the umask. The gain tools that work
        // through a temporary copy need to write in the folder, not just in the file.
        QFile::setPermissions(QFileInfo(path).absolutePath(), everyone);
        // Stays false for a content word that none of the branches knows, so a misspelt row is
        // reported by the warning below.
        bool made = false;
        if (content == QLatin1String("tone")) {
            made = makeAudio(path);
        } else if (content == QLatin1String("quiet")) {
            // A hidden intermediate file in the row's own folder. It is removed after encoding and
            // is not among the returned paths, so no tool is given it.
            const QString wav = folder + QStringLiteral("/.quiet.wav");
            // Starts as a failure, so that a code which is not filled in counts as one.
            int code = -1;
            // Two seconds of a 660 Hz sine at a tenth of full volume, mono at 8 kHz: short enough
            // to encode fast, and far enough from the louder tone to give an album of unlike
            // files.
            AudioFixtures::runTool("sox",
                                   {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "2",
                                    "sine", "660", "vol", "0.1"},
                                   &code);
            // Kept before code is used again for the encoder; the file counts as made just when
            // both steps ended with 0.
            made = code == 0;
            // Lower case, so "X.MP3" goes to lame as well. An extension other than mp3 or ogg
            // falls through to flac.
            const QString suffix = QFileInfo(path).suffix().toLower();
            code = -1;
            if (suffix == QLatin1String("mp3"))
                AudioFixtures::runTool("lame", {"--quiet", "-b", "32", wav, path}, &code);
            else if (suffix == QLatin1String("ogg"))
                AudioFixtures::runTool("oggenc", {"-Q", wav, "-o", path}, &code);
            else
                AudioFixtures::runTool("flac", {"-s", "-f", wav, "-o", path}, &code);
            made = made && code == 0;
            QFile::remove(wav);
        } else if (content == QLatin1String("layer2")) {
            // Layer II is made from 44.1 kHz stereo sound. The explicit "-f mp2" further down is
            // what makes the lying name possible: without it ffmpeg would choose the format from
            // the .mp3 extension.
            const QString wav = folder + QStringLiteral("/.layer2.wav");
            AudioFixtures::runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                                           "1", "sine", "440", "vol", "0.3"});
            int code = -1;
            AudioFixtures::runTool(
                "ffmpeg",
                {"-v", "error", "-nostdin", "-y", "-i", wav, "-c:a", "mp2", "-f", "mp2", path},
                &code);
            // Judging ffmpeg alone is enough, because without the WAV from sox it has no input and
            // fails.
            made = code == 0;
            QFile::remove(wav);
        } else if (content == QLatin1String("junk")) {
            made = writeText(path, "no audio in here\n");
        } else if (content == QLatin1String("empty")) {
            made = writeText(path, QByteArray());
        } else if (content == QLatin1String("oggflac") || content == QLatin1String("rate16k")) {
            // Both variants share this branch and differ in one point each from a plain FLAC:
            // "oggflac" stays at 8000 Hz and changes the container, "rate16k" keeps the native
            // container and changes the rate.
            const QString wav = folder + QStringLiteral("/.tone.wav");
            const QString rate = content == QLatin1String("rate16k") ? "16000" : "8000";
            AudioFixtures::runTool(
                "sox", {"-n", "-r", rate, "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440"});
            int code = -1;
            QStringList arguments{"-s", "-f"};
            if (content == QLatin1String("oggflac"))
                arguments << "--ogg";
            AudioFixtures::runTool("flac", arguments + QStringList{wav, "-o", path}, &code);
            made = code == 0;
            QFile::remove(wav);
        } else if (content.startsWith(QLatin1String("said:"))) {
            // The 5 is the length of "said:". A row writes a newline as a backslash and an n,
            // which becomes a real newline here; "said:%1\n" thus gives the file's full path and a
            // line end.
            made =
                writeText(path, content.mid(5).replace("%1", path).replace("\\n", "\n").toUtf8());
        }
        // The path is returned even after a failure, so that positions still agree with the row's
        // list.
        if (!made)
            qWarning() << "could not make" << path;
        // Rights are set after the content is written, since a file without them could not be
        // filled. A flag then takes rights away from this common start.
        QFile::setPermissions(path, readWrite);
        // "ro" and "unreadable" change the file's own rights. "crash" and "exit2" leave an extra
        // file beside it, such as "b.mp3.crash" or "a.mp3.exit" holding "2"; these are not in the
        // returned paths and so do not become tool arguments.
        if (flag == QLatin1String("ro"))
            QFile::setPermissions(path, readOnly);
        else if (flag == QLatin1String("unreadable"))
            QFile::setPermissions(path, {});
        else if (flag == QLatin1String("crash"))
            writeText(path + QStringLiteral(".crash"), QByteArray());
        else if (flag == QLatin1String("exit2"))
            writeText(path + QStringLiteral(".exit"), "2");
        paths << path;
    }
    return paths;
}

// A temporary folder the unprivileged tools may write in.
struct Folder {
    // Empty unless the unprivileged tools cannot reach any temporary folder.
    QString whyNot;
    // Must stay below whyNot. Members are initialised in the order of their declaration, and this
    // initialiser writes to whyNot through the pointer, which has to be a constructed string by
    // then.
    QTemporaryDir dir{othersReachableTemplate(&whyNot)};
    // One level below the temporary folder, so a row can lock the music folder and leave the
    // folder around it open.
    QString path() const { return dir.path() + QStringLiteral("/music"); }
    // QTemporaryDir creates its folder for the owner alone. Both levels are opened, because a user
    // who may not enter the outer folder cannot reach the inner one, whatever its rights.
    Folder() {
        QDir().mkpath(path());
        QFile::setPermissions(dir.path(), everyone);
        QFile::setPermissions(path(), everyone);
    }
    // A destructor's body runs before its members are destroyed, so the rights are back when dir
    // deletes the tree. Entries of a read-only folder cannot be removed by an ordinary user.
    ~Folder() {
        // Let the cleanup into the folder a row locked.
        QFile::setPermissions(path(), everyone);
    }
};
} // namespace

// Qt Test runs the private slots as tests and takes the rows of a slot from the one with the same
// name plus "_data". The albumRuns, trackRuns and mp3gainTemporaryName tests need the real tools
// to be installed; the others work on strings and values alone.
class TestGainRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void discFolders_data();
    void discFolders();
    void groups_data();
    void groups();
    void groupArgumentsReverseInsideGroup();
    void albumRuns_data();
    void albumRuns();
    void albumTextsNameTheirFile();
    void textsOfOneFile_data();
    void textsOfOneFile();
    void trackRuns_data();
    void trackRuns();
    void emptyFileIsRejectedBeforeTheRun();
    void mp3gainTemporaryName_data();
    void mp3gainTemporaryName();
    void mp3gainTemporaryNameTooShort();
};

// The rows mark the limits of what counts as a disc folder: number words up to ten but not eleven,
// up to two digits but not four, sides A, B and 2 but not Z. A title before the disc part is
// accepted when the parent carries the same title, as "Wall (CD1)" in "Band - Wall", and refused
// in "Music".
void TestGainRules::discFolders_data() {
    QTest::addColumn<QString>("name");
    // The name of the folder that holds it.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("disc");
    // Text before ": " is a note for the reader of the test log and not part of the folder name. A
    // folder name that itself held a colon and a blank would be cut.
    const struct {
        const char* name;
        const char* parent;
        bool disc;
    } rows[] = {
        {"CD 1", "Set", true},
        {"CD2", "Set", true},
        {"cd 03", "Set", true},
        {"DISC12", "Set", true},
        {"Disc 1", "Set", true},
        {"Disk 2", "Set", true},
        {"CD-1", "Set", true},
        {"CD_01", "Set", true},
        {"two blanks: CD  1", "Set", true},
        {"Disc One", "Set", true},
        {"disc ten", "Set", true},
        {"Disc 1 of 2", "Set", true},
        {"(Disc 1)", "Set", true},
        {"[CD 2]", "Set", true},
        {"Side A", "LP", true},
        {"side b", "LP", true},
        {"Side 2", "LP", true},
        {"Wall (CD1)", "Band - Wall", true},
        {"Wall - Disc 2", "Band - Wall (1979)", true},
        {"wall CD 2", "Wall", true},
        {"Wall [Disc 2 of 2]", "Band - Wall", true},
        // Named for another album than its parent's: an album of its own.
        {"Wall (CD1)", "Music", false},
        {"A (CD1)", "Albums", false},
        {"CD 1 - Bonus", "Set", false},
        {"Best of CD 1", "Set", false},
        {"CD", "Set", false},
        {"Side", "LP", false},
        {"Side Z", "LP", false},
        {"four digits: CD 2001", "Set", false},
        {"Disc Eleven", "Set", false},
        {"unclosed: (Disc 1", "Set", false},
        {"CDs 1", "Set", false},
    };
    for (const auto& row : rows) {
        // For "two blanks: CD  1" the colon is at 10, so the folder name starts at 12 and is "CD
        // 1", both blanks kept. The row keeps the full string as its title.
        const QString title = QString::fromUtf8(row.name);
        const qsizetype colon = title.indexOf(": ");
        QTest::newRow(row.name) << (colon < 0 ? title : title.mid(colon + 2)) << row.parent
                                << row.disc;
    }
}

void TestGainRules::discFolders() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(bool, disc);
    QCOMPARE(isDiscFolderOf(name, parent), disc);
    // The same answer seen from a file: "/m/Set/CD 1/a.mp3" belongs to "/m/Set", while
    // "/m/Set/Best of CD 1/a.mp3" keeps its own folder. This ties the two functions together, so
    // one cannot change without the other.
    QCOMPARE(albumFolderOf("/m/" + parent + "/" + name + "/a.mp3"),
             disc ? "/m/" + parent : "/m/" + parent + "/" + name);
}

// Expected groups stand in the order in which their first file appears, and files inside a group
// keep the input order; neither is sorted.
void TestGainRules::groups_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("perFolder");
    // One group a line: "kind folder: file, file".
    QTest::addColumn<QStringList>("expected");

    // Two folders, two kinds, an upper-case extension and a text file, all interleaved. Grouping
    // must gather files that are not neighbours, and c.txt must vanish without leaving a group.
    const QStringList mixed{"/m/A/2.mp3", "/m/A/1.ogg", "/m/B/x.mp3", "/m/A/3.MP3",
                            "/m/A/c.txt", "/m/B/y.mp3", "/m/A/0.ogg"};
    QTest::newRow("folder and kind")
        << mixed << true
        << QStringList{"mp3 /m/A: 2.mp3, 3.MP3", "ogg /m/A: 1.ogg, 0.ogg",
                       "mp3 /m/B: x.mp3, y.mp3"};
    // Without perFolder the group's folder is empty, hence the blank right before the colon in the
    // expected lines.
    QTest::newRow("whole run, every kind")
        << mixed << false << QStringList{"mp3 : 2.mp3, x.mp3, 3.MP3, y.mp3", "ogg : 1.ogg, 0.ogg"};
    // "CD 2" comes before "cd1" and stays first: joining discs does not sort them by number.
    // d.flac, which lies in the parent itself, joins the same group.
    QTest::newRow("discs join their parent")
        << QStringList{"/m/Set/CD 2/b.flac", "/m/Set/cd1/a.flac", "/m/Set/Disc 3/c.flac",
                       "/m/Set/d.flac"}
        << true << QStringList{"flac /m/Set: b.flac, a.flac, c.flac, d.flac"};
    QTest::newRow("bonus folder stands apart")
        << QStringList{"/m/Set/CD 1/a.mp3", "/m/Set/CD 1 - Bonus/b.mp3"} << true
        << QStringList{"mp3 /m/Set: a.mp3", "mp3 /m/Set/CD 1 - Bonus: b.mp3"};
    // "/m/CD 1/CD 2" is moved up once, to "/m/CD 1", although that looks like a disc folder too.
    // Going up repeatedly would end in "/m" and mix the file with b.mp3.
    QTest::newRow("one level only") << QStringList{"/m/CD 1/CD 2/a.mp3", "/m/b.mp3"} << true
                                    << QStringList{"mp3 /m/CD 1: a.mp3", "mp3 /m: b.mp3"};
    // The parent of "/CD 1" has to come out as "/" and not as an empty string, or a.mp3 and b.mp3
    // would land in different groups.
    QTest::newRow("disc folder at the root")
        << QStringList{"/CD 1/a.mp3", "/b.mp3"} << true << QStringList{"mp3 /: a.mp3, b.mp3"};
    // Both extensions count as Mp4, so the kind does not separate these files; the folders do, and
    // they are compared with regard to case.
    QTest::newRow("folder names differ in case")
        << QStringList{"/m/a/x.m4a", "/m/A/y.mp4"} << true
        << QStringList{"mp4 /m/a: x.m4a", "mp4 /m/A: y.mp4"};
    // The last extension decides: "b.mp3.txt" is a text file. With nothing left, the result is an
    // empty list and not a group without files.
    QTest::newRow("nothing a tool takes")
        << QStringList{"/m/a.wav", "/m/b.mp3.txt"} << true << QStringList{};
}

// Turns a group into one line of text, so that a single comparison covers kind, folder, files and
// the order of them all.
void TestGainRules::groups() {
    QFETCH(QStringList, files);
    QFETCH(bool, perFolder);
    QFETCH(QStringList, expected);
    const auto kindName = [](Kind kind) {
        switch (kind) {
        case Kind::Mp3:
            return "mp3";
        case Kind::Mp4:
            return "mp4";
        case Kind::Ogg:
            return "ogg";
        case Kind::Flac:
            return "flac";
        default:
            // None, and the kinds only the scanner reads: no tool's album.
            break;
        }
        return "none";
    };
    QStringList actual;
    for (const AlbumGroup& group : albumGroups(files, perFolder)) {
        QStringList fileNames;
        // For a name without a slash lastIndexOf gives -1, and mid(0) keeps the whole name.
        for (const QString& file : group.files)
            fileNames << file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        // The three values go into one arg call, which replaces the markers in one pass. In
        // chained calls a "%2" inside a folder or file name would be taken for a marker.
        actual << QStringLiteral("%1 %2: %3")
                      .arg(QLatin1String(kindName(group.kind)), group.folder,
                           fileNames.join(QStringLiteral(", ")));
    }
    QCOMPARE(actual, expected);
}

// Groups keep the files in input order and the command line turns them round. Verdicts follow the
// group's order, so whoever reads tool output must remember that the last file of the group spoke
// first.
void TestGainRules::groupArgumentsReverseInsideGroup() {
    const QList<AlbumGroup> groups =
        albumGroups({"/m/A/1.mp3", "/m/B/x.mp3", "/m/A/2.mp3", "/m/A/3.mp3"}, true);
    QCOMPARE(groupArguments(groups.at(0)),
             QStringList({"-a", "-k", "-c", "-p", "/m/A/3.mp3", "/m/A/2.mp3", "/m/A/1.mp3"}));
    QCOMPARE(groupArguments(groups.at(1)), QStringList({"-a", "-k", "-c", "-p", "/m/B/x.mp3"}));
    // Built by hand, because this test is about the arguments of the kind and needs no grouping.
    // The options are compared exactly, so a new or reordered option has to be entered here as
    // well.
    QCOMPARE(groupArguments(AlbumGroup{Kind::Flac, "/m", {"/m/a.flac", "/m/b.flac"}}),
             QStringList({"--add-replay-gain", "--preserve-modtime", "/m/b.flac", "/m/a.flac"}));
}

// Verdicts are listed in the order of the files, while the tool receives the files in reverse. A
// row about a file in the middle or at an end has to be read with that in mind.
void TestGainRules::albumRuns_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("gainFirst");  // run the album once before the run looked at
    QTest::addColumn<bool>("lockFolder"); // the album folder read-only during the run
    QTest::addColumn<QStringList>("verdicts");

    // mp3gain names every file of the album; a broken one does not stop the others.
    QTest::newRow("mp3gain, broken among good")
        << "mp3gain" << QStringList{"a.mp3=tone", "b.mp3=junk", "c.mp3=quiet"} << false << false
        << QStringList{"Gained", "NotValid", "Gained"};
    // It names a Layer II file in a text of its own, gains the others and ends with 1.
    QTest::newRow("mp3gain, Layer II among good")
        << "mp3gain" << QStringList{"a.mp3=tone", "b.mp3=layer2", "c.mp3=quiet"} << false << false
        << QStringList{"Gained", "NotValid", "Gained"};
    // First in the list means last on the command line. Together with the row before, this shows
    // that the refused file's position does not matter to mp3gain's other files.
    QTest::newRow("mp3gain, Layer II given first")
        << "mp3gain" << QStringList{"a.mp3=layer2", "b.mp3=tone", "c.mp3=quiet"} << false << false
        << QStringList{"NotValid", "Gained", "Gained"};
    QTest::newRow("mp3gain, already gained")
        << "mp3gain" << QStringList{"a.mp3=tone", "b.mp3=quiet"} << true << false
        << QStringList{"Skipped", "Skipped"};
    // File names that contain the tool's own phrases. A rule that searched the output for such a
    // phrase, without tying it to the file's path, would give these files a wrong verdict.
    QTest::newRow("mp3gain, names that hold its texts")
        << "mp3gain"
        << QStringList{"No changes to this are necessary.mp3=tone",
                       "Can't open it for reading.mp3=quiet", "x.mp3 are necessary.mp3=junk"}
        << false << false << QStringList{"Gained", "Gained", "NotValid"};
    // The "|" becomes a newline, so the second file's name puts a line into the output that reads
    // like a message about another file. Both files are gained beforehand, and Skipped must still
    // be found for them.
    QTest::newRow("mp3gain, names that hold its texts, done")
        << "mp3gain"
        << QStringList{"Applying mp3 gain change of -7 to x.mp3...mp3=tone",
                       "a|No changes to b are necessary.mp3=quiet"}
        << true << false << QStringList{"Skipped", "Skipped"};
    // Two files fail for different reasons, and the good ones on both sides of them are still
    // gained. The unprivileged run is needed because root may open files whatever their rights.
    QTest::newRow("mp3gain, read-only and unreadable")
        << "nobody-mp3gain"
        << QStringList{"a.mp3=tone", "ro.mp3=quiet!ro", "unr.mp3=tone!unreadable", "b.mp3=quiet"}
        << false << false << QStringList{"Gained", "CannotWrite", "CannotRead", "Gained"};
    // The files themselves are writable here. mp3gain puts its result in a temporary copy beside
    // the original, so the rights of the folder decide.
    QTest::newRow("mp3gain, folder read-only")
        << "nobody-mp3gain" << QStringList{"a.mp3=tone", "b.mp3=quiet"} << false << true
        << QStringList{"CannotWrite", "CannotWrite"};
    // It prints the zero-byte file's name only, and ends with 0.
    QTest::newRow("mp3gain, zero-byte file")
        << "mp3gain" << QStringList{"e.mp3=empty", "a.mp3=tone"} << false << false
        << QStringList{"NoResult", "Gained"};

    // vorbisgain stops the album at the first file it cannot take (the last list entry goes
    // first); the files before it are analysed but not written.
    QTest::newRow("vorbisgain, two good")
        << "vorbisgain" << QStringList{"a.ogg=tone", "b.ogg=quiet"} << false << false
        << QStringList{"Gained", "Gained"};
    QTest::newRow("vorbisgain, again: it writes the tags again")
        << "vorbisgain" << QStringList{"a.ogg=tone", "b.ogg=quiet"} << true << false
        << QStringList{"Gained", "Gained"};
    // The order of the run is c, b, a: c is analysed, b stops the tool, a is not reached. Neither
    // c nor a is at fault, so both get the exit status and b alone gets NotValid.
    QTest::newRow("vorbisgain, broken in the middle")
        << "vorbisgain" << QStringList{"a.ogg=tone", "b.ogg=junk", "c.ogg=quiet"} << false << false
        << QStringList{"ExitStatus", "NotValid", "ExitStatus"};
    QTest::newRow("vorbisgain, Ogg FLAC")
        << "vorbisgain" << QStringList{"a.ogg=tone", "f.ogg=oggflac"} << false << false
        << QStringList{"ExitStatus", "NotValid"};
    // a.ogg is passed first and analysed, then u.ogg cannot be opened. Nothing has been written by
    // then, which is why a.ogg is not Gained.
    QTest::newRow("vorbisgain, unreadable")
        << "nobody-vorbisgain" << QStringList{"u.ogg=tone!unreadable", "a.ogg=tone"} << false
        << false << QStringList{"CannotRead", "ExitStatus"};
    // b.ogg goes first and is where writing fails; a.ogg, next in line, gets the exit status
    // alone.
    QTest::newRow("vorbisgain, folder read-only")
        << "nobody-vorbisgain" << QStringList{"a.ogg=tone", "b.ogg=quiet"} << false << true
        << QStringList{"ExitStatus", "CannotWrite"};

    // metaflac names only the files it fails on, and then writes none.
    QTest::newRow("metaflac, two good") << "metaflac" << QStringList{"a.flac=tone", "b.flac=quiet"}
                                        << false << false << QStringList{"Gained", "Gained"};
    QTest::newRow("metaflac, broken among good")
        << "metaflac" << QStringList{"a.flac=tone", "b.flac=junk", "c.flac=quiet"} << false << false
        << QStringList{"ExitStatus", "NotValid", "ExitStatus"};
    // b.flac sets the rate of 8000 Hz and a.flac then differs from it. Both are sound files on
    // their own, so neither is called NotValid although metaflac's message names one of them.
    QTest::newRow("metaflac, sample rates differ")
        << "metaflac" << QStringList{"a.flac=rate16k", "b.flac=tone"} << false << false
        << QStringList{"ExitStatus", "ExitStatus"};
    QTest::newRow("metaflac, folder read-only: it writes in place")
        << "nobody-metaflac" << QStringList{"a.flac=tone", "b.flac=quiet"} << false << true
        << QStringList{"Gained", "Gained"};

    // Stand-ins for what the real tools cannot be made to do. textgain prints the files'
    // contents in argument order, so the last list entry speaks first.
    QTest::newRow("crash after the first file")
        << "textgain"
        << QStringList{"a.mp3=said:a.mp3\\n", "b.mp3=said:Applying mp3 gain change of -2 to "
                                              "%1...\\n!crash"}
        << false << false << QStringList{"Crashed", "Gained"};
    // The output holds nothing the rules know, so the exit code is the one fact left and applies
    // to the whole group.
    QTest::newRow("exit status, nothing said")
        << "textgain" << QStringList{"a.mp3=said:working\\n!exit2", "b.mp3=said:"} << false << false
        << QStringList{"ExitStatus", "ExitStatus"};
    // Two files but one verdict: they are of different kinds and form two groups, and albumRuns
    // looks at the first, which holds a.mp3 alone.
    QTest::newRow("exit 0, nothing said") << "textgain" << QStringList{"a.mp3=said:", "b.ogg=said:"}
                                          << false << false << QStringList{"NoResult"};
    // Silence with exit 0 means success for FLAC, since metaflac speaks just of failures. The same
    // silence gives NoResult for an MP3 in the row above.
    QTest::newRow("metaflac stand-in, exit 0, nothing said")
        << "textgain" << QStringList{"a.flac=said:", "b.flac=said:"} << false << false
        << QStringList{"Gained", "Gained"};
}

void TestGainRules::albumRuns() {
    QFETCH(QString, tool);
    QFETCH(QStringList, files);
    QFETCH(bool, gainFirst);
    QFETCH(bool, lockFolder);
    QFETCH(QStringList, verdicts);

    Folder folder;
    // Checked before files are made. Without a folder the other user can reach, the tool would
    // fail for a reason the row is not about.
    if (tool.startsWith(QLatin1String("nobody-")) && !folder.whyNot.isEmpty())
        QSKIP(qPrintable(folder.whyNot));
    const QStringList paths = makeFiles(folder.path(), files);
    // One group: the first file's kind in the one folder.
    const QList<AlbumGroup> groups = albumGroups(paths, true);
    // Taking first() of an empty list is undefined, so this check has to stand before it.
    QVERIFY(!groups.isEmpty());
    const AlbumGroup& group = groups.first();
    if (gainFirst) {
        // Same program and arguments as the run under test, so the second run meets exactly the
        // state the tool itself left. The check ends the row if this preparation fails.
        const Run first = runTool(program(tool), groupArguments(group));
        QVERIFY2(first.end.exitCode == 0, qPrintable(first.text));
    }
    // Comes after making and gaining the files, which both need to write in the folder. The
    // execute bits stay, giving mode 0555: files can be opened by path, but none can be created,
    // renamed or removed.
    if (lockFolder)
        QFile::setPermissions(folder.path(),
                              readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const Run run = runTool(program(tool), groupArguments(group));
    const QList<FileResult> results = albumResults(group, run.text, run.end);
    // One result for one file, even for files the output does not mention. A wrong count is
    // reported here, before the comparison of names.
    QCOMPARE(results.size(), group.files.size());
    QVERIFY2(names(results) == verdicts, qPrintable(names(results).join(", ") + "\n" + run.text));
    for (const FileResult& result : results) {
        // ExitStatus with code 0 would contradict itself: the code is what this verdict reports.
        if (result.verdict == Verdict::ExitStatus)
            QVERIFY(result.exitCode != 0);
        if (result.verdict == Verdict::NotValid || result.verdict == Verdict::CannotRead ||
            result.verdict == Verdict::CannotWrite)
            QVERIFY2(!result.said.isEmpty(), "the log gets none of the tool's words");
    }
}

// Uses written texts, as the exact wording kept in said is checked here and real output holds
// changing temporary paths.
void TestGainRules::albumTextsNameTheirFile() {
    // What each result keeps for the log: the tool's words about that file.
    const AlbumGroup mp3{Kind::Mp3, "/m", {"/m/a.mp3", "/m/b.mp3"}};
    const QString text =
        "/m/b.mp3\n/m/a.mp3\nApplying mp3 gain change of -1 to /m/b.mp3...\n"
        "Applying mp3 gain change of -1 to /m/a.mp3...\n\nCan't open /m/a.mp3 for modifying\n";
    // The end reads: not crashed, exit code 1. The later error about a.mp3 outweighs its earlier
    // "Applying" line, and because that error explains the exit, b.mp3 keeps Gained.
    const QList<FileResult> results = albumResults(mp3, text, {false, 1});
    QCOMPARE(results.at(0).verdict, Verdict::CannotWrite);
    QVERIFY(results.at(0).said.contains("Can't open /m/a.mp3 for modifying"));
    QCOMPARE(results.at(1).verdict, Verdict::Gained);

    const AlbumGroup flac{Kind::Flac, "/m", {"/m/a.flac", "/m/b.flac"}};
    const QString flacText =
        "/m/a.flac: ERROR: sample rate of 16000 Hz does not match previous files' 8000 Hz\n";
    const QList<FileResult> flacResults = albumResults(flac, flacText, {false, 1});
    // The message names a.flac, yet the verdict is ExitStatus and not NotValid: the file disagrees
    // with its album but is not broken.
    QCOMPARE(flacResults.at(0).verdict, Verdict::ExitStatus);
    // The message is kept whole, without the line end.
    QCOMPARE(flacResults.at(0).said, flacText.trimmed());
}

// Messages that are hard to provoke from the real tools, given as fixed text. Album rows use a and
// b, track rows a alone.
void TestGainRules::textsOfOneFile_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("album");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("replaced"); // the last file the tool named is another one now
    QTest::addColumn<QStringList>("verdicts");

    // Files a and b; b is named last, as the album pass gives them.
    QTest::newRow("mp3 album, Layer I")
        << Kind::Mp3 << true
        << "/m/b.mp3 is an MPEG Layer I file, not a layer III file\n"
           "Applying mp3 gain change of -3 to /m/a.mp3...\n"
        << 1 << false << QStringList{"Gained", "NotValid"};
    // The exit code 1 is explained by the message about b, so it must not spoil the verdict of a.
    QTest::newRow("mp3 album, free format") << Kind::Mp3 << true
                                            << "/m/b.mp3 is free format (not currently supported)\n"
                                               "Applying mp3 gain change of -3 to /m/a.mp3...\n"
                                            << 1 << false << QStringList{"Gained", "NotValid"};
    // Here the refused file is the one named first in the text; the verdict follows the path in
    // the message and not the position of the line.
    QTest::newRow("mp3 album, too short to analyse")
        << Kind::Mp3 << true
        << "Not enough samples in /m/a.mp3 to do analysis\n"
           "Applying mp3 gain change of -3 to /m/b.mp3...\n"
        << 1 << false << QStringList{"NotValid", "Gained"};
    // This line ends right after the path, without the three dots of the usual one, and still has
    // to count as a gain.
    QTest::newRow("mp3 album, auto-clipped change")
        << Kind::Mp3 << true
        << "Applying auto-clipped mp3 gain change of -2 to /m/a.mp3\n"
           "No changes to /m/b.mp3 are necessary\n"
        << 0 << false << QStringList{"Gained", "Skipped"};
    // An exit status nothing explains: the file the tool changed last is blamed, unless it
    // is another file now (the tool renamed its finished copy over it).
    QTest::newRow("mp3 album, unexplained exit, file replaced")
        << Kind::Mp3 << true
        << "Applying mp3 gain change of -6 to /m/a.mp3...\n"
           "Applying mp3 gain change of -6 to /m/b.mp3...\nsomething went wrong\n"
        << 1 << true << QStringList{"Gained", "Gained"};
    // Forms a pair with the next row: same text, same exit code, and just the replaced flag
    // differs. A replaced file proves that the change was finished, so the verdict is Gained;
    // otherwise the exit code wins.
    QTest::newRow("mp3 track, changed, exit 1, file replaced")
        << Kind::Mp3 << false << "Applying mp3 gain change of -2 to /m/a.mp3...\n"
        << 1 << true << QStringList{"Gained"};
    QTest::newRow("mp3 track, changed, exit 1, same file")
        << Kind::Mp3 << false << "Applying mp3 gain change of -2 to /m/a.mp3...\n"
        << 1 << false << QStringList{"ExitStatus"};

    // vorbisgain on a full disk: the write is announced, fails, and the album stops.
    QTest::newRow("ogg album, full disk")
        << Kind::Ogg << true
        << "Writing tags to '/m/b.ogg'\n"
           "Couldn't write replay gain tags for '/m/b.ogg': No space left on device\n"
        << 1 << false << QStringList{"ExitStatus", "CannotWrite"};
    // Announcing the write is no proof that it succeeded. With an unexplained exit and the old
    // file still in place b gets ExitStatus; the next row shows the same text with the file
    // replaced.
    QTest::newRow("ogg album, written, then an unexplained exit")
        << Kind::Ogg << true << "Writing tags to '/m/b.ogg'\nsomething went wrong\n"
        << 1 << false << QStringList{"ExitStatus", "ExitStatus"};
    QTest::newRow("ogg album, written and replaced, then an unexplained exit")
        << Kind::Ogg << true << "Writing tags to '/m/b.ogg'\nsomething went wrong\n"
        << 1 << true << QStringList{"ExitStatus", "Gained"};
    QTest::newRow("ogg album, five channels")
        << Kind::Ogg << true << "Unsupported number of channels (5) in '/m/b.ogg'.\n"
        << 1 << false << QStringList{"ExitStatus", "NotValid"};
    // b is given to the tool first and would have been analysed without any message. It is not
    // written when a stops the album, so it shares the exit status.
    QTest::newRow("ogg album, chained file")
        << Kind::Ogg << true << "Can't process chained file '/m/a.ogg'\n"
        << 1 << false << QStringList{"NotValid", "ExitStatus"};
    QTest::newRow("ogg album, odd sample rate")
        << Kind::Ogg << true
        << "Couldn't initialize gain analysis (nonstandard samplerate?) for '/m/a.ogg'\n"
        << 1 << false << QStringList{"NotValid", "ExitStatus"};
    QTest::newRow("ogg album, no input")
        << Kind::Ogg << true << "Couldn't open '/m/b.ogg' for input: Permission denied\n"
        << 1 << false << QStringList{"ExitStatus", "CannotRead"};
    QTest::newRow("ogg track, full disk")
        << Kind::Ogg << false
        << "Writing tags to '/m/a.ogg'\n"
           "Couldn't write replay gain tags for '/m/a.ogg': No space left on device\n"
        << 1 << false << QStringList{"CannotWrite"};
    // The same message as in the album row, judged through trackResult, so that both ways of
    // reading a text agree.
    QTest::newRow("ogg track, five channels")
        << Kind::Ogg << false << "Unsupported number of channels (5) in '/m/a.ogg'.\n"
        << 1 << false << QStringList{"NotValid"};
    QTest::newRow("flac album, full disk")
        << Kind::Flac << true
        << "/m/b.flac: ERROR: writing tags (FLAC__METADATA_CHAIN_STATUS_WRITE_ERROR)\n"
        << 1 << false << QStringList{"ExitStatus", "CannotWrite"};
}

void TestGainRules::textsOfOneFile() {
    QFETCH(Kind, kind);
    QFETCH(bool, album);
    QFETCH(QString, text);
    QFETCH(int, exitCode);
    QFETCH(bool, replaced);
    QFETCH(QStringList, verdicts);
    // The kind selects the extension, which must match the paths written into the row's text; a
    // path that differs in one letter would not be found there.
    const QString suffix = kind == Kind::Mp3 ? "mp3" : kind == Kind::Ogg ? "ogg" : "flac";
    const QString a = "/m/a." + suffix, b = "/m/b." + suffix;
    QList<FileResult> results;
    // The last list tells for a and b, in this order, whether the file was replaced. Just b can be
    // marked, as it is the last one named in the rows that set the flag.
    if (album)
        results = albumResults({kind, "/m", {a, b}}, text, {false, exitCode}, {false, replaced});
    else
        results << trackResult(kind, a, text, {false, exitCode}, replaced);
    QCOMPARE(names(results), verdicts);
}

// Single files, gained without an album. The names imitate the tools' messages here too, since the
// output contains them.
void TestGainRules::trackRuns_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("gainFirst");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("mp3gain gains") << "mp3gain"
                                   << "a.mp3=tone" << false << "Gained";
    QTest::newRow("mp3gain, done") << "mp3gain"
                                   << "a.mp3=tone" << true << "Skipped";
    QTest::newRow("mp3gain, named like a read error")
        << "mp3gain"
        << "Music for reading.mp3=tone" << false << "Gained";
    // The name ends in the words of the skip message, but this is a first run and the file is
    // changed. Reading the name as a message would give Skipped.
    QTest::newRow("mp3gain, named like a skip")
        << "mp3gain"
        << "Changes are necessary.mp3=tone" << false << "Gained";
    QTest::newRow("mp3gain, named like a skip, done")
        << "mp3gain"
        << "No changes to x are necessary.mp3=tone" << true << "Skipped";
    // The part after the newline looks like a write error at the start of a line. The leading
    // hyphen is harmless, because the tool gets the full path and that starts with the folder.
    QTest::newRow("mp3gain, newline in the name")
        << "mp3gain"
        << "-x|Can't open y for modifying.mp3=tone" << false << "Gained";
    // mp3gain ends with 0 here and says nothing about a gain, so the run alone cannot tell what
    // was wrong; emptyFileIsRejectedBeforeTheRun covers the check that comes earlier.
    QTest::newRow("mp3gain, zero-byte file") << "mp3gain"
                                             << "e.mp3=empty" << false << "NoResult";
    QTest::newRow("mp3gain, Layer II") << "mp3gain"
                                       << "b.mp3=layer2" << false << "NotValid";
    QTest::newRow("mp3gain, broken") << "mp3gain"
                                     << "b.mp3=junk" << false << "NotValid";
    QTest::newRow("mp3gain, read-only") << "nobody-mp3gain"
                                        << "ro.mp3=tone!ro" << false << "CannotWrite";
    QTest::newRow("mp3gain, unreadable") << "nobody-mp3gain"
                                         << "u.mp3=tone!unreadable" << false << "CannotRead";
    QTest::newRow("vorbisgain gains") << "vorbisgain"
                                      << "a.ogg=tone" << false << "Gained";
    // Unlike the album run, which writes the tags again, the track run leaves a file that has them
    // alone.
    QTest::newRow("vorbisgain, done") << "vorbisgain"
                                      << "a.ogg=tone" << true << "Skipped";
    // vorbisgain puts paths in single quotes, and this name holds quotes itself. The path must be
    // looked for as a whole and not cut at the next quote.
    QTest::newRow("vorbisgain, quoted name")
        << "vorbisgain"
        << "Couldn't open file 'x'.ogg=tone" << false << "Gained";
    QTest::newRow("vorbisgain, Ogg FLAC") << "vorbisgain"
                                          << "f.ogg=oggflac" << false << "NotValid";
    QTest::newRow("vorbisgain, broken") << "vorbisgain"
                                        << "b.ogg=junk" << false << "NotValid";
    QTest::newRow("vorbisgain, unreadable") << "nobody-vorbisgain"
                                            << "u.ogg=tone!unreadable" << false << "CannotRead";
    QTest::newRow("metaflac gains") << "metaflac"
                                    << "a.flac=tone" << false << "Gained";
    QTest::newRow("metaflac, named like its error")
        << "metaflac"
        << "or is not readable.flac=tone" << false << "Gained";
    QTest::newRow("metaflac, broken") << "metaflac"
                                      << "b.flac=junk" << false << "NotValid";
    // metaflac writes in place, so the rights of the file decide, where the album row with a
    // locked folder still succeeds.
    QTest::newRow("metaflac, read-only") << "nobody-metaflac"
                                         << "ro.flac=tone!ro" << false << "CannotWrite";
    QTest::newRow("stand-in, exit 0, nothing said") << "textgain"
                                                    << "a.ogg=said:" << false << "NoResult";
    // The output is the path and a line end, nothing more, with exit 0. Being named is no sign of
    // a gain, so the verdict is NoResult.
    QTest::newRow("stand-in, sign without the file's name") << "textgain"
                                                            << "a.mp3=said:%1\\n"
                                                            << false << "NoResult";
    // The gain line is complete and names the file, yet the crash outweighs it. In an album the
    // file of such a line keeps Gained when another file is left to take the crash.
    QTest::newRow("stand-in crashes after its sign")
        << "textgain"
        << "a.mp3=said:Applying mp3 gain change of -2 to %1...\\n!crash" << false << "Crashed";
}

// The track counterpart of albumRuns: the arguments come from GainTools::trackArguments and the
// text is judged by trackResult. Nothing is said about replaced files, so the verdict rests on
// output and exit.
void TestGainRules::trackRuns() {
    QFETCH(QString, tool);
    QFETCH(QString, file);
    QFETCH(bool, gainFirst);
    QFETCH(QString, verdict);

    Folder folder;
    if (tool.startsWith(QLatin1String("nobody-")) && !folder.whyNot.isEmpty())
        QSKIP(qPrintable(folder.whyNot));
    const QString path = makeFiles(folder.path(), {file}).first();
    // Taken from the file name, so for textgain the extension in the row chooses whose messages
    // are expected.
    const Kind kind = GainTools::kindOf(path);
    const QStringList arguments = GainTools::trackArguments(kind, 89, path);
    // Has to succeed, or a row that expects Skipped would be testing an ungained file.
    if (gainFirst)
        QVERIFY(runTool(program(tool), arguments).end.exitCode == 0);
    const Run run = runTool(program(tool), arguments);
    const FileResult result = trackResult(kind, path, run.text, run.end);
    QVERIFY2(verdictName(result.verdict) == verdict,
             qPrintable(verdictName(result.verdict) + "\n" + run.text));
    // With no message to pick out, the log gets the complete output, unchanged.
    if (result.verdict == Verdict::NoResult)
        QCOMPARE(result.said, run.text);
}

// A size of 0 settles the matter without a tool, which is useful because mp3gain ends with 0 on
// such a file and gives no reason. From one byte on, the tool has to decide, and the answer is an
// empty optional.
void TestGainRules::emptyFileIsRejectedBeforeTheRun() {
    QCOMPARE(verdictBeforeRun(0), std::optional<Verdict>(Verdict::NotValid));
    QCOMPARE(verdictBeforeRun(1), std::optional<Verdict>());
    // The size a file of unknown size reports is no reason to keep it out.
    QCOMPARE(verdictBeforeRun(-1), std::optional<Verdict>());
}

// The rule counts bytes and does not look for a dot: "noext" loses "ext" and becomes "noTMP", and
// "a.MP3" gives the same name as "a.mp3".
void TestGainRules::mp3gainTemporaryName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("temporary");
    // As mp3gain 1.6.2 names its copy: the last three bytes of the path become "TMP".
    QTest::newRow("a.mp3") << "a.mp3"
                           << "a.TMP";
    QTest::newRow("a.MP3") << "a.MP3"
                           << "a.TMP";
    QTest::newRow("a.b.mp3") << "a.b.mp3"
                             << "a.b.TMP";
    QTest::newRow(".hidden.mp3") << ".hidden.mp3"
                                 << ".hidden.TMP";
    QTest::newRow("noext") << "noext"
                           << "noTMP";
    QTest::newRow("accented") << QString::fromUtf8("é.mp3") << QString::fromUtf8("é.TMP");
    // "x.é" is "x." and two bytes: the copy is "xTMP".
    QTest::newRow("two-byte end") << QString::fromUtf8("x.é") << "xTMP";
}

// Checks the predicted name first and then that the installed mp3gain uses it, so a tool that
// names its copy differently is noticed.
void TestGainRules::mp3gainTemporaryName() {
    QFETCH(QString, name);
    QFETCH(QString, temporary);
    Folder folder;
    const QString path = folder.path() + QLatin1Char('/') + name;
    const QString expected = folder.path() + QLatin1Char('/') + temporary;
    QCOMPARE(mp3gainTemporaryFile(path), expected);

    // mp3gain really goes through that name: a user's file of that name is gone afterwards.
    QVERIFY(makeAudio(folder.path() + "/t.mp3"));
    // The audio is made as t.mp3 and renamed, because names such as "noext" have no extension from
    // which the encoder could be chosen.
    QVERIFY(QFile::rename(folder.path() + "/t.mp3", path));
    QVERIFY(writeText(expected, "a user's own file\n"));
    // The kind is given and not derived, since some of these names do not end in .mp3.
    const Run run = runTool("mp3gain", GainTools::trackArguments(Kind::Mp3, 89, path));
    // Must hold before the next check means anything: a run that refused the file would not have
    // gone through the temporary name.
    QVERIFY2(trackResult(Kind::Mp3, path, run.text, run.end).verdict == Verdict::Gained,
             qPrintable(run.text));
    // mp3gain overwrites this file with its copy and then renames the copy over the original, so
    // nothing is left under the name.
    QVERIFY(!QFile::exists(expected));
}

// Three bytes are needed for the replacement, so two or none give an empty string. Callers have to
// treat that as no name and not as a path.
void TestGainRules::mp3gainTemporaryNameTooShort() {
    // mp3gain writes before its buffer for these (and dies): there is no name to give.
    QCOMPARE(mp3gainTemporaryFile("ab"), QString());
    QCOMPARE(mp3gainTemporaryFile(QString()), QString());
    // Exactly three bytes is the shortest input with a name: all of it is replaced.
    QCOMPARE(mp3gainTemporaryFile("abc"), QStringLiteral("TMP"));
    // "/m/ab" loses its slash: mp3gain writes "/mTMP" in the folder above.
    QCOMPARE(mp3gainTemporaryFile("/m/ab"), QStringLiteral("/mTMP"));
    // Cutting "ñé" leaves half a character: no valid name.
    QCOMPARE(mp3gainTemporaryFile(QString::fromUtf8("/m/ñé")), QString());
}

// Starts the tests with a QCoreApplication, so they run without a display. The include after it
// brings in the code moc generates for the class, which is needed because the class is defined in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestGainRules)
#include "tst_gainrules.moc"
