// The run's intake without a window: what the walk lists from the paths given (hostile names
// included), in which order, drops while it walks or gains, and Stop during the walk. The
// list is read back from the stand-in tool's own log of the files it was handed.

#include "audiofixtures.h"
#include "enginerun.h"
#include "gain/toolpool.h"
#include "run/gainjob.h"
#include "run/sonvelrun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using AudioFixtures::fake;
using AudioFixtures::writeText;

namespace {
/// Settings whose every tool is the stand-in program, one job at a time.
RunSettings standIn(const QString& program) {
    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake(program));
    return settings;
}

/// The files the stand-in was handed, one a run, in the order the run started them: with one
/// job that is the run's list.
QStringList handed(const QString& logFile) {
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Each track tool's words before the file: mp3gain and aacgain, vorbisgain, metaflac.
    static const QRegularExpression run(
        QStringLiteral("^(?:-d \\S+ -r -k -c -p |-f |--add-replay-gain --preserve-modtime )(.+)$"));
    QStringList files;
    for (const QString& line : QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = run.match(line);
        if (match.hasMatch())
            files << match.captured(1);
    }
    return files;
}

/// The stand-in logs what it is handed while it lives.
struct ToolLog {
    explicit ToolLog(const QTemporaryDir& dir)
        : path(dir.filePath(QStringLiteral("tool.log"))) {
        qputenv("SONVEL_FAKE_LOG", path.toLocal8Bit());
    }
    ~ToolLog() { qunsetenv("SONVEL_FAKE_LOG"); }
    QStringList files() const { return handed(path); }
    QString path;
};

/// Calls act (once) from the event loop the walk runs between its entries, after the walk
/// has shown its count for the given time: the call is posted when the count is shown and
/// runs when the walk next handles what is pending.
/// Holds the run's walk where it asks the asks-th time whether to go on (the first time
/// before the path given, then every few entries) and does act from the event loop there.
/// With stops, act stops the run and the walk ends there; otherwise it goes on after act.
void whileWalking(SonvelRun& run, int asks, std::function<void()> act, bool stops = false) {
    auto count = std::make_shared<std::atomic_int>(0);
    run.setWalkHook([&run, asks, act, count, stops](Job& job, const QString&) {
        if (++*count != asks)
            return;
        auto done = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            &run,
            [act, done] {
                act();
                done->release();
            },
            Qt::QueuedConnection);
        // The stop waits for this walk to end: the walk waits for the stop, not for act.
        if (stops)
            QVERIFY(job.waitForStop(60000));
        else
            done->acquire();
    });
}

} // namespace

class TestIntake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void walkFollowsTheEntryRules();
    void givenPathsKeepOrderWithoutDuplicates();
    void missingToolLeavesItsFilesToTheScanner();
    void namesThatAreNotUtf8();
    void noMediaFiles();
    void stopDuringScanThenNewDrop_data();
    void stopDuringScanThenNewDrop();
    void dropDuringTheWalkJoinsIt();
    void gainWaitsForTheWalkOfADrop();
    void sameFileAfterStopStartsNewRun();
};

void TestIntake::walkFollowsTheEntryRules() {
    QTemporaryDir tmp;
    const QString root = tmp.filePath("music");
    for (const char* name :
         {"B.MP3", "c.ogg", "d.flac", "e.M4A", "f.mp4", "notes.txt", "x.mp3.txt",
          "sub/deeper/h.mp3", ".hidden/g.mp3", ".h.mp3", "album.mp3/j.mp3", "Live.ogg/m.ogg",
          "other/k.mp3", "-leading dash.mp3", "quote \" and ' .ogg", "line\nbreak.mp3"})
        QVERIFY(writeText(root + "/" + name, "x"));
    // Links to folders are not followed; links to files are listed like files.
    QVERIFY(QFile::link(tmp.filePath("music/other"), root + "/sub/linked"));
    QVERIFY(writeText(tmp.filePath("outside/l.mp3"), "x"));
    QVERIFY(QFile::link(tmp.filePath("outside"), root + "/outside-link"));
    QVERIFY(QFile::link(root + "/B.MP3", root + "/sub/b-link.mp3"));
    // A pipe named like a song is no song.
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/pipe.mp3").constData(), 0644), 0);

    ToolLog log(tmp);
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(standIn("textgain"));
    run.start({root});
    QVERIFY(seen.waitForEnd());
    // The walk showed its count as it went.
    QVERIFY(seen.sawStatus(QStringLiteral("Scanning directories...")));
    QCOMPARE(seen.phases.first(), SonvelRun::Phase::Walking);

    // Only regular files: the folders named like songs are walked, never listed.
    QStringList expected;
    for (const char* name :
         {"B.MP3", "c.ogg", "d.flac", "e.M4A", "f.mp4", "sub/deeper/h.mp3", "album.mp3/j.mp3",
          "Live.ogg/m.ogg", "other/k.mp3", "-leading dash.mp3", "quote \" and ' .ogg"})
        expected << root + "/" + name;
    // The link to B.MP3 is listed under its own name, but the tool gains B.MP3 once: the
    // link counts as skipped.
    const int listed = int(expected.size()) + 2;
    QStringList found = log.files();
    QCOMPARE(found.size(), expected.size() + 1); // no duplicates; the newline name below
    // The name with a newline is handed whole; the stand-in's log breaks its line in two.
    QVERIFY(found.removeOne(root + "/line"));
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QCOMPARE(seen.summary->processed, listed);
    QCOMPARE(seen.summary->skipped, 1);
    QCOMPARE(seen.figures.last().maximum, listed);
}

void TestIntake::givenPathsKeepOrderWithoutDuplicates() {
    QTemporaryDir tmp;
    const QString f1 = tmp.filePath("f1.mp3"), f2 = tmp.filePath("f2.mp3");
    const QString f3 = tmp.filePath("folder/f3.mp3"), hash = tmp.filePath("we#1 ?.mp3");
    const QString hidden = tmp.filePath(".hid/k.ogg");
    for (const QString& p : {f1, f2, f3, hash, hidden})
        QVERIFY(writeText(p, "x"));
    QVERIFY(QFile::link(f1, tmp.filePath("folder/f1.mp3")));

    ToolLog log(tmp);
    // Every run of the tool waits until the second drop is done.
    AudioFixtures::ToolHold hold(tmp.filePath("tool.hold"));
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(standIn("textgain"));
    run.startUrls({QUrl::fromLocalFile(f2), QUrl::fromLocalFile(f1), QUrl::fromLocalFile(f2),
                   QUrl::fromLocalFile(tmp.filePath("folder")),
                   QUrl::fromLocalFile(tmp.filePath("missing.mp3")),
                   QUrl(QStringLiteral("http://127.0.0.1/x.mp3")), QUrl(),
                   QUrl::fromLocalFile(hash), QUrl::fromLocalFile(tmp.filePath(".hid"))});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));

    // The pass is under way on the first file. Six are listed; the link inside the folder is
    // another name of f1 and counts as done before any tool starts.
    QCOMPARE(run.phase(), SonvelRun::Phase::Gaining);
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(seen.figures.last().status, QStringLiteral("TrackGain in process..."));
    QCOMPARE(seen.figures.last().toDo, 5);
    QCOMPARE(run.gainJob()->tools()->process(0)->arguments().last(), f2);

    // A second drop while the pass runs joins the list; paths already in it are skipped.
    const QString f4 = tmp.filePath("f4.flac");
    QVERIFY(writeText(f4, "x"));
    run.start({f1, f4});
    QVERIFY(QTest::qWaitFor([&] { return seen.figures.last().toDo == 6; }, 20000));
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(run.gainJob()->tools()->process(0)->arguments().last(), f2);
    hold.release();
    QVERIFY(seen.waitForEnd());

    // Given paths in the order given, the folder's entries in walk order between them; the
    // link inside the folder is another path to f1, listed under its own name and not given
    // to the tool a second time (it counts as skipped).
    const QStringList list = log.files();
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.mid(0, 3), QStringList({f2, f1, f3}));
    QCOMPARE(list.mid(3), QStringList({hash, hidden, f4}));
    QCOMPARE(seen.summary->processed, 7);
    QCOMPARE(seen.summary->skipped, 1);
}

void TestIntake::missingToolLeavesItsFilesToTheScanner() {
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath("SONG.MP3"), flac = tmp.filePath("a.flac");
    QVERIFY(writeText(mp3, "x"));
    QVERIFY(writeText(flac, "x"));
    ToolLog log(tmp);
    RunSettings settings = standIn("textgain");
    settings.tools.mp3gainFound = false;
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, {mp3, flac});
    // The tool gets the FLAC file; the MP3 goes to the scanner (no audio: it fails there),
    // and the log says once which kinds the scanner took.
    QCOMPARE(log.files(), QStringList({flac}));
    QCOMPARE(seen->summary->processed, 2);
    const QList<LogEntry> standIns = seen->entriesOf(LogEntry::ScannerStandsIn);
    QCOMPARE(standIns.size(), 1);
    QCOMPARE(standIns.first().detail, QStringLiteral("mp3"));
    QCOMPARE(seen->entriesOf(LogEntry::ScanNotDecodable).size(), 1);
    QCOMPARE(seen->entriesOf(LogEntry::ScanNotDecodable).first().path, mp3);
}

void TestIntake::namesThatAreNotUtf8() {
    // A file and a folder named in Latin-1, beside a song the tools can gain: each is logged
    // in red, with the byte shown, and counted as failed; the run does not read as all done.
    QTemporaryDir tmp;
    const QString good = tmp.filePath("good.mp3");
    QVERIFY(AudioFixtures::makeAudio(good));
    const QByteArray root = QFile::encodeName(tmp.path());
    // QTemporaryDir cannot remove names that are not UTF-8: they go by their bytes.
    struct RemovedByBytes {
        QByteArray file, folder;
        ~RemovedByBytes() {
            ::unlink(file.constData());
            ::rmdir(folder.constData());
        }
    } removed{root + "/Caf\xe9.mp3", root + "/Gr\xfc\xdf" + QByteArray("e")};
    const int fd = ::open((root + "/Caf\xe9.mp3").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x", 1), ssize_t(1));
    ::close(fd);
    const QByteArray folder = root + "/Gr\xfc\xdf" + QByteArray("e");
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(writeText(tmp.filePath("notes\xc3.txt"), "x")); // not media: not reported

    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, EngineRun::toolSettings(), {tmp.path()});
    QCOMPARE(seen->summary->gained, 1);
    QCOMPARE(seen->summary->errors, 2);
    QCOMPARE(seen->summary->failures, 2);
    QList<LogEntry> entries = seen->entries;
    std::sort(entries.begin(), entries.end(),
              [](const LogEntry& a, const LogEntry& b) { return a.path < b.path; });
    QCOMPARE(entries,
             QList<LogEntry>({LogEntry(LogEntry::UnnamedEntry, tmp.path() + "/Caf\\xE9.mp3"),
                              LogEntry(LogEntry::UnnamedEntry, tmp.path() + "/Gr\\xFC\\xDFe")}));
    QCOMPARE(LogFormat::plain(entries.first()),
             "Name is not valid UTF-8 -> skipped :: " + tmp.path() + "/Caf\\xE9.mp3");
    QCOMPARE(LogFormat::text(entries.first()).severity, LogFormat::Severity::Error);
}

void TestIntake::noMediaFiles() {
    QTemporaryDir tmp;
    QVERIFY(writeText(tmp.filePath("texts/a.txt"), "x"));
    QVERIFY(writeText(tmp.filePath("texts/.b.mp3"), "x"));
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, standIn("hold"), {tmp.filePath("texts")});
    QVERIFY(seen->ended());
    QCOMPARE(seen->summary->status, QStringLiteral("No media files found..."));
    QVERIFY(seen->summary->noMediaFound);
    QVERIFY(!seen->summary->stopped);
    QCOMPARE(seen->phases,
             QList<SonvelRun::Phase>({SonvelRun::Phase::Walking, SonvelRun::Phase::Ended}));
    QVERIFY(!run.isRunning());
    QVERIFY(!run.gainJob());
}

void TestIntake::stopDuringScanThenNewDrop_data() {
    // Stop comes when the walk asks this often whether to go on (the first time before the
    // folder, the third after its first entries).
    QTest::addColumn<int>("shown");
    QTest::newRow("before the folder is walked") << 1;
    QTest::newRow("inside the walk") << 3;
}

void TestIntake::stopDuringScanThenNewDrop() {
    QTemporaryDir tmp;
    for (int i = 0; i < 3000; ++i)
        QVERIFY(writeText(tmp.filePath(QStringLiteral("big/d%1/f%2.mp3").arg(i % 10).arg(i)), "x"));
    const QString single = tmp.filePath("single.ogg");
    QVERIFY(writeText(single, "x"));

    QFETCH(int, shown);
    ToolLog log(tmp);
    SonvelRun run;
    EngineRun::Recording seen(run);
    QSignalSpy ended(&run, &SonvelRun::ended);
    run.setSettings(standIn("hold"));
    // Stop is pressed while the walk handles events between entries.
    int listedAtStop = -1;
    whileWalking(
        run, shown,
        [&] {
            listedAtStop = seen.figures.last().toDo;
            QCOMPARE(run.phase(), SonvelRun::Phase::Walking);
            run.stop();
        },
        true);
    run.start({tmp.filePath("big")});
    QVERIFY(!ended.isEmpty() || ended.wait(20000));
    QVERIFY(listedAtStop >= 0 && listedAtStop < 3000);
    if (shown > 1)
        QVERIFY(listedAtStop > 0); // inside the walk
    QCOMPARE(ended.count(), 1);
    QCOMPARE(seen.summary->status, QStringLiteral("Operation aborted..."));
    QVERIFY(seen.summary->stopped);
    QVERIFY(!seen.phases.contains(SonvelRun::Phase::Gaining));
    QVERIFY(!run.isRunning());
    QVERIFY(!run.gainJob());
    QVERIFY(log.files().isEmpty()); // no tool was started

    seen.figures.clear();
    run.setWalkHook({});
    run.start({single});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QCOMPARE(seen.figures.last().status, QStringLiteral("TrackGain in process..."));
    QCOMPARE(seen.figures.last().toDo, 1);
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(run.gainJob()->tools()->process(0)->arguments().last(), single);
    run.stop();
    QVERIFY(EngineRun::waitForEnd(run));
    QCOMPARE(ended.count(), 2);
}

void TestIntake::dropDuringTheWalkJoinsIt() {
    // A drop while the walk runs is walked after it, into the same run.
    QTemporaryDir tmp;
    for (int i = 0; i < 2000; ++i)
        QVERIFY(writeText(tmp.filePath(QStringLiteral("big/d%1/f%2.mp3").arg(i % 10).arg(i)), "x"));
    const QString late = tmp.filePath("late.ogg");
    QVERIFY(writeText(late, "x"));
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(standIn("hold"));
    bool dropped = false;
    whileWalking(run, 2, [&] {
        QCOMPARE(run.phase(), SonvelRun::Phase::Walking);
        QVERIFY(run.acceptsDrops());
        run.start({late, tmp.filePath("big/d0/f0.mp3")});
        dropped = true;
    });
    run.start({tmp.filePath("big")});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QVERIFY(dropped);
    QCOMPARE(seen.phases.count(SonvelRun::Phase::Walking), 1);
    QCOMPARE(seen.figures.last().toDo, 2001);
    run.stop();
}

void TestIntake::gainWaitsForTheWalkOfADrop() {
    // A drop during the gain is walked on the walk's thread: a pass that runs out of files
    // meanwhile does not end the gain, the dropped file joins it once walked.
    QTemporaryDir tmp;
    const QString first = tmp.filePath("first.mp3"), late = tmp.filePath("late.mp3");
    QVERIFY(writeText(first, "x"));
    QVERIFY(writeText(late, "x"));
    ToolLog log(tmp);
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(standIn("textgain"));
    QSemaphore walkOn;
    run.setWalkHook([&](Job&, const QString& item) {
        if (item == late)
            walkOn.acquire();
    });
    QSignalSpy fileEnds(&run, &SonvelRun::gainFileEnded);
    run.start({first});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    run.start({late});
    // The first file's end is the pass's last: it has nothing more to do.
    QVERIFY(!fileEnds.isEmpty() || fileEnds.wait(20000));
    QCOMPARE(run.phase(), SonvelRun::Phase::Gaining);
    QVERIFY(!seen.ended());
    walkOn.release();
    QVERIFY(seen.waitForEnd());
    QCOMPARE(log.files(), (QStringList{first, late}));
    QCOMPARE(seen.summary->processed, 2);
}

void TestIntake::sameFileAfterStopStartsNewRun() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3");
    QVERIFY(writeText(a, "x"));
    QVERIFY(writeText(b, "x"));
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(standIn("hold"));
    run.start({a, b});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QCOMPARE(seen.figures.last().toDo, 2);
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(run.gainJob()->tools()->process(0)->arguments().last(), a);
    run.stop();
    QVERIFY(seen.waitForEnd());
    QVERIFY(!run.isRunning());
    // The list was emptied by Stop; its index must not remember a and b.
    seen.figures.clear();
    run.start({b, a});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QCOMPARE(seen.figures.last().toDo, 2);
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(run.gainJob()->tools()->process(0)->arguments().last(), b);
    run.stop();
}

QTEST_GUILESS_MAIN(TestIntake)
#include "tst_engine_intake.moc"
