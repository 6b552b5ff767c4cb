// sonvel-cli as a user runs it: on real trees with the real tools, its summary, its log lines,
// its exit statuses and Ctrl+C in the middle of a pass.

#include "audiofixtures.h"
#include "clirun.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

// Runs the built command-line program as a child process and judges it by exit status, printed
// text and the files it leaves. The child and this process share one temporary settings folder:
// environment() points the child there, and initTestCase() does the same for the QSettings used
// here, so what a test writes is what the child reads. init() empties that store before each test
// function and data row. The signal test drives its own QProcess instead of run(), because it has
// to act while the program is still under way.
class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void gainsATree();
    void brokenFileFails();
    void usageErrors_data();
    void usageErrors();
    void signalStopsTheRun_data();
    void signalStopsTheRun();
    void linksNoWidgets();

private:
    QProcessEnvironment environment() const { return cliEnvironment(config.path()); }
    CliResult run(const QStringList& arguments) { return runCli(arguments, environment()); }
    QTemporaryDir config;
};

void TestCli::initTestCase() {
    QVERIFY(config.isValid());
    // Has to come before the first QSettings is made here, as init() clears whatever store
    // QSettings finds.
    useSettingsFolder(config.path());
}

void TestCli::init() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    settings.clear();
    // Puts the cleared state on disk, since the program under test is another process and sees
    // nothing that is only in this one's memory.
    settings.sync();
}

void TestCli::gainsATree() {
    QTemporaryDir music;
    for (const char* name : {"a/one.mp3", "a/two.ogg", "b/three.flac"})
        QVERIFY(AudioFixtures::makeAudio(music.filePath(name)));
    // The settings say no track gain while the command line says --track; the run must follow the
    // command line.
    writeProgramSettings({{"isReplayGain", true}, {"TrackGain", false}});
    const QString settingsFile = config.filePath("Tavlin/Sonvel.conf");
    // Hashed after the settings are written and before the program starts, so that a difference
    // later can only come from the run.
    const QByteArray settingsBefore =
        TagFixtures::fileHashes(config.path()).value("Tavlin/Sonvel.conf");

    const CliResult result = run({"--track", music.path()});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.trimmed().split('\n');
    // The summary is the last line but one, above the undo hint. value() gives an empty string
    // when there are too few lines, so short output fails the match instead of stopping the test
    // on a bad index.
    QVERIFY2(QRegularExpression("^Gained: 3  Skipped: 0  Errors: 0  Time: 00:00:\\d\\d$")
                 .match(lines.value(lines.size() - 2))
                 .hasMatch(),
             qPrintable(result.out));
    QCOMPARE(lines.last(), "Undo: sonvel-cli --undo");
    QVERIFY2(result.err.contains("TrackGain finished!"), qPrintable(result.err));
    for (const char* name : {"a/one.mp3", "a/two.ogg", "b/three.flac"}) {
        QFile file(music.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The tag name is looked for in the raw bytes, upper-cased first, so one check serves
        // three file formats and either way of writing the key.
        QVERIFY2(file.readAll().toUpper().contains("REPLAYGAIN_TRACK_GAIN"), name);
    }
    // The settings file is the window's: read, never written.
    QCOMPARE(TagFixtures::fileHashes(config.path()).value("Tavlin/Sonvel.conf"), settingsBefore);
    QVERIFY(QFileInfo::exists(settingsFile));

    // The same again: mp3gain and vorbisgain tell that their files carry their gain already;
    // metaflac has no such word, so a FLAC file that carries its gain is not given to it.
    const CliResult again = run({"--track", "--log-skipped", music.path()});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains("Gained: 0  Skipped: 3  Errors: 0"), qPrintable(again.out));
    QVERIFY2(
        again.err.contains("File already gained -> skipped :: " + music.filePath("b/three.flac")),
        qPrintable(again.err));
    QVERIFY2(again.err.contains("File already gained -> skipped :: " + music.filePath("a/one.mp3")),
             qPrintable(again.err));
}

void TestCli::brokenFileFails() {
    QTemporaryDir music;
    QVERIFY(AudioFixtures::makeAudio(music.filePath("good.mp3")));
    // The name has a leading dash, a space and a #, so the error line also shows that such a name
    // is passed on and printed whole.
    QVERIFY(AudioFixtures::writeText(music.filePath("-broken #1.mp3"), "no frames here\n"));
    const CliResult result = run({"--track", "--quiet", music.path()});
    QCOMPARE(result.exitCode, 1);
    // Compares the whole of stderr: with --quiet the error is the one line left, and the good file
    // adds nothing to it.
    QCOMPARE(result.err.trimmed(), "Not a valid media file :: " + music.filePath("-broken #1.mp3"));
    QVERIFY2(result.out.contains("Gained: 1  Skipped: 0  Errors: 1"), qPrintable(result.out));
}

// Each row pairs a command line with a piece of the message it must give. Rows that need a real
// path use this test's source folder, which exists but holds no media files.
void TestCli::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("volume too high") << QStringList{"--volume", "100", "x"} << "--volume";
    QTest::newRow("volume not a number") << QStringList{"--volume", "abc", "x"} << "--volume";
    QTest::newRow("both modes") << QStringList{"--track", "--album", "x"} << "--track";
    QTest::newRow("no path") << QStringList{"--track"} << "at least one";
    QTest::newRow("unknown option") << QStringList{"--bogus", "x"} << "bogus";
    QTest::newRow("service out of range") << QStringList{"--service", "99", "x"} << "--service";
    QTest::newRow("nothing to do") << QStringList{"--no-gain", "x"} << "--no-gain";
    QTest::newRow("no media file") << QStringList{SONVEL_TESTS_DIR "/cli"} << "No media files";
    QTest::newRow("no such path") << QStringList{"--track", "/no/such/-x"}
                                  << "no such file or folder: /no/such/-x";
    // A switch of the window program is refused with the switches that do the same here.
    QTest::newRow("the window's switch") << QStringList{"-GainOnly", SONVEL_TESTS_DIR "/cli"}
                                         << "--no-rename-files --no-rename-folders --no-covers";
    QTest::newRow("an option and its twin")
        << QStringList{"--covers", "--no-covers", SONVEL_TESTS_DIR "/cli"} << "--no- twin";
    QTest::newRow("covers inside the files, and none")
        << QStringList{"--embed-covers", "--no-covers", SONVEL_TESTS_DIR "/cli"} << "--no- twin";
}

void TestCli::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliResult result = run(arguments);
    // Status 2 is kept for a command line that is refused; a run that started but had a failing
    // file ends with 1, as in brokenFileFails().
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void TestCli::signalStopsTheRun_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestCli::signalStopsTheRun() {
    QFETCH(int, signal);
    QTemporaryDir music;
    // Four files, so that there is still work ahead when the signal comes during the first.
    for (int i = 0; i < 4; ++i)
        QVERIFY(AudioFixtures::writeText(music.filePath(QStringLiteral("t%1.mp3").arg(i)),
                                         "Applying mp3 gain change of -3 to x...\n"));
    // A stand-in held at a gate over its file, which tells when it starts one.
    const QString started = music.filePath("started");
    writeProgramSettings({{"MP3Gain", AudioFixtures::fake("textgain")}, {"TrackGain", true}});
    QProcess cli;
    QProcessEnvironment env = environment();
    env.insert("SONVEL_FAKE_HOLD", music.filePath("gate"));
    env.insert("SONVEL_FAKE_LOG", started);
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(SONVEL_CLI), {music.path()});
    QVERIFY(cli.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 20000);
    ::kill(pid_t(cli.processId()), signal);
    // The stop waits for the tool to finish its file; it is let go once the stop is seen.
    QByteArray err;
    // The macro evaluates its condition again and again, and each read takes only what has arrived
    // since the last; gathering it in err finds the word even when it comes in two pieces.
    QTRY_VERIFY_WITH_TIMEOUT((err += cli.readAllStandardError()).contains("Stopping:"), 20000);
    // Opening the gate before the stop is seen would let the tool finish and the run go on to the
    // next file.
    QVERIFY(AudioFixtures::writeText(music.filePath("gate"), ""));
    QVERIFY(cli.waitForFinished(30000));
    // A process killed by the signal itself would be reported as CrashExit, so this shows that the
    // program caught it and left by its own exit.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // 130 is the shell's 128 + 2 for SIGINT. The SIGTERM row expects the same number, not 128 + 15
    // = 143.
    QCOMPARE(cli.exitCode(), 130);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(out.contains("Gained: 0  Skipped: 0  Errors: 0"), qPrintable(out));
    // The stand-ins ended with the run: no process names the folder any more.
    QProcess pgrep;
    pgrep.start("pgrep", {"-f", music.path()});
    QVERIFY(pgrep.waitForFinished());
    // With -f pgrep matches whole command lines and exits with 1 when it finds none; 0 would mean
    // that a process with the folder in its arguments is still running.
    QCOMPARE(pgrep.exitCode(), 1);
}

void TestCli::linksNoWidgets() {
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(SONVEL_CLI)});
    QVERIFY(ldd.waitForFinished());
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Checked first so that the next line means something: empty output from ldd would hold no
    // "Widgets" either.
    QVERIFY2(libraries.contains("libQt6Core"), qPrintable(libraries));
    QVERIFY2(!libraries.contains("Widgets"), qPrintable(libraries));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_engine_cli.moc"
