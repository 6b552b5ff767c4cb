// sonvel-cli's side of reversible renaming, run as a user runs it: a run killed with SIGKILL in
// the middle and undone, --undo --list, --undo and the covers a run saved, a file that is not
// the run's any more, two undos at once, and --dry-run.

#include "clirun.h"
#include "journal/journalrecord.h"
#include "journal/renamejournal.h"
#include "media/saferename.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {} // namespace

class TestCliUndo : public QObject {
    Q_OBJECT
    QTemporaryDir config;

    void writeSettings(const QVariantHash& values) {
        QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).clear();
        writeProgramSettings(values);
    }

    QProcessEnvironment environment() const { return cliEnvironment(config.path()); }
    CliResult run(const QStringList& arguments) { return runCli(arguments, environment()); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(config.isValid());
        useSettingsFolder(config.path());
        QVERIFY(qEnvironmentVariableIsSet("XDG_DATA_HOME"));
    }

    void init() {
        writeSettings({});
        QDir(RenameJournal::folder()).removeRecursively();
    }

    // A big tree, the CLI killed with SIGKILL once the journal shows some renames: undo gives
    // back the tree exactly, the half-done run included. --undo --list tells of it before and
    // after.
    void killedRunUndone() {
        QTemporaryDir music;
        const QString model = music.filePath("model.mp3");
        QVERIFY(TagFixtures::makeMp3(model, {"A", "T", "L"}));
        constexpr int albums = 40;
        constexpr int perAlbum = 10;
        for (int a = 0; a < albums; ++a) {
            const QString folder = music.filePath(QStringLiteral("tree/album %1").arg(a));
            QVERIFY(QDir().mkpath(folder));
            for (int t = 0; t < perAlbum; ++t) {
                const QString path = folder + QStringLiteral("/%1.mp3").arg(t);
                QVERIFY(QFile::copy(model, path));
                QVERIFY(TagFixtures::run("id3v2", {"-a", QStringLiteral("Artist %1").arg(a), "-A",
                                                   QStringLiteral("Album %1").arg(a), "-t",
                                                   QStringLiteral("Song %1").arg(t), "-T",
                                                   QString::number(t + 1), path}));
            }
        }
        QVERIFY(QFile::remove(model));
        const QString tree = music.filePath("tree");
        const QStringList before = TagFixtures::snapshot(tree);

        // Killed on its 31st rename, long before all of them are done: strace sends SIGKILL as
        // the CLI enters that call, so exactly 30 renames are done and journaled whatever the
        // machine's speed.
        QProcess cli;
        cli.setProcessEnvironment(environment());
        cli.start("strace", {"-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2", "-e",
                             "inject=renameat2:signal=SIGKILL:when=31", QStringLiteral(SONVEL_CLI),
                             "--no-gain", "--rename-files", "--rename-folders", tree});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY2(cli.exitStatus() == QProcess::CrashExit, cli.readAllStandardError().constData());
        QVERIFY(TagFixtures::snapshot(tree) != before);

        const CliResult listed = run({"--undo", "--list"});
        QCOMPARE(listed.exitCode, 0);
        const QRegularExpression listLine(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (\\d+) renames  can be undone$");
        const QRegularExpressionMatch match = listLine.match(listed.out.trimmed());
        QVERIFY2(match.hasMatch(), qPrintable(listed.out));
        const int renames = match.captured(1).toInt();
        // The 31st was journaled before the CLI was killed on its way to it.
        QCOMPARE(renames, 31);

        const CliResult undone = run({"--undo"});
        QCOMPARE(undone.exitCode, 0);
        QCOMPARE(undone.err, QString());
        QVERIFY2(undone.out.startsWith("Undone: "), qPrintable(undone.out));
        QCOMPARE(TagFixtures::snapshot(tree), before);

        const CliResult after = run({"--undo", "--list"});
        QVERIFY2(after.out.trimmed().endsWith(QStringLiteral("%1 renames  undone").arg(renames)),
                 qPrintable(after.out));
        const CliResult nothing = run({"--undo"});
        QCOMPARE(nothing.exitCode, 0);
        QCOMPARE(nothing.err.trimmed(), QStringLiteral("No run to undo."));
    }

    // --undo removes a cover the run saved only while it is what the run saved; a changed one
    // stays and is named, and counts as no failure.
    void undoRemovesUnchangedCovers_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("unchanged") << false;
        QTest::newRow("changed since") << true;
    }
    void undoRemovesUnchangedCovers() {
        QFETCH(bool, changed);
        QTemporaryDir music;
        const QString oldFolder = music.filePath("-x \"y\"");
        const QString newFolder = music.filePath("Artist - Album");
        QVERIFY(QDir().mkpath(oldFolder));
        const QByteArray content = "\xff\xd8 a cover \xff\xd9";
        {
            QFile cover(oldFolder + "/cover.jpg");
            QVERIFY(cover.open(QIODevice::WriteOnly));
            cover.write(content);
        }
        // The run as the renamer writes it: the cover saved, then the folder renamed.
        {
            RenameJournal journal;
            QVERIFY(journal.recordCreated(oldFolder + "/cover.jpg", content));
            QVERIFY(journal.recordRename(oldFolder, newFolder, RenameJournal::EntryKind::Folder));
            QVERIFY(QDir().rename(oldFolder, newFolder));
        }
        if (changed) {
            QFile cover(newFolder + "/cover.jpg");
            QVERIFY(cover.open(QIODevice::Append));
            cover.write("mine");
        }
        const CliResult undone = run({"--undo"});
        QCOMPARE(undone.exitCode, 0);
        QVERIFY(QFileInfo(oldFolder).isDir());
        QVERIFY(!QFileInfo::exists(newFolder));
        QCOMPARE(QFileInfo::exists(oldFolder + "/cover.jpg"), changed);
        QCOMPARE(undone.err.contains("Cover kept, it changed since the run saved it :: " +
                                     oldFolder + "/cover.jpg"),
                 changed);
        QVERIFY2(undone.out.contains("Undone: 1  Not undone: 0"), qPrintable(undone.out));
    }

    // The run renamed a.mp3; the user then put another file under the new name, or retagged
    // the one there. --undo leaves it where it is, names it, and exits 1; the run stays
    // offered.
    void fileChangedSinceRun_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted and made anew") << "anew";
        QTest::newRow("retagged") << "retag";
    }
    void fileChangedSinceRun() {
        QFETCH(QString, change);
        QTemporaryDir music;
        const QString folder = music.filePath("album");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TagFixtures::makeMp3(folder + "/a.mp3", {"Art", "One", "Album"}));
        QVERIFY(TagFixtures::makeMp3(folder + "/b.mp3", {"Art", "Two", "Album"}));
        const CliResult renamed = run({"--no-gain", "--rename-files", folder});
        QCOMPARE(renamed.exitCode, 0);
        const QString renamedName = folder + "/Art - One.mp3";
        QVERIFY(QFileInfo::exists(renamedName));
        QVERIFY(QFileInfo::exists(folder + "/Art - Two.mp3"));

        if (change == "anew") {
            QVERIFY(QFile::remove(renamedName));
            QVERIFY(TagFixtures::makeMp3(renamedName, {"Someone", "Else", "Theirs"}));
        } else {
            QVERIFY(TagFixtures::run("id3v2", {"-t", "One (remastered)", renamedName}));
        }
        const QStringList before = TagFixtures::snapshot(music.path());

        const CliResult undone = run({"--undo"});
        QCOMPARE(undone.exitCode, 1);
        QVERIFY2(
            undone.err.contains("Not renamed back: it changed since the run :: " + renamedName),
            qPrintable(undone.err));
        QVERIFY2(undone.out.contains("Undone: 1  Not undone: 1"), qPrintable(undone.out));
        // b.mp3 is back, the changed file is where it was: nothing else moved.
        QStringList expected = before;
        expected.replaceInStrings(QRegularExpression("^album/Art - Two\\.mp3 "), "album/b.mp3 ");
        expected.sort();
        QStringList after = TagFixtures::snapshot(music.path());
        after.sort();
        QCOMPARE(after, expected);
        QVERIFY(!QFileInfo::exists(folder + "/a.mp3"));
        const CliResult listed = run({"--undo", "--list"});
        QVERIFY2(listed.out.trimmed().endsWith("2 renames  can be undone"), qPrintable(listed.out));
    }

    // Two undos started at once: one undoes the run, the other finds it under way (or, when
    // it comes late, nothing left to undo); neither reports a failure of a rename the other
    // did, the tree is back whole, and the run is not offered again. Several rounds of a tree
    // big enough for the two to overlap.
    void twoUndosAtOnce() {
        constexpr int rounds = 2;
        constexpr int folders = 40;
        constexpr int perFolder = 25;
        for (int round = 0; round < rounds; ++round) {
            QDir(RenameJournal::folder()).removeRecursively();
            QTemporaryDir music;
            QDir root(music.path());
            for (int f = 0; f < folders; ++f) {
                QVERIFY(root.mkdir(QStringLiteral("album %1").arg(f)));
                for (int t = 0; t < perFolder; ++t) {
                    QFile file(root.filePath(QStringLiteral("album %1/%2.mp3").arg(f).arg(t)));
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write(QByteArray::number(f * perFolder + t));
                }
            }
            const QStringList before = TagFixtures::snapshot(music.path());
            // The run as the renamer writes it, the files, then their folders; written here
            // without a sync for each line, so that the tree can be big enough to be sure of
            // an overlap.
            QByteArray journal = JournalFormat::line({{"op", "begin"},
                                                      {"format", JournalFormat::version},
                                                      {"time", JournalFormat::now()}});
            int number = 0;
            auto rename = [&](const QString& from, const QString& to, const char* kind) {
                journal += JournalFormat::line({{"op", "rename"},
                                                {"n", ++number},
                                                {"kind", kind},
                                                {"old", from},
                                                {"new", to},
                                                {"id", EntryIdentity::of(from)->toJson()}});
                return renameNoReplace(from, to);
            };
            for (int f = 0; f < folders; ++f) {
                for (int t = 0; t < perFolder; ++t)
                    QVERIFY(
                        rename(root.filePath(QStringLiteral("album %1/%2.mp3").arg(f).arg(t)),
                               root.filePath(QStringLiteral("album %1/Song %2.mp3").arg(f).arg(t)),
                               "file"));
            }
            for (int f = 0; f < folders; ++f)
                QVERIFY(rename(root.filePath(QStringLiteral("album %1").arg(f)),
                               root.filePath(QStringLiteral("Artist - Album %1").arg(f)),
                               "folder"));
            QVERIFY(QDir().mkpath(RenameJournal::folder()));
            QFile file(RenameJournal::folder() + "/20260101-000000000-0000000001-0000.jsonl");
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(journal) == journal.size());
            file.close();
            QVERIFY(TagFixtures::snapshot(music.path()) != before);

            QProcess first;
            QProcess second;
            for (QProcess* cli : {&first, &second}) {
                cli->setProcessEnvironment(environment());
                cli->setProgram(QStringLiteral(SONVEL_CLI));
                cli->setArguments({"--undo"});
            }
            first.start();
            second.start();
            QVERIFY(first.waitForFinished(30000) && second.waitForFinished(30000));
            const QString all = QStringLiteral("%1 renames").arg(folders * perFolder + folders);
            int undid = 0;
            for (QProcess* cli : {&first, &second}) {
                const QString out = QString::fromUtf8(cli->readAllStandardOutput());
                const QString err = QString::fromUtf8(cli->readAllStandardError()).trimmed();
                if (cli->exitCode() == 0 && err.isEmpty()) {
                    QCOMPARE(out.trimmed(), QStringLiteral("Undone: %1  Not undone: 0")
                                                .arg(folders * perFolder + folders));
                    ++undid;
                } else if (cli->exitCode() == 0) {
                    QCOMPARE(err, QStringLiteral("No run to undo."));
                } else {
                    QCOMPARE(cli->exitCode(), 1);
                    QVERIFY2(err.startsWith("Another undo or a renaming run is under way, nothing "
                                            "was undone"),
                             qPrintable(err));
                    QCOMPARE(err.count('\n'), 0);
                }
            }
            QCOMPARE(undid, 1);
            QCOMPARE(TagFixtures::snapshot(music.path()), before);
            const CliResult listed = run({"--undo", "--list"});
            QCOMPARE(listed.out.trimmed().section("  ", 1), all + "  undone");
            QCOMPARE(run({"--undo"}).err.trimmed(), QStringLiteral("No run to undo."));
        }
    }

    // An undo that cannot have the journals (another holds them past the wait) does nothing,
    // says so on one line and exits 1; the next one, once they are free, undoes the run.
    void undoWhileAnotherHoldsTheJournals() {
        QTemporaryDir music;
        QDir root(music.path());
        {
            QFile file(root.filePath("a.mp3"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a");
        }
        const QStringList before = TagFixtures::snapshot(music.path());
        {
            RenameJournal journal;
            QVERIFY(journal.recordRename(root.filePath("a.mp3"), root.filePath("b.mp3"),
                                         RenameJournal::EntryKind::File));
            QVERIFY(renameNoReplace(root.filePath("a.mp3"), root.filePath("b.mp3")));
        }
        const QStringList renamed = TagFixtures::snapshot(music.path());
        JournalLock other;
        QVERIFY(other.acquire(JournalLock::Mode::Exclusive));
        const CliResult busy = run({"--undo"});
        QCOMPARE(busy.exitCode, 1);
        QVERIFY2(busy.err.startsWith("Another undo or a renaming run is under way, nothing was "
                                     "undone :: " +
                                     RenameJournal::folder()),
                 qPrintable(busy.err));
        QCOMPARE(TagFixtures::snapshot(music.path()), renamed);

        other.release();
        const CliResult undone = run({"--undo"});
        QCOMPARE(undone.exitCode, 0);
        QCOMPARE(TagFixtures::snapshot(music.path()), before);
    }

    // The newest journal cannot be read in full. One of a newer format is not undone at all,
    // and neither is the run before it in its place; one with a damaged line is undone but
    // for that line, which is named and counted. Either way --undo exits 1.
    void unreadableJournal_data() {
        QTest::addColumn<bool>("newer");
        QTest::newRow("a newer format") << true;
        QTest::newRow("a damaged line") << false;
    }
    void unreadableJournal() {
        QFETCH(bool, newer);
        QTemporaryDir music;
        QDir root(music.path());
        const QStringList names{"a", "b", "c", "d", "e", "f"};
        for (const QString& name : names) {
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        const QStringList before = TagFixtures::snapshot(music.path());
        {
            RenameJournal journal;
            QVERIFY(journal.recordRename(root.filePath("a"), root.filePath("A"),
                                         RenameJournal::EntryKind::File));
            QVERIFY(renameNoReplace(root.filePath("a"), root.filePath("A")));
        }
        // Five renames, lines 2 to 6, and a seventh line cut off by a power cut.
        QByteArray text = QJsonDocument(QJsonObject{{"op", "begin"},
                                                    {"format", JournalFormat::version + newer},
                                                    {"time", "2099-01-01T00:00:00.000+00:00"}})
                              .toJson(QJsonDocument::Compact) +
                          '\n';
        for (int i = 1; i < names.size(); ++i) {
            const QString from = root.filePath(names.at(i));
            const QString to = root.filePath(names.at(i).toUpper());
            const std::optional<EntryIdentity> identity = EntryIdentity::of(from);
            QVERIFY(identity && renameNoReplace(from, to));
            text += QJsonDocument(QJsonObject{{"op", "rename"},
                                              {"n", i},
                                              {"kind", "file"},
                                              {"old", from},
                                              {"new", to},
                                              {"id", identity->toJson()}})
                        .toJson(QJsonDocument::Compact) +
                    '\n';
        }
        text += "{\"op\":\"rename\",\"n\":6,\"kind\":\"fi";
        {
            QFile newest(RenameJournal::folder() + "/20990101-000000000-0000000001-0000.jsonl");
            QVERIFY(newest.open(QIODevice::WriteOnly));
            QCOMPARE(newest.write(text), text.size());
        }
        const QStringList renamed = TagFixtures::snapshot(music.path());

        const CliResult undone = run({"--undo"});
        QCOMPARE(undone.exitCode, 1);
        if (newer) {
            QVERIFY2(undone.err.contains(
                         QStringLiteral("Nothing undone: the journal is of format %1, newer than "
                                        "this program reads")
                             .arg(JournalFormat::version + 1)),
                     qPrintable(undone.err));
            QCOMPARE(undone.out.trimmed(), QStringLiteral("Undone: 0  Not undone: 1"));
            QCOMPARE(TagFixtures::snapshot(music.path()), renamed);
            return;
        }
        QVERIFY2(undone.err.startsWith("Not undone: the journal's line 7 is damaged :: "),
                 qPrintable(undone.err));
        QCOMPARE(undone.out.trimmed(), QStringLiteral("Undone: 5  Not undone: 1"));
        QCOMPARE(TagFixtures::snapshot(music.path()).size(), before.size());
        QVERIFY(QFile::exists(root.filePath("A")) && QFile::exists(root.filePath("f")));
    }

    // A journal of the first format, as the program wrote it before it kept what it renamed:
    // listed, but neither offered nor undone, since nothing in it can be checked; the tree
    // stays as it is. A newer run behind it is undone as ever.
    void olderJournalNotUndone() {
        QTemporaryDir music;
        QDir root(music.path());
        for (const char* name : {"Art - One.mp3", "c.mp3"}) {
            QFile file(root.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        QVERIFY(QDir().mkpath(RenameJournal::folder()));
        {
            QFile old(RenameJournal::folder() + "/20250101-000000000-0000000001-0000.jsonl");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(R"({"format":1,"op":"begin","time":"2025-01-01T10:00:00.000+01:00"})"
                      "\n");
            old.write(QJsonDocument(QJsonObject{{"kind", "file"},
                                                {"n", 1},
                                                {"new", root.filePath("Art - One.mp3")},
                                                {"old", root.filePath("a.mp3")},
                                                {"op", "rename"},
                                                {"time", "2025-01-01T10:00:00.100+01:00"}})
                          .toJson(QJsonDocument::Compact) +
                      "\n");
        }
        const QStringList before = TagFixtures::snapshot(music.path());
        const CliResult listed = run({"--undo", "--list"});
        QCOMPARE(listed.exitCode, 0);
        QVERIFY2(listed.out.trimmed().endsWith("1 renames  older journal, cannot be undone"),
                 qPrintable(listed.out));
        const CliResult nothing = run({"--undo"});
        QCOMPARE(nothing.exitCode, 0);
        QCOMPARE(nothing.err.trimmed(), QStringLiteral("No run to undo."));
        QCOMPARE(TagFixtures::snapshot(music.path()), before);

        {
            RenameJournal journal;
            QVERIFY(journal.recordRename(root.filePath("c.mp3"), root.filePath("d.mp3"),
                                         RenameJournal::EntryKind::File));
            QVERIFY(renameNoReplace(root.filePath("c.mp3"), root.filePath("d.mp3")));
        }
        const CliResult undone = run({"--undo"});
        QCOMPARE(undone.exitCode, 0);
        QCOMPARE(TagFixtures::snapshot(music.path()), before);
        QCOMPARE(run({"--undo"}).err.trimmed(), QStringLiteral("No run to undo."));
    }

    // --dry-run prints one "old -> new" line per planned rename on stdout before the summary,
    // with the renaming options of the settings or the command line, and changes nothing: no
    // rename, no gain, no cover, no journal.
    void dryRun() {
        QTemporaryDir music;
        const QString folder = music.filePath("in\nbox");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TagFixtures::makeMp3(folder + "/-1 #.mp3", {"AC\"DC", "A/B", "Live", "", "1"}));
        QVERIFY(TagFixtures::makeMp3(folder + "/AC\"DC - Same.mp3", {"AC\"DC", "Same", "Live"}));
        // Renaming of files from the settings; folders from the command line; gain and covers
        // asked for as well, and left out.
        writeSettings({{"isAutorenameFiles", true},
                       {"isReplayGain", true},
                       {"isDownloadCovers", true},
                       {"previewRenames", false},
                       // Quotes kept: the names are for this file system only.
                       {"portableNames", false}});
        const QStringList before = TagFixtures::snapshot(music.path());

        const CliResult result = run({"--dry-run", "--rename-folders", music.path()});
        QCOMPARE(result.exitCode, 0);
        const QString shown = music.path() + "/in\\x0abox";
        QStringList lines = result.out.trimmed().split('\n');
        // The gain the settings ask for is measured and shown, not written.
        QVERIFY2(lines.last().startsWith("Would gain: 2  Skipped: 0  Errors: 0"),
                 qPrintable(lines.last()));
        lines.removeLast();
        const QStringList gains = lines.filter(": would write track gain ");
        QCOMPARE(gains.size(), 2);
        for (const QString& gain : gains)
            lines.removeOne(gain);
        QCOMPARE(lines, QStringList({shown + "/-1 #.mp3 -> " + shown + "/AC\"DC - A_B.mp3",
                                     shown + " -> " + music.path() + "/AC\"DC - Live"}));
        QCOMPARE(TagFixtures::snapshot(music.path()), before);
        QVERIFY(journalFiles().isEmpty());
        const QByteArray tagged = TagFixtures::fileHashes(music.path()).value("in\nbox/-1 #.mp3");
        QVERIFY(!tagged.isEmpty());

        // Nothing to plan: said so, and still nothing written.
        const CliResult none =
            run({"--dry-run", "--no-gain", "--rename-files", folder + "/AC\"DC - Same.mp3"});
        QCOMPARE(none.exitCode, 0);
        QVERIFY2(none.out.startsWith("Gained: 0"), qPrintable(none.out));
        QVERIFY2(none.err.contains("Nothing would be renamed."), qPrintable(none.err));
        QCOMPARE(TagFixtures::snapshot(music.path()), before);
        QVERIFY(journalFiles().isEmpty());
    }

    void dryRunUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing to rename")
            << QStringList{"--dry-run", "--no-gain", "."}
            << "--dry-run shows the gain and the renames: --no-gain leaves it nothing; add "
               "--rename-files or --rename-folders.";
        QTest::newRow("with --undo")
            << QStringList{"--dry-run", "--undo"} << "--dry-run does not go with --undo.";
    }
    void dryRunUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliResult result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith("sonvel-cli: " + message), qPrintable(result.err));
        QVERIFY(journalFiles().isEmpty());
    }

    void helpNamesDryRun() {
        const CliResult help = run({"--help"});
        QCOMPARE(help.exitCode, 0);
        const QString text = help.out.simplified();
        QVERIFY2(text.contains("--dry-run") && text.contains("No gain, no covers"),
                 qPrintable(help.out));
        // What --undo takes back: more than the renames.
        QVERIFY2(text.contains("the gain it wrote, the pictures it put into files, and the "
                               "covers it saved"),
                 qPrintable(help.out));
    }
};

QTEST_GUILESS_MAIN(TestCliUndo)
#include "tst_engine_cliundo.moc"
