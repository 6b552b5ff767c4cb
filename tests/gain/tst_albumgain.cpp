#include "app/resources.h"
#include "audiofixtures.h"
#include "audiorun.h"
#include "rename/renamefiles.h"

#include <QFile>
#include <QLCDNumber>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using AudioFixtures::fake;
using AudioFixtures::makeAudio;
using AudioFixtures::makeLongMp3;
using AudioFixtures::runTool;
using AudioFixtures::writeText;

namespace {
// Follows an album run from outside: the count after each output chunk, the list and the
// command line the tool got, and the status texts whenever the tool is closed.
struct AlbumWatch {
    explicit AlbumWatch(Sonvel& w) {
        QProcess* tool = SonvelTestAccess::albumGainProcess(w);
        // Connected after the window's own handler, so each entry sees its effect.
        QObject::connect(tool, &QProcess::readyRead, tool, [this, &w, tool] {
            counts.append(SonvelTestAccess::core(w).currentIndex);
            if (arguments.isEmpty()) {
                arguments = tool->arguments();
                list = SonvelTestAccess::core(w).fileList;
            }
        });
        QObject::connect(tool, &QProcess::aboutToClose, tool, [this, &w] {
            statusesAtClose.append(SonvelTestAccess::ui(w).Statustext->text());
        });
    }
    QList<int> counts;
    QStringList arguments, list;
    QStringList statusesAtClose;
};

int shownGained(Sonvel& w) {
    return SonvelTestAccess::ui(w).sumFilesGained->text().toInt();
}

QString statusText(Sonvel& w) {
    return SonvelTestAccess::ui(w).Statustext->text();
}

bool runAlbum(Sonvel& w, const QStringList& paths) {
    AudioRun::intake(w, paths);
    return AudioRun::waitForRunEnd(w);
}

std::unique_ptr<Sonvel> albumWindow() {
    auto w = AudioRun::makeWindow();
    SonvelTestAccess::core(*w).trackGainMode = false;
    return w;
}

QStringList reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}
} // namespace

class TestAlbumGain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void realMp3Album();
    void realOggAlbum();
    void realFlacAlbum();
    void mp4AlbumWithStandIn();
    void chunksAreCountedOnce();
    void toolThatCannotStart();
    void stopAndBusyStartRequest();
    void handOff_data();
    void handOff();
};

void TestAlbumGain::initTestCase() {
    AudioRun::useTemporarySettings();
    sonvelInitResources();
}

void TestAlbumGain::realMp3Album() {
    QTemporaryDir tmp;
    const QStringList mp3s{tmp.filePath("album/x.mp3"), tmp.filePath("album/Y.MP3"),
                           tmp.filePath("album/z.mp3")};
    for (const QString& f : mp3s)
        QVERIFY(makeLongMp3(f));
    const QString ogg = tmp.filePath("album/other.ogg");
    QVERIFY(makeAudio(ogg));

    auto w = albumWindow();
    Core& core = SonvelTestAccess::core(*w);
    const int gained = core.totalFilesGained;
    AudioRun::DialogCloser closer;
    AlbumWatch watch(*w);
    QVERIFY(runAlbum(*w, {mp3s.at(0), ogg, mp3s.at(1), mp3s.at(2)}));

    // Only the files of the first entry's kind, and the tool gets them last entry first.
    QCOMPARE(watch.list, mp3s);
    QCOMPARE(watch.arguments, QStringList({"-a", "-k", "-c", "-p"}) + reversed(mp3s));
    // The count follows mp3gain's own "[N/3] 9x% of ... bytes analyzed" lines.
    qInfo() << "count after each chunk:" << watch.counts;
    QVERIFY(!watch.counts.isEmpty());
    QVERIFY(watch.counts.last() >= 1);
    const int counted = watch.counts.last();
    QCOMPARE(shownGained(*w), counted);
    QCOMPARE(core.totalFilesGained, gained + counted);
    QCOMPARE(statusText(*w), QStringLiteral("AlbumGain finished!"));
    QCOMPARE(closer.dialogs, 0);
    for (const QString& f : mp3s)
        QVERIFY2(runTool("mp3gain", {"-s", "c", f}).contains("Recommended \"Album\" dB change"),
                 qPrintable(f));
    QVERIFY(!runTool("vorbiscomment", {"-l", ogg}).contains("REPLAYGAIN"));

    // Again: mp3gain finds nothing to do, and the run ends at once.
    AlbumWatch again(*w);
    QVERIFY(runAlbum(*w, mp3s));
    QVERIFY(again.statusesAtClose.contains(QStringLiteral("No need to update files")));
    QCOMPARE(statusText(*w), QStringLiteral("AlbumGain finished!"));
    QCOMPARE(core.totalFilesGained, gained + counted);
    QCOMPARE(closer.dialogs, 0);
}

void TestAlbumGain::realOggAlbum() {
    QTemporaryDir tmp;
    const QStringList oggs{tmp.filePath("a.ogg"), tmp.filePath("b.OGG")};
    for (const QString& f : oggs)
        QVERIFY(makeAudio(f));
    auto w = albumWindow();
    AlbumWatch watch(*w);
    QVERIFY(runAlbum(*w, oggs));
    QCOMPARE(watch.arguments, QStringList({"-a", oggs.at(1), oggs.at(0)}));
    qInfo() << "count after each chunk:" << watch.counts;
    QVERIFY(watch.counts.last() >= 1); // vorbisgain's "100% - b.OGG" lines
    for (const QString& f : oggs)
        QVERIFY(runTool("vorbiscomment", {"-l", f}).contains("REPLAYGAIN_ALBUM_GAIN="));
}

void TestAlbumGain::realFlacAlbum() {
    QTemporaryDir tmp;
    const QStringList flacs{tmp.filePath("a.flac"), tmp.filePath("b.flac")};
    for (const QString& f : flacs)
        QVERIFY(makeAudio(f));
    auto w = albumWindow();
    Core& core = SonvelTestAccess::core(*w);
    core.autorenameFiles = true;
    const int processed = core.totalFilesProcessed, gained = core.totalFilesGained;
    QSignalSpy renamerDone(SonvelTestAccess::renamer(*w), &renameFiles::signal_allJobsFinished);
    auto& ui = SonvelTestAccess::ui(*w);

    AudioRun::intake(*w, flacs);
    QCOMPARE(statusText(*w), QStringLiteral("Executing Metaflac, please wait"));
    QCOMPARE(ui.progressBar->maximum(), 0);
    QCOMPARE(SonvelTestAccess::metaflacProcess(*w)->arguments(),
             QStringList({"--add-replay-gain", "--preserve-modtime"}) + reversed(flacs));
    QVERIFY(AudioRun::waitForRunEnd(*w));

    // Status 2, no renaming, no counting.
    QCOMPARE(ui.progressBar->maximum(), 100);
    QCOMPARE(statusText(*w), QStringLiteral("AlbumGain finished!"));
    QCOMPARE(renamerDone.count(), 0);
    QCOMPARE(core.totalFilesProcessed, processed);
    QCOMPARE(core.totalFilesGained, gained);
    for (const QString& f : flacs)
        QVERIFY(runTool("metaflac", {"--show-tag=REPLAYGAIN_ALBUM_GAIN", f})
                    .startsWith("REPLAYGAIN_ALBUM_GAIN="));
}

void TestAlbumGain::mp4AlbumWithStandIn() {
    QTemporaryDir tmp;
    const QStringList files{tmp.filePath("a.m4a"), tmp.filePath("b.MP4")};
    for (const QString& f : files)
        QVERIFY(writeText(f, "M4A\n"));
    auto w = albumWindow();
    AlbumWatch watch(*w);
    QVERIFY(runAlbum(*w, files));
    QCOMPARE(watch.arguments, QStringList({"-a", "-k", "-c", "-p"}) + reversed(files));
    QCOMPARE(watch.counts.last(), 2);
    QCOMPARE(shownGained(*w), 2);

    AlbumWatch again(*w);
    QVERIFY(runAlbum(*w, files));
    QVERIFY(again.statusesAtClose.contains(QStringLiteral("No need to update files")));
}

void TestAlbumGain::chunksAreCountedOnce() {
    QTemporaryDir tmp;
    // The stand-in prints each file's text in the order it gets them (last list entry first),
    // with a pause before each, so that each text arrives as a chunk of its own.
    const QString c1 = tmp.filePath("c1.mp3"), c2 = tmp.filePath("c2.mp3");
    const QString c3 = tmp.filePath("c3.mp3"), c4 = tmp.filePath("c4.mp3");
    const QByteArray both = "[1/4] 93% of 100 bytes analyzed\r[2/4] 95% of 100 bytes analyzed\r";
    QVERIFY(writeText(c4, "[1/4] 93% of 100 bytes analyzed\r"));
    QVERIFY(writeText(c3, "[1/4] 97% of 100 bytes analyzed\r")); // file 2 is expected now
    QVERIFY(writeText(c2, both));                                // counts file 2 only
    QVERIFY(writeText(c1, "x" + both + "y"));                    // holds the previous chunk
    QVERIFY(writeText(c1 + ".exit", "2"));
    qputenv("SONVEL_FAKE_DELAY", "0.3");

    auto w = albumWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    AudioRun::DialogCloser closer;
    AlbumWatch watch(*w);
    QVERIFY(runAlbum(*w, {c1, c2, c3, c4}));
    qunsetenv("SONVEL_FAKE_DELAY");
    QCOMPARE(watch.counts, QList<int>({1, 1, 2, 2}));
    QCOMPARE(shownGained(*w), 2);
    QCOMPARE(SonvelTestAccess::ui(*w).sumFilesUnprocessed->intValue(), 2);
    // The tool's failure status is logged; the run still ends as usual.
    QCOMPARE(closer.logs, QStringList({fake("textgain") + " ended with exit status 2\n"}));
    QCOMPARE(statusText(*w), QStringLiteral("AlbumGain finished!"));
}

void TestAlbumGain::toolThatCannotStart() {
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath("a.mp3"), flac = tmp.filePath("a.flac");
    QVERIFY(writeText(mp3, "x"));
    QVERIFY(writeText(flac, "x"));
    const QString notAProgram = tmp.filePath("mp3gain.txt");
    QVERIFY(writeText(notAProgram, "not a program"));

    auto w = albumWindow();
    Core& core = SonvelTestAccess::core(*w);
    core.mp3GainPath = notAProgram;
    core.metaflacPath = tmp.path();
    AudioRun::DialogCloser closer;
    QVERIFY(runAlbum(*w, {mp3}));
    QCOMPARE(closer.logs, QStringList({"Cannot start " + notAProgram + "\n"}));

    QVERIFY(runAlbum(*w, {flac}));
    QCOMPARE(closer.logs.size(), 2);
    QCOMPARE(closer.logs.last(), "Cannot start " + tmp.path() + "\n");
    QCOMPARE(SonvelTestAccess::ui(*w).progressBar->maximum(), 100);
    QVERIFY(core.fileList.isEmpty());
}

void TestAlbumGain::stopAndBusyStartRequest() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3");
    QVERIFY(writeText(a, "x"));
    QVERIFY(writeText(b, "x"));
    auto w = albumWindow();
    AudioRun::useToolForAll(*w, fake("hold"));
    Core& core = SonvelTestAccess::core(*w);
    core.autorenameFiles = true;
    QSignalSpy renamerDone(SonvelTestAccess::renamer(*w), &renameFiles::signal_allJobsFinished);

    AudioRun::intake(*w, {a});
    QProcess* tool = SonvelTestAccess::albumGainProcess(*w);
    const qint64 pid = tool->processId();
    QVERIFY(pid > 0);
    // A drop while the album runs starts no second tool and counts nothing.
    AudioRun::intake(*w, {b});
    SonvelTestAccess::processFiles_AlbumGain(*w);
    QCOMPARE(tool->processId(), pid);
    QCOMPARE(tool->arguments(), QStringList({"-a", "-k", "-c", "-p", a}));
    QCOMPARE(core.currentIndex, 0);

    // Stop kills the tool; its end must not hand the album to the renamer.
    SonvelTestAccess::cancelOperation(*w);
    QCOMPARE(renamerDone.count(), 0);
    QCOMPARE(statusText(*w), QStringLiteral("Operation aborted..."));
    QVERIFY(core.fileList.isEmpty());
    QVERIFY(tool->state() == QProcess::NotRunning);
    QVERIFY(SonvelTestAccess::errorLog(*w).isEmpty());
}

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
    QTest::newRow("gain only") << true << false << true << false << false << "AlbumGain finished!";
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
    QVERIFY(writeText(file, "[1/1] 95% of 10 bytes analyzed\r"));
    auto w = albumWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    Core& core = SonvelTestAccess::core(*w);
    core.replayGainEnabled = replayGain;
    core.downloadCovers = rename;
    SonvelTestAccess::gainOnly(*w) = gainOnly;
    QSignalSpy renamerDone(SonvelTestAccess::renamer(*w), &renameFiles::signal_allJobsFinished);
    // The renamer finds no tag in this stand-in file and says so in the log.
    AudioRun::DialogCloser closer;

    AudioRun::intake(*w, {file});
    // With ReplayGain off a file given directly goes to the renamer at once: the run's end is
    // the renamer's.
    if (renamer)
        QTRY_COMPARE_WITH_TIMEOUT(renamerDone.count(), 1, 20000);
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QCOMPARE(renamerDone.count(), renamer ? 1 : 0);
    QCOMPARE(shownGained(*w), figuresKept && replayGain ? 1 : 0);
    QCOMPARE(statusText(*w), status);
    QVERIFY(core.fileList.isEmpty());
}

QTEST_MAIN(TestAlbumGain)
#include "tst_albumgain.moc"
