// sonvel-cli stopped or killed while the real mp3gain works, as a user stops it: Ctrl+C in a
// terminal (SIGINT to the whole foreground group), SIGTERM, SIGKILL; then --undo. The tool is
// held at a gate by the stand-in "held" in front of it, so each stop comes at a known file.

#include "audiofixtures.h"
#include "clirun.h"
#include "journal/renamejournal.h"
#include "media/tagwrite.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Whether the process pid has ended (gone, or a zombie nobody has reaped yet).
bool ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

QList<qint64> pidsOf(const QString& gate) {
    QFile list(gate + QStringLiteral(".pids"));
    QList<qint64> pids;
    if (list.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : list.readAll().split('\n')) {
            if (!line.isEmpty())
                pids << line.toLongLong();
        }
    }
    return pids;
}

} // namespace

class TestCliStop : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    QString mp3gain;

    // An album folder of three short MP3 files; their hashes by name.
    QMap<QString, QByteArray> makeAlbum(const QTemporaryDir& music) {
        for (const char* name : {"album/a.mp3", "album/b.mp3", "album/c.mp3"})
            AudioFixtures::makeAudio(music.filePath(name));
        return TagFixtures::fileHashes(music.path());
    }

    // sonvel-cli over folder, one tool at a time, gain only, the tools behind the gate. It
    // leads a process group of its own, as a terminal's foreground job does.
    void startCli(QProcess& cli, const QString& folder, bool album) {
        writeProgramSettings({{"isReplayGain", true}, {"MP3Gain", AudioFixtures::fake("held")}});
        cli.setProcessEnvironment(cliEnvironment(config.path()));
        cli.setChildProcessModifier([] { ::setpgid(0, 0); });
        cli.start(QStringLiteral(SONVEL_CLI),
                  {album ? "--album" : "--track", "--jobs", "1", "--no-rename-files",
                   "--no-rename-folders", "--no-covers", folder});
        QVERIFY(cli.waitForStarted());
    }

    CliResult undo() { return runCli({"--undo"}, cliEnvironment(config.path())); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(config.isValid());
        useSettingsFolder(config.path());
        mp3gain = QStandardPaths::findExecutable("mp3gain");
        QVERIFY(!mp3gain.isEmpty());
    }

    void init() {
        QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).clear();
        QDir(RenameJournal::folder()).removeRecursively();
    }

    // A stop lets the tool under way finish its file (or its album, one run of the tool) and
    // starts no other; a terminal's Ctrl+C reaches the program alone, not the tool. Undo then
    // takes back what the tool did, though its end was never written down.
    void stopLetsTheToolFinish_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("toGroup");
        QTest::addColumn<bool>("album");
        QTest::newRow("Ctrl+C in a terminal") << int(SIGINT) << true << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false << false;
        QTest::newRow("Ctrl+C in album mode") << int(SIGINT) << true << true;
    }

    void stopLetsTheToolFinish() {
        QFETCH(int, signal);
        QFETCH(bool, toGroup);
        QFETCH(bool, album);
        QTemporaryDir music;
        const QMap<QString, QByteArray> before = makeAlbum(music);
        AudioFixtures::ToolHold hold(music.filePath("gate"), mp3gain);
        QProcess cli;
        startCli(cli, music.filePath("album"), album);
        QVERIFY(hold.waitForStarts(1));

        const pid_t pid = pid_t(cli.processId());
        QCOMPARE(::kill(toGroup ? -pid : pid, signal), 0);
        // It says that it waits for the tool: only then is the tool let go.
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += cli.readAllStandardError()).contains("Stopping:"), 20000);
        hold.release();
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 130);
        QCOMPARE(hold.started().size(), 1);

        // The tool finished what it was on: one file, or the whole album.
        const QString first = hold.started().first();
        const QMap<QString, QByteArray> after = TagFixtures::fileHashes(music.path());
        for (auto file = before.cbegin(); file != before.cend(); ++file) {
            const bool gained = album || first.endsWith(music.filePath(file.key()));
            QVERIFY2((after.value(file.key()) != file.value()) == gained, qPrintable(file.key()));
        }

        const CliResult undone = undo();
        QCOMPARE(undone.exitCode, 0);
        QVERIFY2(
            undone.out.contains(QStringLiteral("Undone: %1  Not undone: 0").arg(album ? 3 : 1)),
            qPrintable(undone.out + undone.err));
        const QMap<QString, QByteArray> back = TagFixtures::fileHashes(music.path());
        for (auto file = before.cbegin(); file != before.cend(); ++file)
            QVERIFY2(back.value(file.key()) == file.value(), qPrintable(file.key()));
    }

    // sonvel-cli killed while a tool works. The tool runs on in its own group and finishes its
    // file, or dies with the program; either way the journal never heard of its end. Undo
    // offers the run and gives back every file byte for byte, and says "Not undone: 0" only
    // when that is true.
    void killedRunUndone_data() {
        QTest::addColumn<int>("heldAt");        // files the tool finished before the kill
        QTest::addColumn<bool>("toolKilled");   // the tool is killed with the program
        QTest::addColumn<bool>("removedSince"); // the held file is removed before the undo
        QTest::addColumn<int>("undoneCount");
        QTest::newRow("before the first tool ended") << 0 << false << false << 1;
        QTest::newRow("at the second file") << 1 << false << false << 2;
        QTest::newRow("tool killed too") << 1 << true << false << 1;
        QTest::newRow("file removed since") << 1 << false << true << 1;
    }

    void killedRunUndone() {
        QFETCH(int, heldAt);
        QFETCH(bool, toolKilled);
        QFETCH(bool, removedSince);
        QFETCH(int, undoneCount);
        QTemporaryDir music;
        const QMap<QString, QByteArray> before = makeAlbum(music);
        const QString gate = music.filePath("gate");
        AudioFixtures::ToolHold hold(gate, mp3gain);
        qputenv("SONVEL_FAKE_HOLD_AFTER", QByteArray::number(heldAt));
        QProcess cli;
        startCli(cli, music.filePath("album"), false);
        qunsetenv("SONVEL_FAKE_HOLD_AFTER");
        QVERIFY(hold.waitForStarts(heldAt + 1));
        QCOMPARE(::kill(pid_t(cli.processId()), SIGKILL), 0);
        QVERIFY(cli.waitForFinished(30000));

        const QList<qint64> tools = pidsOf(gate);
        QCOMPARE(tools.size(), heldAt + 1);
        const qint64 tool = tools.last();
        if (toolKilled)
            QCOMPARE(::kill(pid_t(-tool), SIGKILL), 0);
        hold.release();
        QTRY_VERIFY_WITH_TIMEOUT(ended(tool), 30000);
        // The file of the held tool is the last word of its command line.
        const QString held = hold.started().last().section(QLatin1Char(' '), -1);
        const QString heldName = QDir(music.path()).relativeFilePath(held);
        QVERIFY2(before.contains(heldName), qPrintable(held));
        QCOMPARE(TagFixtures::fileHashes(music.path()).value(heldName) != before.value(heldName),
                 !toolKilled);
        if (removedSince)
            QVERIFY(QFile::remove(held));

        const CliResult undone = undo();
        QVERIFY2(undone.out.contains(QStringLiteral("Undone: %1  Not undone: %2")
                                         .arg(undoneCount)
                                         .arg(removedSince ? 1 : 0)),
                 qPrintable(undone.out + undone.err));
        QCOMPARE(undone.exitCode, removedSince ? 1 : 0);
        if (removedSince)
            QVERIFY2(undone.err.contains(held), qPrintable(undone.err));
        const QMap<QString, QByteArray> back = TagFixtures::fileHashes(music.path());
        for (auto file = before.cbegin(); file != before.cend(); ++file) {
            if (!removedSince || file.key() != heldName)
                QVERIFY2(back.value(file.key()) == file.value(), qPrintable(file.key()));
        }
    }

    // The hidden copy a scanner's write leaves when its process is killed before the rename is
    // removed by the next write in its folder at once, whichever file that write is for; one
    // of a process that still lives, or an older copy of the earlier naming, stays.
    void leftoverOfAKilledWriterRemoved() {
        QTemporaryDir music;
        const QString song = music.filePath("a.flac");
        QVERIFY(AudioFixtures::makeAudio(song));
        // A real process, killed with SIGKILL: its copy names a process that is gone.
        QProcess writer;
        writer.start("cat");
        QVERIFY(writer.waitForStarted());
        const QByteArray killed = TagWrite::ownerMark(writer.processId());
        const QString dead = music.filePath(".a.flac.sonvel-" + killed + ".1a2b3c4d.tmp");
        const QString live =
            music.filePath(".a.flac.sonvel-" + TagWrite::ownerMark(::getpid()) + ".5e6f7a8b.tmp");
        const QString older = music.filePath(".a.flac.sonvel-1a2b3c4d.tmp");
        const QString otherFile = music.filePath(".b.flac.sonvel-" + killed + ".9e8d7c6b.tmp");
        for (const QString& copy : {dead, live, older, otherFile})
            QVERIFY(QFile::copy(song, copy));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());

        const CliResult result = runCli({"--method", "scan", "--track", "--no-rename-files",
                                         "--no-rename-folders", "--no-covers", song},
                                        cliEnvironment(config.path()));
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains("Gained: 1"), qPrintable(result.out + result.err));
        QVERIFY(!QFile::exists(dead));
        QVERIFY(!QFile::exists(otherFile));
        QVERIFY(QFile::exists(live));
        QVERIFY(QFile::exists(older));
    }

    // vorbisgain's temporary file, left when the tool was killed with its run, is removed
    // before vorbisgain is handed the file again; one that a process holds open is another
    // vorbisgain's at work, and stays.
    void abandonedVorbisgainCopyRemoved() {
        QTemporaryDir music;
        const QString song = music.filePath("Song [Live].ogg");
        QVERIFY(AudioFixtures::makeAudio(song));
        const QString left = song + ".vgain.tmpAbC123";
        const QString busy = song + ".vgain.tmpXyZ789";
        for (const QString& copy : {left, busy})
            QVERIFY(QFile::copy(song, copy));
        QFile open(busy);
        QVERIFY(open.open(QIODevice::ReadOnly));

        writeProgramSettings({{"isReplayGain", true}});
        const CliResult result =
            runCli({"--track", "--no-rename-files", "--no-rename-folders", "--no-covers", song},
                   cliEnvironment(config.path()));
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains("Gained: 1"), qPrintable(result.out + result.err));
        QVERIFY(!QFile::exists(left));
        QVERIFY(QFile::exists(busy));
    }

    // An album left half gained (by a run stopped in the middle of it, or files added since):
    // the next album run says so, takes back the gained files and gains the album whole, so
    // its files come out as those of an album gained once. An album of one gain is just
    // gained.
    void unevenAlbumEvenedOut_data() {
        QTest::addColumn<QStringList>("gainedBefore");
        QTest::addColumn<bool>("uneven");
        QTest::newRow("two of three gained") << QStringList{"a.mp3", "b.mp3"} << true;
        QTest::newRow("none gained") << QStringList{} << false;
    }

    void unevenAlbumEvenedOut() {
        QFETCH(QStringList, gainedBefore);
        QFETCH(bool, uneven);
        QTemporaryDir music;
        makeAlbum(music);
        QVERIFY(QDir().mkpath(music.filePath("fresh")));
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            QVERIFY(QFile::copy(music.filePath(QStringLiteral("album/") + name),
                                music.filePath(QStringLiteral("fresh/") + name)));
        QStringList gained;
        for (const QString& name : gainedBefore)
            gained << music.filePath("album/" + name);
        if (!gained.isEmpty()) {
            int status = -1;
            AudioFixtures::runTool(mp3gain, QStringList{"-a", "-k", "-c", "-p"} + gained, &status);
            QCOMPARE(status, 0);
        }

        writeProgramSettings({{"isReplayGain", true}});
        const QStringList options{"--album", "--no-rename-files", "--no-rename-folders",
                                  "--no-covers"};
        const CliResult fresh =
            runCli(options + QStringList{music.filePath("fresh")}, cliEnvironment(config.path()));
        QCOMPARE(fresh.exitCode, 0);
        const CliResult result =
            runCli(options + QStringList{music.filePath("album")}, cliEnvironment(config.path()));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err.contains("carried different gains"), uneven);
        const QMap<QString, QByteArray> hashes = TagFixtures::fileHashes(music.path());
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
            QVERIFY2(hashes.value(QStringLiteral("album/") + name) ==
                         hashes.value(QStringLiteral("fresh/") + name),
                     name);
    }
};

QTEST_GUILESS_MAIN(TestCliStop)
#include "tst_engine_clistop.moc"
