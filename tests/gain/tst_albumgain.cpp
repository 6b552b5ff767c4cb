/*
 * Puts albums through complete gain runs in a real window and compares what they leave behind:
 * panel figures, log dialogs, running totals and gain tags. Where gain values matter, generated
 * tones go through the real tools; elsewhere fake tools print, crash, delay or leave copies as a
 * test needs. A test makes its files, takes a window from albumWindow(), adjusts Core before any
 * path is handed over, waits for the end and reads the panel. The temporary settings have to be in
 * place before the first window is made.
 */
#include "audiofixtures.h"
#include "audiorun.h"
#include "rename/renamefiles.h"
#include "ui/resources.h"

#include <QDir>
#include <QFile>
#include <QLCDNumber>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using AudioFixtures::fake;
using AudioFixtures::runTool;
using AudioFixtures::writeText;

namespace {
// Text that is not a number reads as 0, so an empty label cannot be told from a figure of zero.
int shown(QLabel* label) {
    return label->text().toInt();
}

// A copy of the panel at one moment, which stays valid when a later run changes the labels.
// panel() fills it by position, so the order of the members must match there.
struct Panel {
    int gained, skipped, errors;
    QString status;
};

Panel panel(Sonvel& w) {
    auto& ui = SonvelTestAccess::ui(w);
    return {shown(ui.sumFilesGained), shown(ui.sumFilesSkipped), shown(ui.sumErrors),
            ui.Statustext->text()};
}

// Hands over the paths and blocks until the run ends. If it does not end in time this only warns;
// the caller then compares the figures reached so far, and the warning explains the mismatch.
Panel runAlbum(Sonvel& w, const QStringList& paths) {
    AudioRun::intake(w, paths);
    if (!AudioRun::waitForRunEnd(w))
        qWarning() << "the run did not end";
    return panel(w);
}

// Album mode and the number of parallel tools are set on the new window before it gets files. With
// the default of one job the albums run one after another, which makes the order of tool calls
// predictable.
std::unique_ptr<Sonvel> albumWindow(int jobs = 1) {
    auto w = AudioRun::makeWindow();
    SonvelTestAccess::core(*w).trackGainMode = false;
    SonvelTestAccess::core(*w).parallelJobs = jobs;
    return w;
}

// A two-second tone at volume (0..1) as MP3 or FLAC: tones of different loudness give
// different track gains, and an album of them one album gain.
bool makeTone(const QString& path, double volume) {
    QDir().mkpath(QFileInfo(path).path());
    // The intermediate file lies beside the target, as in loud.mp3.wav, and is removed again
    // before returning. Left there, it would be part of the folder that a test hands over.
    const QString wav = path + ".wav";
    // Starts as a failure, so that the tone counts as made only if an exit code of 0 was reported.
    int code = 1;
    runTool("sox",
            {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440", "vol",
             QString::number(volume)},
            &code);
    if (code != 0)
        return false;
    if (path.endsWith(".flac"))
        runTool("flac", {"-s", "-f", "-o", path, wav}, &code);
    else
        runTool("lame", {"--quiet", wav, path}, &code);
    QFile::remove(wav);
    return code == 0;
}

// The album gain stored in a file, as mp3gain or metaflac reads it back.
QString albumGain(const QString& path) {
    if (path.endsWith(".flac"))
        return runTool("metaflac", {"--show-tag=REPLAYGAIN_ALBUM_GAIN", path}).trimmed();
    // Takes the first word after the colon: a line ending in "for all files: -3.2" gives "-3.2".
    // With "-s c" mp3gain reports from the stored tags. Without such a line the result is empty,
    // which callers treat as no album gain.
    static const QRegularExpression album("Recommended \"Album\" dB change[^:]*: (\\S+)");
    return album.match(runTool("mp3gain", {"-s", "c", path})).captured(1);
}

QString logLine(const QString& text, const QString& path) {
    return text + QStringLiteral(" :: ") + path;
}
} // namespace

class TestAlbumGain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void albumsAreFoldersAndKinds_data();
    void albumsAreFoldersAndKinds();
    void brokenFilesInAlbums();
    void mp4AlbumWithStandIn();
    void crashingAlbumTool();
    void toolThatCannotStart();
    void dropDuringAlbumRunIsGained();
    void stopEndsEveryAlbumTool();
    void handOff_data();
    void handOff();
};

void TestAlbumGain::initTestCase() {
    AudioRun::useTemporarySettings();
    sonvelInitResources();
}

void TestAlbumGain::albumsAreFoldersAndKinds_data() {
    QTest::addColumn<bool>("perFolder");
    QTest::addColumn<int>("jobs");
    QTest::newRow("per folder, one job") << true << 1;
    QTest::newRow("per folder, four jobs") << true << 4;
    QTest::newRow("whole run, one album a kind") << false << 4;
}

// Eight files cover the grouping rules: MP3 and FLAC in one folder are two albums, and the disc
// folders "CD 1" and "cd2" under C form one album together. The rows repeat this with one and four
// jobs, and with folders ignored.
void TestAlbumGain::albumsAreFoldersAndKinds() {
    QFETCH(bool, perFolder);
    QFETCH(int, jobs);
    QTemporaryDir tmp;
    const QString root = tmp.filePath("music");
    // A: loud and quiet MP3 beside two FLACs; B: two quiet MP3s; C: one disc each in "CD 1"
    // and "cd2".
    const QStringList a{root + "/A/loud.mp3", root + "/A/quiet.mp3"};
    const QStringList flacs{root + "/A/one.flac", root + "/A/two.flac"};
    const QStringList b{root + "/B/b1.mp3", root + "/B/b2.mp3"};
    const QStringList c{root + "/C/CD 1/c1.mp3", root + "/C/cd2/c2.mp3"};
    QVERIFY(makeTone(a.at(0), 0.9));
    QVERIFY(makeTone(a.at(1), 0.05));
    QVERIFY(makeTone(flacs.at(0), 0.9));
    QVERIFY(makeTone(flacs.at(1), 0.1));
    for (const QString& f : b)
        QVERIFY(makeTone(f, 0.2));
    QVERIFY(makeTone(c.at(0), 0.7));
    QVERIFY(makeTone(c.at(1), 0.02));

    auto w = albumWindow(jobs);
    SonvelTestAccess::core(*w).albumPerFolder = perFolder;
    Core& core = SonvelTestAccess::core(*w);
    // The totals need not start at zero, so they are noted before the run and the growth of 8 is
    // checked, not the absolute number.
    const int processed = core.totalFilesProcessed, gained = core.totalFilesGained;
    AudioRun::DialogCloser closer;
    const Panel result = runAlbum(*w, {root});
    QCOMPARE(result.gained, 8);
    QCOMPARE(result.errors, 0);
    QCOMPARE(result.status, QStringLiteral("AlbumGain finished!"));
    QCOMPARE(closer.dialogs, 0);
    QCOMPARE(core.totalFilesProcessed, processed + 8);
    QCOMPARE(core.totalFilesGained, gained + 8);

    // One album gain value per album, and the albums apart.
    QSet<QString> values;
    // Per folder there are four albums of two files each. For the whole run there are two: the six
    // MP3s and the two FLACs, as one tool cannot handle both kinds.
    const QList<QStringList> albums =
        perFolder ? QList<QStringList>{a, b, c, flacs} : QList<QStringList>{a + b + c, flacs};
    for (const QStringList& album : albums) {
        const QString value = albumGain(album.first());
        QVERIFY2(!value.isEmpty(), qPrintable(album.first()));
        for (const QString& f : album)
            QCOMPARE(albumGain(f), value);
        values.insert(value);
    }
    // Equal values collapse in the set, so the sizes match only if no two albums share a gain.
    // This depends on the volumes chosen above: giving two albums the same loudness would fail the
    // test although the grouping is right.
    QCOMPARE(values.size(), albums.size());
}

// A bad file must cost its own gain and not that of the good file beside it. The three failures
// differ: text in an MP3, an empty MP3 and valid audio in a container whose suffix promises
// another codec.
void TestAlbumGain::brokenFilesInAlbums() {
    QTemporaryDir tmp;
    // mp3gain goes on after a file it cannot read; vorbisgain's album stops at an Ogg file
    // that is not Vorbis (here Ogg FLAC), and the files it had not written are not gained.
    const QString good = tmp.filePath("m/good.mp3"), broken = tmp.filePath("m/broken.mp3");
    const QString empty = tmp.filePath("m/empty.mp3");
    QVERIFY(makeTone(good, 0.5));
    QVERIFY(writeText(broken, "not audio at all\n"));
    QVERIFY(writeText(empty, ""));
    const QString wav = tmp.filePath("o/x.wav"), oggFlac = tmp.filePath("o/flac.ogg");
    QVERIFY(QDir().mkpath(tmp.filePath("o")));
    int code = 1;
    runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"},
            &code);
    QCOMPARE(code, 0);
    runTool("flac", {"-s", "--ogg", "-o", oggFlac, wav}, &code);
    QCOMPARE(code, 0);
    QFile::remove(wav);

    auto w = albumWindow(2);
    // Has to live throughout the run: it closes the log dialog that would otherwise wait for a
    // user, and keeps its text in closer.logs.
    AudioRun::DialogCloser closer;
    const Panel result = runAlbum(*w, {good, broken, empty, oggFlac});
    QCOMPARE(result.gained, 1);
    QCOMPARE(result.errors, 3);
    QCOMPARE(closer.logs.size(), 1);
    const QStringList lines = closer.logs.first().trimmed().split('\n');
    QVERIFY2(lines.contains(logLine("Not a valid media file", broken)),
             qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(logLine("Not a valid media file", empty)));
    QVERIFY(lines.contains(logLine("Not a valid media file", oggFlac)));
    QVERIFY(!albumGain(good).isEmpty());
}

void TestAlbumGain::mp4AlbumWithStandIn() {
    QTemporaryDir tmp;
    // The second suffix is in upper case, so both files land in one MP4 album only if the suffix
    // is matched without regard to case.
    const QStringList files{tmp.filePath("a.m4a"), tmp.filePath("b.MP4")};
    for (const QString& f : files)
        QVERIFY(writeText(f, "M4A\n"));
    auto w = albumWindow();
    AudioRun::DialogCloser closer;
    QCOMPARE(runAlbum(*w, files).gained, 2);
    // Again: the tool says of each file that it is done.
    SonvelTestAccess::core(*w).logSkippedFiles = true;
    // The same window is used again, so this also shows that the figures start afresh: gained is 0
    // and not the 2 of the first run. The single log belongs to this second run.
    const Panel again = runAlbum(*w, files);
    QCOMPARE(again.skipped, 2);
    QCOMPARE(again.gained, 0);
    QCOMPARE(closer.logs.size(), 1);
    for (const QString& f : files)
        QVERIFY(closer.logs.first().contains(logLine("File already gained -> skipped", f)));
}

void TestAlbumGain::crashingAlbumTool() {
    QTemporaryDir tmp;
    // The stand-in prints a result for the first file it gets (the last entry), then kills
    // itself: the file it named is counted as it said, every other file as failed.
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3"), c = tmp.filePath("c.mp3");
    // The fake tool prints what the file contains. It gets the paths last entry first, so c is
    // reported, b with its .crash file ends the process, and a is never reached. That gives one
    // gained and two failed.
    QVERIFY(writeText(c, ("Applying mp3 gain change of -2 to " + c + "...\n").toUtf8()));
    QVERIFY(writeText(b, "x"));
    QVERIFY(writeText(b + ".crash", ""));
    QVERIFY(writeText(a, "x"));
    auto w = albumWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    AudioRun::DialogCloser closer;
    const Panel result = runAlbum(*w, {a, b, c});
    QCOMPARE(result.gained, 1);
    QCOMPARE(result.errors, 2);
    QCOMPARE(closer.logs.size(), 1);
    QCOMPARE(closer.logs.first().trimmed().split('\n'),
             QStringList({fake("textgain") + " crashed", logLine("The gain tool crashed", a),
                          logLine("The gain tool crashed", b)}));
}

// Two paths that cannot be run, a plain text file and a folder, each set for one kind of file.
// Both kinds are given so that one tool failing to start does not keep the other from being tried.
void TestAlbumGain::toolThatCannotStart() {
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath("a.mp3"), flac = tmp.filePath("a.flac");
    QVERIFY(writeText(mp3, "x"));
    QVERIFY(writeText(flac, "x"));
    const QString notAProgram = tmp.filePath("mp3gain.txt");
    QVERIFY(writeText(notAProgram, "not a program"));

    auto w = albumWindow(2);
    Core& core = SonvelTestAccess::core(*w);
    core.mp3GainPath = notAProgram;
    core.metaflacPath = tmp.path();
    AudioRun::DialogCloser closer;
    const Panel result = runAlbum(*w, {mp3, flac});
    QCOMPARE(result.errors, 2);
    QCOMPARE(closer.logs.size(), 1);
    QStringList lines = closer.logs.first().trimmed().split('\n');
    // With two jobs the failures may come in either order, so the lines are sorted before the
    // comparison.
    lines.sort();
    QCOMPARE(lines, QStringList({logLine("Cannot start " + tmp.path(), flac),
                                 logLine("Cannot start " + notAProgram, mp3)}));
    // Files whose tool never started leave the list too; otherwise they would still be waiting
    // when the next run begins.
    QVERIFY(core.fileList.isEmpty());
}

void TestAlbumGain::dropDuringAlbumRunIsGained() {
    QTemporaryDir tmp;
    const QString a1 = tmp.filePath("A/a1.mp3"), a2 = tmp.filePath("A/a2.mp3");
    const QString late = tmp.filePath("A/late.mp3");
    // Each file holds the success line that the fake tool will print for it, so every file handed
    // to the tool counts as gained.
    for (const QString& f : {a1, a2, late})
        QVERIFY(writeText(f, ("Applying mp3 gain change of -1 to " + f + "...\n").toUtf8()));
    const QString runs = tmp.filePath("runs.log");
    // The tool inherits these variables. It logs its arguments to the first, and the delay keeps
    // it running long enough for the second drop to arrive during the first album.
    qputenv("SONVEL_FAKE_LOG", runs.toLocal8Bit());
    qputenv("SONVEL_FAKE_DELAY", "0.3");

    auto w = albumWindow(1);
    AudioRun::useToolForAll(*w, fake("textgain"));
    AudioRun::intake(*w, {a1, a2});
    QCOMPARE(SonvelTestAccess::runningTools(*w), 1);
    // Dropped while the album of its own folder runs: an album of its own after it.
    AudioRun::intake(*w, {late, a1});
    QVERIFY(AudioRun::waitForRunEnd(*w));
    qunsetenv("SONVEL_FAKE_LOG");
    qunsetenv("SONVEL_FAKE_DELAY");
    // Five paths were dropped but a1 came twice, and it is counted once: a1, a2 and late make
    // three.
    QCOMPARE(panel(*w).gained, 3);
    QCOMPARE(panel(*w).errors, 0);
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Two calls, one per album. The first lists its files last entry first and does not contain
    // late.mp3; the second holds late.mp3 alone, without the repeated a1.
    QCOMPARE(QString::fromUtf8(log.readAll()).trimmed().split('\n'),
             QStringList({"-a -k -c -p " + a2 + " " + a1, "-a -k -c -p " + late}));
}

void TestAlbumGain::stopEndsEveryAlbumTool() {
    QTemporaryDir tmp;
    // The user's own Song.TMP beside Song.mp3 is where mp3gain would write its copy: the file
    // is not handed to the tool and the user's file is kept byte for byte. The copies the
    // killed tools left are removed.
    const QString song = tmp.filePath("A/Song.mp3"), userCopy = tmp.filePath("A/Song.TMP");
    const QString other = tmp.filePath("A/Other.mp3");
    const QString b = tmp.filePath("B/b.mp3"), c = tmp.filePath("C/c.mp3");
    for (const QString& f : {song, other, b, c})
        QVERIFY(writeText(f, "x"));
    QVERIFY(writeText(userCopy, "the user's own file\n"));

    // Three folders and three jobs, so one tool per album runs at the same time and Stop has to
    // end them all.
    auto w = albumWindow(3);
    AudioRun::useToolForAll(*w, fake("tmpwriter"));
    Core& core = SonvelTestAccess::core(*w);
    const int processed = core.totalFilesProcessed;
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, {song, other, b, c});
    // Waits until every tool has its copy on disk. Stopping sooner could pass without there being
    // anything to clean up.
    QTRY_COMPARE(SonvelTestAccess::runningTools(*w), 3);
    QTRY_VERIFY(QFile::exists(tmp.filePath("A/Other.TMP")) &&
                QFile::exists(tmp.filePath("B/b.TMP")) && QFile::exists(tmp.filePath("C/c.TMP")));
    QCOMPARE(shown(SonvelTestAccess::ui(*w).sumErrors), 1);

    SonvelTestAccess::cancelOperation(*w);
    // Compared without waiting: the tools must be gone by the time the call returns, since their
    // copies can only be removed once nothing writes to them.
    QCOMPARE(SonvelTestAccess::runningTools(*w), 0);
    QCOMPARE(panel(*w).status, QStringLiteral("Operation aborted..."));
    QCOMPARE(core.totalFilesProcessed, processed + 1); // only the file refused
    for (const char* name : {"A/Other.TMP", "B/b.TMP", "C/c.TMP"})
        QVERIFY2(!QFile::exists(tmp.filePath(name)), name);
    // The refused song is the only entry. Files whose tool was killed by Stop are not logged as
    // failures.
    QCOMPARE(closer.logs,
             QStringList(
                 {"Song.TMP is in the way of the gain tool's temporary copy -> skipped :: " + song +
                  "\n"}));
    QFile kept(userCopy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the user's own file\n"));
}

// Each row pairs the switches with what follows the gain. "renaming, gain only" is the special
// case: the renamer stays out, yet the figures are reset as if it had run.
void TestAlbumGain::handOff_data() {
    QTest::addColumn<bool>("replayGain");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("gainOnly");
    QTest::addColumn<bool>("renamer");
    QTest::addColumn<bool>("figuresKept"); // status 1 keeps them, status 2 resets
    QTest::addColumn<QString>("status");

    QTest::newRow("nothing follows")
        << true << false << false << false << true << "AlbumGain finished!";
    QTest::newRow("renaming") << true << true << false << true << false << "AlbumGain finished!";
    QTest::newRow("renaming, gain only")
        << true << true << true << false << false << "AlbumGain finished!";
    QTest::newRow("gain only") << true << false << true << false << true << "AlbumGain finished!";
    QTest::newRow("ReplayGain off, renaming")
        << false << true << false << true << false << "Operation finished!";
    QTest::newRow("ReplayGain off")
        << false << false << false << false << true << "Operation finished!";
}

void TestAlbumGain::handOff() {
    QFETCH(bool, replayGain);
    QFETCH(bool, rename);
    QFETCH(bool, gainOnly);
    QFETCH(bool, renamer);
    QFETCH(bool, figuresKept);
    QFETCH(QString, status);

    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    QVERIFY(writeText(file, ("Applying mp3 gain change of -3 to " + file + "...\n").toUtf8()));
    auto w = albumWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    Core& core = SonvelTestAccess::core(*w);
    core.replayGainEnabled = replayGain;
    // Renaming itself is not switched on. Fetching covers is enough to send the files on to the
    // renamer, and this is how the rename column takes effect.
    core.downloadCovers = rename;
    SonvelTestAccess::gainOnly(*w) = gainOnly;
    // Set up before the files go in, so that a renamer that finishes quickly is still counted.
    QSignalSpy renamerDone(SonvelTestAccess::renamer(*w), &renameFiles::signal_allJobsFinished);
    // The renamer finds no tag in this stand-in file and says so in the log.
    AudioRun::DialogCloser closer;

    AudioRun::intake(*w, {file});
    // Waited for only in rows that expect the renamer; in the others this would run into its
    // timeout. There the count of 0 is checked once the run has ended.
    if (renamer)
        QTRY_COMPARE_WITH_TIMEOUT(renamerDone.count(), 1, 20000);
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QCOMPARE(renamerDone.count(), renamer ? 1 : 0);
    // One only if gaining was on and the figures were kept. "nothing follows" gives 1, "renaming"
    // gives 0 because of the reset, and "ReplayGain off" gives 0 because nothing was gained.
    QCOMPARE(panel(*w).gained, figuresKept && replayGain ? 1 : 0);
    QCOMPARE(panel(*w).status, status);
    QVERIFY(core.fileList.isEmpty());
}

QTEST_MAIN(TestAlbumGain)
#include "tst_albumgain.moc"
