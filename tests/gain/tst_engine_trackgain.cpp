// The track pass through whole runs of the engine: real tools on real audio, the stand-ins
// under tests/fakes for what a real tool will not do on cue, no window.

#include "audiofixtures.h"
#include "enginerun.h"
#include "gain/toolpool.h"
#include "run/gainjob.h"
#include "run/sonvelrun.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using AudioFixtures::fake;
using AudioFixtures::makeAudio;
using AudioFixtures::runTool;
using AudioFixtures::writeText;

namespace {
// The result of setPermissions is dropped, so a mode that could not be set shows only in the
// checks after the run.
void setMode(const QString& path, QFile::Permissions mode) {
    QFile::setPermissions(path, mode);
}

// On a folder the Exe bits are the right to pass through it, so this mode also lets another user
// reach the files inside.
const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

/// The same file with a tool's fixed words in it, for textgain: mp3gain names the file as it
/// was given.
bool writeApplied(const QString& path) {
    // The words are tied to this path. A file copied or renamed afterwards would name another file
    // than the one the tool is given.
    return writeText(path, "Applying mp3 gain change of -3 to " + path.toUtf8() + "...\n");
}
} // namespace

class TestTrackGain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void realToolsGainThenSkip();
    void brokenFilesAreNotValid();
    void unreadableAndReadOnlyFiles();
    void failedToolRunsCountAsFailed();
    void dropWhileToolRunsJoinsThePass();
    void dropAsTheGainEndsIsGainedAfterIt();
    void stopDuringPassThenNewRun();
    void commandLineAndLabels();
    void parallelPassMatchesSequential();
    void stopEndsEveryRunningTool();
    void faults_data();
    void faults();
    void endOfPass_data();
    void endOfPass();
    void automaticExit();
};

void TestTrackGain::realToolsGainThenSkip() {
    QTemporaryDir tmp;
    const QString root = tmp.filePath("music");
    const QStringList mp3s{root + "/a/one.mp3", root + "/a/Two.MP3"};
    const QString ogg = root + "/b/three.ogg", flac = root + "/b/four.flac";
    const QString m4a = root + "/c/five.m4a";
    for (const QString& f : mp3s + QStringList{ogg, flac})
        QVERIFY(makeAudio(f));
    QVERIFY(writeText(m4a, "M4A\n"));

    RunSettings settings = EngineRun::toolSettings();
    settings.logSkippedFiles = true;
    SonvelRun run;
    auto* first = EngineRun::runToEnd(run, settings, {root});
    QVERIFY(first->ended());
    QCOMPARE(first->summary->gained, 5);
    QCOMPARE(first->summary->skipped, 0);
    QCOMPARE(first->summary->errors, 0);
    QCOMPARE(first->summary->processed, 5);
    QCOMPARE(first->summary->status, QStringLiteral("TrackGain finished!"));
    QVERIFY(first->summary->keepFigures);
    QVERIFY(first->entries.isEmpty());
    // The bar is full, nothing is left to do.
    QCOMPARE(first->figures.last().value, 5);
    QCOMPARE(first->figures.last().maximum, 5);
    QCOMPARE(first->figures.last().toDo, 0);
    QCOMPARE(first->figures.last().gained, 5);

    // Each file carries its ReplayGain now.
    for (const QString& f : mp3s)
        QVERIFY2(runTool("mp3gain", {"-s", "c", f}).contains("Recommended \"Track\" dB change"),
                 qPrintable(f));
    QVERIFY(runTool("vorbiscomment", {"-l", ogg}).contains("REPLAYGAIN_TRACK_GAIN="));
    QVERIFY(runTool("metaflac", {"--show-tag=REPLAYGAIN_TRACK_GAIN", flac})
                .startsWith("REPLAYGAIN_TRACK_GAIN="));

    // Again: mp3gain, vorbisgain and aacgain say the files are done. metaflac has no such
    // text: the FLAC file that carries its gain is not given to it.
    SonvelRun again;
    auto* second = EngineRun::runToEnd(again, settings, {root});
    QCOMPARE(second->summary->skipped, 5);
    QCOMPARE(second->summary->gained, 0);
    QCOMPARE(second->summary->errors, 0);
    QCOMPARE(second->summary->processed, 5);
    // Skipped files are no failure: the run ends as finished.
    QCOMPARE(second->summary->failures, 0);
    QList<LogEntry> skipped = second->entries;
    std::sort(skipped.begin(), skipped.end(),
              [](const LogEntry& a, const LogEntry& b) { return a.path < b.path; });
    QList<LogEntry> expected;
    for (const QString& f : mp3s + QStringList{ogg, m4a, flac})
        expected << LogEntry(LogEntry::AlreadyGained, f);
    std::sort(expected.begin(), expected.end(),
              [](const LogEntry& a, const LogEntry& b) { return a.path < b.path; });
    QCOMPARE(skipped, expected);

    // Skipped files are counted but not logged without logSkippedFiles.
    settings.logSkippedFiles = false;
    SonvelRun third;
    auto* quiet = EngineRun::runToEnd(third, settings, {root});
    QCOMPARE(quiet->summary->skipped, 5);
    QVERIFY(quiet->entries.isEmpty());
}

void TestTrackGain::brokenFilesAreNotValid() {
    QTemporaryDir tmp;
    const QStringList files{tmp.filePath("x.mp3"),    tmp.filePath("a <b>.mp3"),
                            tmp.filePath("bad.ogg"),  tmp.filePath("empty.ogg"),
                            tmp.filePath("bad.flac"), tmp.filePath("bad.m4a"),
                            tmp.filePath("x&y's.mp3")};
    for (const QString& f : files)
        QVERIFY(writeText(f, f.contains("empty") ? "" : "this is a text file\n"));

    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, EngineRun::toolSettings(), files);
    QCOMPARE(seen->summary->errors, files.size());
    QCOMPARE(seen->summary->gained, 0);
    QCOMPARE(seen->summary->processed, files.size());
    // In order, one entry each, every path as it is named.
    QList<LogEntry> expected;
    for (const QString& f : files)
        expected << LogEntry(LogEntry::NotValid, f);
    QCOMPARE(seen->entries, expected);
}

void TestTrackGain::unreadableAndReadOnlyFiles() {
    QString whyNot;
    QTemporaryDir tmp(othersReachableTemplate(&whyNot));
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    setMode(tmp.path(), all); // the unprivileged tool must reach the files
    const QString dir = tmp.path();
    const QStringList unreadable{dir + "/r.mp3", dir + "/r.ogg", dir + "/r.flac"};
    const QStringList readOnly{dir + "/ro.mp3", dir + "/ro.flac"};
    // vorbisgain writes through a temporary file beside the original: only a folder it may
    // not write to keeps it from tagging.
    const QString locked = dir + "/locked/w.ogg";
    const QString fine = dir + "/ok.mp3";
    for (const QString& f : unreadable + readOnly + QStringList{locked, fine})
        QVERIFY(makeAudio(f));
    for (const QString& f : unreadable)
        setMode(f, {});
    for (const QString& f : readOnly)
        setMode(f, ::readOnly);
    setMode(fine, all);
    setMode(dir + "/locked", ::readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);

    RunSettings settings = EngineRun::toolSettings();
    settings.tools.mp3gain = fake("nobody-mp3gain");
    settings.tools.vorbisgain = fake("nobody-vorbisgain");
    settings.tools.metaflac = fake("nobody-metaflac");
    SonvelRun run;
    auto* seen =
        EngineRun::runToEnd(run, settings, unreadable + readOnly + QStringList{locked, fine});
    setMode(dir + "/locked", all);

    QCOMPARE(seen->summary->errors, 6);
    QCOMPARE(seen->summary->gained, 1);
    QList<LogEntry> expected;
    for (const QString& f : unreadable)
        expected << LogEntry(LogEntry::CannotRead, f);
    // Refused before the tool runs, as the scanner refuses them, even for root.
    for (const QString& f : readOnly + QStringList{locked})
        expected << LogEntry(LogEntry::ScanCannotWrite, f, QString(), "Permission denied");
    QCOMPARE(seen->entries, expected);
}

void TestTrackGain::failedToolRunsCountAsFailed() {
    QTemporaryDir tmp;
    const QString odd = tmp.filePath("odd.mp3"), crash = tmp.filePath("crash.mp3");
    const QString fine = tmp.filePath("fine.mp3"), ogg = tmp.filePath("song.ogg");
    const QString flac = tmp.filePath("song.flac");
    QVERIFY(writeText(odd, "something nobody expected\n"));
    QVERIFY(writeText(odd + ".exit", "3"));
    QVERIFY(writeText(crash, "x"));
    QVERIFY(writeText(crash + ".crash", ""));
    QVERIFY(writeApplied(fine));
    QVERIFY(makeAudio(ogg));
    QVERIFY(makeAudio(flac));
    // Existing files that cannot be started: a text file without the run bit, a folder.
    const QString notAProgram = tmp.filePath("vorbis <gain>");
    QVERIFY(writeText(notAProgram, "not a program"));
    QVERIFY(QDir().mkpath(tmp.filePath("metaflac-folder")));

    RunSettings settings = EngineRun::toolSettings();
    settings.tools.mp3gain = fake("textgain");
    settings.tools.vorbisgain = notAProgram;
    settings.tools.metaflac = tmp.filePath("metaflac-folder");
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, {odd, ogg, crash, flac, fine});
    QCOMPARE(seen->summary->errors, 4);
    QCOMPARE(seen->summary->gained, 1);
    QCOMPARE(seen->summary->processed, 5);
    QCOMPARE(seen->summary->status, QStringLiteral("TrackGain finished!"));
    QCOMPARE(seen->entries,
             QList<LogEntry>({LogEntry(LogEntry::ToolFailed, odd, {}, {}, 3),
                              LogEntry(LogEntry::CannotStartTrack, ogg, {}, notAProgram),
                              LogEntry(LogEntry::ToolCrashed, crash),
                              LogEntry(LogEntry::CannotStartTrack, flac, {},
                                       tmp.filePath("metaflac-folder"))}));
    QCOMPARE(LogFormat::plain(seen->entries.first()),
             "The gain tool failed with exit status 3 :: " + odd);
    // The gain job has gone with its tools.
    QVERIFY(!run.gainJob());
}

void TestTrackGain::dropWhileToolRunsJoinsThePass() {
    QTemporaryDir tmp;
    QStringList files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        files << tmp.filePath(name);
        QVERIFY(writeApplied(files.last()));
    }
    const QString runs = tmp.filePath("runs.log");
    qputenv("SONVEL_FAKE_LOG", runs.toLocal8Bit());
    // Every run of the tool waits until the drop is done.
    AudioFixtures::ToolHold hold(tmp.filePath("tool.hold"));

    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake("textgain"));
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(settings);
    run.start(files.mid(0, 2));
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QVERIFY(seen.waitForToolsAtWork());
    QProcess* tool = run.gainJob()->tools()->process(0);
    QVERIFY(tool->state() != QProcess::NotRunning);
    const qint64 pid = tool->processId();

    // A drop while a.mp3 is gained: b.mp3 is in the list already, c.mp3 joins it; the tool
    // under way goes on.
    QVERIFY(run.acceptsDrops());
    run.start({files.at(1), files.at(2)});
    // The drop is walked on the walk's thread; the pass has it once the figures count it.
    QVERIFY(QTest::qWaitFor([&] { return seen.figures.last().toDo == 3; }, 20000));
    QCOMPARE(run.phase(), SonvelRun::Phase::Gaining);
    QCOMPARE(tool->processId(), pid);
    QCOMPARE(tool->arguments().last(), files.at(0));
    // The panel still shows the file under way, now with three to do.
    QCOMPARE(seen.figures.last().file, QStringLiteral("a"));
    QCOMPARE(seen.figures.last().toDo, 3);
    QCOMPARE(seen.figures.last().maximum, 3);
    QVERIFY(hold.waitForStarts(1));
    QCOMPARE(hold.started().size(), 1);

    hold.release();
    QVERIFY(seen.waitForEnd());
    qunsetenv("SONVEL_FAKE_LOG");
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count('\n'), 3);
    QCOMPARE(seen.summary->gained, 3);
    QCOMPARE(seen.summary->processed, 3);
}

void TestTrackGain::dropAsTheGainEndsIsGainedAfterIt() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a.mp3"), late = tmp.filePath("late.mp3");
    const QString link = tmp.filePath("link.mp3");
    QVERIFY(writeApplied(a));
    QVERIFY(writeApplied(late));
    QVERIFY(QFile::link(a, link));
    const QString runs = tmp.filePath("runs.log");
    qputenv("SONVEL_FAKE_LOG", runs.toLocal8Bit());
    AudioFixtures::ToolHold hold(tmp.filePath("tool.hold"));

    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake("textgain"));
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(settings);
    run.start({a});
    QVERIFY(seen.waitForToolsAtWork());
    // The job has ended on its thread before the drop comes: its end reaches the run while
    // the drop's walk handles events, and the drop's files find the job gone.
    QSemaphore jobEnded;
    connect(
        run.gainJob(), &Job::ended, run.gainJob(), [&jobEnded] { jobEnded.release(); },
        Qt::DirectConnection);
    hold.release();
    QVERIFY(jobEnded.tryAcquire(1, 30000));
    QVERIFY(run.acceptsDrops());
    run.start({late, link});
    QVERIFY(seen.waitForEnd());
    qunsetenv("SONVEL_FAKE_LOG");

    // The late file is gained by a job of its own; the link is another name of a, which the
    // first job gained, and counts as done.
    QCOMPARE(seen.summary->gained, 2);
    QCOMPARE(seen.summary->skipped, 1);
    QCOMPARE(seen.summary->processed, 3);
    QCOMPARE(seen.phases.count(SonvelRun::Phase::Gaining), 1);
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList ran = QString::fromUtf8(log.readAll()).trimmed().split('\n');
    QCOMPARE(ran.size(), 2);
    QVERIFY(ran.at(0).endsWith(a));
    QVERIFY(ran.at(1).endsWith(late));
    QCOMPARE(seen.figures.last().value, 3);
    QCOMPARE(seen.figures.last().toDo, 0);
}

void TestTrackGain::stopDuringPassThenNewRun() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3");
    QVERIFY(makeAudio(a));
    QVERIFY(makeAudio(b));
    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake("hold"));
    SonvelRun run;
    EngineRun::Recording seen(run);
    QSignalSpy ended(&run, &SonvelRun::ended);
    run.setSettings(settings);
    run.start({a, b});
    QVERIFY(run.isRunning());

    // Stopped before its tool may even have started: the job ends all the same.
    run.stop();
    QVERIFY(seen.waitForEnd());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(seen.summary->status, QStringLiteral("Operation aborted..."));
    QVERIFY(seen.summary->stopped);
    QCOMPARE(seen.summary->errors, 0);
    QCOMPARE(seen.summary->processed, 0);
    QVERIFY(seen.entries.isEmpty());
    QVERIFY(!run.gainJob());
    QCOMPARE(run.phase(), SonvelRun::Phase::Ended);
    // A second Stop changes nothing.
    run.stop();
    QCOMPARE(ended.count(), 1);

    // The same run object starts again, with the real tool and only b.
    settings.tools.mp3gain = EngineRun::toolSettings().tools.mp3gain;
    seen.summary.reset();
    run.setSettings(settings);
    run.start({b});
    QVERIFY(seen.waitForEnd());
    QCOMPARE(seen.summary->gained, 1);
    QCOMPARE(seen.summary->processed, 1);
    QCOMPARE(seen.summary->status, QStringLiteral("TrackGain finished!"));
    QCOMPARE(ended.count(), 2);
}

void TestTrackGain::commandLineAndLabels() {
    QTemporaryDir tmp;
    const QString folder = QStringLiteral("An Album Folder Name Longer Than Thirty");
    const QString file = tmp.filePath(folder + "/A Song Title Longer Than Thirty Characters.mp3");
    QVERIFY(writeText(file, "x"));
    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake("hold"));
    settings.targetVolume = 85;
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(settings);
    run.start({file});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QVERIFY(seen.waitForToolsAtWork());

    QCOMPARE(run.gainJob()->tools()->process(0)->arguments(),
             QStringList({"-d", "-4.0", "-r", "-k", "-c", "-p", file}));
    // Whole names: the labels fade what does not fit.
    const PanelFigures& shown = seen.figures.last();
    QCOMPARE(shown.status, QStringLiteral("TrackGain in process..."));
    QCOMPARE(shown.folder, folder);
    QCOMPARE(shown.file, QStringLiteral("A Song Title Longer Than Thirty Characters"));
    QCOMPARE(shown.kind, MediaKind::Kind::Mp3);
    QCOMPARE(shown.toDo, 1);
    QCOMPARE(shown.value, 0);
    QCOMPARE(shown.maximum, 1);
    run.stop();
}

void TestTrackGain::parallelPassMatchesSequential() {
    // The same tree, once with one job and once with four: same counts, tags and log entries
    // (these in the order the files end, so compared as sets).
    struct Result {
        RunSummary summary;
        QStringList log;
        QStringList tagged;
        int mostAtOnce = 0;
    };
    auto pass = [](int jobs) {
        QTemporaryDir tmp;
        const QString root = tmp.filePath("m");
        QStringList files;
        for (int i = 0; i < 4; ++i) {
            for (const char* ext : {"mp3", "ogg", "flac"})
                files << root + QStringLiteral("/d%1/t%1.").arg(i) + ext;
        }
        for (const QString& f : files)
            makeAudio(f);
        for (const char* name : {"/d0/bad.mp3", "/d1/bad.ogg", "/d2/bad.flac"})
            writeText(root + name, "not audio\n");
        RunSettings settings = EngineRun::toolSettings();
        settings.parallelJobs = jobs;
        SonvelRun run;
        Result result;
        // The tools are counted on the job's own thread, each time it reports: the job is
        // hooked when the run shows its first figures, before the job's thread starts.
        GainJob* hooked = nullptr;
        QObject::connect(&run, &SonvelRun::figuresChanged, &run, [&run, &result, &hooked] {
            GainJob* job = run.gainJob();
            if (!job || job == hooked)
                return;
            hooked = job;
            QObject::connect(
                job, &Job::progressed, job,
                [job, &result] {
                    result.mostAtOnce = qMax(result.mostAtOnce, job->tools()->busy());
                },
                Qt::DirectConnection);
        });
        auto* seen = EngineRun::runToEnd(run, settings, {root});
        if (seen->summary)
            result.summary = *seen->summary;
        for (const LogEntry& e : seen->entries)
            result.log << QString::number(e.kind) + " " + QString(e.path).replace(root, "ROOT");
        result.log.sort();
        for (const QString& f : files) {
            const QString tags = f.endsWith(".mp3") ? runTool("mp3gain", {"-s", "c", f})
                                 : f.endsWith(".ogg")
                                     ? runTool("vorbiscomment", {"-l", f})
                                     : runTool("metaflac", {"--export-tags-to=-", f});
            if (tags.contains("Track\" dB change") || tags.contains("REPLAYGAIN_TRACK_GAIN="))
                result.tagged << QString(f).replace(root, "ROOT");
        }
        return result;
    };
    const Result one = pass(1), four = pass(4);
    QCOMPARE(one.summary.gained, 12);
    QCOMPARE(one.summary.errors, 3);
    QCOMPARE(four.summary.gained, one.summary.gained);
    QCOMPARE(four.summary.errors, one.summary.errors);
    QCOMPARE(four.summary.skipped, one.summary.skipped);
    QCOMPARE(four.summary.status, one.summary.status);
    QCOMPARE(four.log, one.log);
    QCOMPARE(one.log.size(), 3);
    QCOMPARE(four.tagged, one.tagged);
    QCOMPARE(one.tagged.size(), 12);
    QCOMPARE(one.mostAtOnce, 1);
    QVERIFY(four.mostAtOnce > 1 && four.mostAtOnce <= 4);
}

void TestTrackGain::stopEndsEveryRunningTool() {
    QTemporaryDir tmp;
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << tmp.filePath(QStringLiteral("%1.mp3").arg(i));
        QVERIFY(writeText(files.last(), "x"));
    }
    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake("hold"));
    settings.parallelJobs = 4;
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(settings);
    run.start(files);
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QVERIFY(seen.waitForToolsAtWork());
    ToolPool* tools = run.gainJob()->tools();
    QCOMPARE(tools->busy(), 4);
    QCOMPARE(seen.figures.last().toDo, 6);
    // The labels show the newest file under way.
    QCOMPARE(seen.figures.last().file, QStringLiteral("3"));
    QList<qint64> processes;
    for (int slot = 0; slot < 4; ++slot)
        processes << tools->process(slot)->processId();

    run.stop();
    QVERIFY(seen.waitForEnd());
    QVERIFY(!run.gainJob());
    for (const qint64 pid : processes)
        QVERIFY(EngineRun::processGone(pid));
    QCOMPARE(seen.summary->status, QStringLiteral("Operation aborted..."));
    QCOMPARE(seen.summary->errors, 0);
    QCOMPARE(seen.summary->gained, 0);
    QCOMPARE(seen.summary->processed, 0);
    QVERIFY(seen.entries.isEmpty());
    // Whatever the killed tools still report reaches nobody. Stop waited for each to end, so
    // all they can still bring is pending now.
    QCoreApplication::processEvents();
    QVERIFY(seen.entries.isEmpty());
    QCOMPARE(seen.summary->processed, 0);
}

// Each row one fault found on a real run; "ROOT" in the entries stands for the row's folder.
void TestTrackGain::faults_data() {
    QTest::addColumn<QStringList>("audio");  // real audio files
    QTest::addColumn<QStringList>("others"); // name=content (textgain stand-in or plain)
    QTest::addColumn<bool>("standIn");       // every tool is textgain
    QTest::addColumn<bool>("album");
    QTest::addColumn<int>("gained");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QList<LogEntry>>("log");

    const QList<LogEntry> tmpInTheWay{
        LogEntry(LogEntry::TemporaryInTheWay, "ROOT/Song.mp3", "Song.TMP")};
    QTest::newRow("the user's Song.TMP")
        << QStringList{"Song.mp3", "Fine.mp3"} << QStringList{"Song.TMP=mine"} << false << false
        << 1 << 1 << tmpInTheWay;
    QTest::newRow("the user's Song.TMP, album")
        << QStringList{"Song.mp3", "Fine.mp3"} << QStringList{"Song.TMP=mine"} << false << true << 1
        << 1 << tmpInTheWay;
    QTest::newRow("names that hold the rows' texts")
        << QStringList{"Music for reading.mp3", "Changes are necessary.mp3",
                       "Can't open it for reading.ogg"}
        << QStringList{} << false << false << 3 << 0 << QList<LogEntry>{};
    QTest::newRow("names that hold the rows' texts, album")
        << QStringList{"No changes to this are necessary.mp3", "Music for reading.mp3"}
        << QStringList{} << false << true << 2 << 0 << QList<LogEntry>{};
    QTest::newRow("zero-byte file")
        << QStringList{} << QStringList{"empty.mp3="} << false << false << 0 << 1
        << QList<LogEntry>{LogEntry(LogEntry::NotValid, "ROOT/empty.mp3")};
    QTest::newRow("exit 0 without a result")
        << QStringList{} << QStringList{"odd.mp3=all is well"} << true << false << 0 << 1
        << QList<LogEntry>{LogEntry(LogEntry::NoResult, "ROOT/odd.mp3", {}, "all is well")};
    // vorbisgain cannot take Ogg FLAC: the scanner gains it, and its Vorbis album with it.
    QTest::newRow("Ogg FLAC") << QStringList{"flac.oga"} << QStringList{} << false << false << 1
                              << 0 << QList<LogEntry>{};
    QTest::newRow("Ogg FLAC beside Ogg Vorbis, album")
        << QStringList{"flac.oga", "vorbis.ogg"} << QStringList{} << false << true << 2 << 0
        << QList<LogEntry>{LogEntry(LogEntry::MixedAlbumScanned, "ROOT")};
}

void TestTrackGain::faults() {
    QFETCH(QStringList, audio);
    QFETCH(QStringList, others);
    QFETCH(bool, standIn);
    QFETCH(bool, album);
    QFETCH(int, gained);
    QFETCH(int, errors);
    QFETCH(QList<LogEntry>, log);

    QTemporaryDir tmp;
    const QString root = tmp.path();
    QStringList paths;
    for (const QString& name : audio) {
        // No file of this name is made: it selects the branch that builds the special file with
        // sox and flac.
        if (name == "flac.oga") {
            // Ogg FLAC under an .ogg name, as some rippers write it.
            const QString wav = tmp.filePath("x.wav");
            runTool("sox",
                    {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"});
            runTool("flac", {"-s", "--ogg", "-o", tmp.filePath("flac.ogg"), wav});
            // The intermediate file is removed so that only the Ogg file is left in the row's
            // folder.
            QFile::remove(wav);
            paths << tmp.filePath("flac.ogg");
            continue;
        }
        QVERIFY(makeAudio(tmp.filePath(name)));
        paths << tmp.filePath(name);
    }
    for (const QString& other : others) {
        // Only the first equals sign splits the text: "Song.TMP=mine" gives the name Song.TMP and
        // the content mine, and "empty.mp3=" gives an empty file.
        const QString name = other.section('=', 0, 0);
        QVERIFY(writeText(tmp.filePath(name), other.section('=', 1).toUtf8()));
        // A .TMP file is put into the folder but not handed to the run, which has to notice it
        // beside the audio file by itself.
        if (!name.endsWith(".TMP"))
            paths << tmp.filePath(name);
    }
    // The contents are read back from disk before the run, keyed by full path, to be compared with
    // what is there afterwards.
    QMap<QString, QByteArray> before;
    for (const QString& other : others) {
        QFile f(tmp.filePath(other.section('=', 0, 0)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        before.insert(f.fileName(), f.readAll());
    }

    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = !album;
    // With two jobs the entries could come in any order, but no row expects more than one, so the
    // lists can be compared directly.
    settings.parallelJobs = 2;
    if (standIn)
        EngineRun::useToolForAll(settings, fake("textgain"));
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, paths);
    QVERIFY(seen->ended());
    QCOMPARE(seen->summary->gained, gained);
    QCOMPARE(seen->summary->errors, errors);
    // A copy is changed here, so that the paths from this run's folder can be matched with the
    // ROOT texts in the rows.
    QList<LogEntry> entries = seen->entries;
    for (LogEntry& e : entries) {
        e.path.replace(root, "ROOT");
        e.target.replace(root, "ROOT");
    }
    QCOMPARE(entries, log);
    // Nothing of the user's is changed: the stand-in files and the user's Song.TMP.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile f(it.key());
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(it.key()));
        if (it.key().endsWith(".TMP"))
            QCOMPARE(f.readAll(), it.value());
    }
    // A temporary file must not be left behind for a file that was gained. In rows without
    // Fine.mp3 this holds trivially.
    QVERIFY(!QFile::exists(tmp.filePath("Fine.TMP")));
}

void TestTrackGain::endOfPass_data() {
    // The text selects at most one of the three switches in endOfPass(); an empty text leaves them
    // all off.
    QTest::addColumn<QString>("rename"); // which switch is on
    QTest::addColumn<bool>("gainOnly");
    QTest::addColumn<bool>("renamer");
    QTest::addColumn<bool>("figuresKept");

    QTest::newRow("no switch") << "" << false << false << true;
    QTest::newRow("files") << "files" << false << true << false;
    QTest::newRow("folders") << "folders" << false << true << false;
    QTest::newRow("covers") << "covers" << false << true << false;
    // The two expectations are not simply opposites: gainOnly keeps the renamer from running, but
    // the figures are still not kept, because that depends on the switch alone.
    QTest::newRow("files, gain only") << "files" << true << false << false;
    QTest::newRow("gain only, no switch") << "" << true << false << true;
}

void TestTrackGain::endOfPass() {
    QFETCH(QString, rename);
    QFETCH(bool, gainOnly);
    QFETCH(bool, renamer);
    QFETCH(bool, figuresKept);

    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    QVERIFY(writeApplied(file));
    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake("textgain"));
    settings.renameFiles = rename == "files";
    settings.renameFolders = rename == "folders";
    settings.downloadCovers = rename == "covers";
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(settings);
    // gainOnly belongs to this one start and not to the settings, so it overrides a rename switch
    // that stays on.
    run.start({file}, gainOnly);
    QVERIFY(seen.waitForEnd(20000));

    // The phases seen during the run show whether the renamer was entered at all, independent of
    // what it found.
    QCOMPARE(seen.phases.contains(SonvelRun::Phase::ReadingTags), renamer);
    // The renamer finds no tag in this stand-in file and says so in the log.
    QCOMPARE(!seen.entriesOf(LogEntry::NoTag).isEmpty(), renamer);
    QCOMPARE(seen.summary->gained, 1);
    QCOMPARE(seen.summary->keepFigures, figuresKept);
    // The closing status is the same with and without the renamer.
    QCOMPARE(seen.summary->status, QStringLiteral("TrackGain finished!"));
}

void TestTrackGain::automaticExit() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    QVERIFY(writeApplied(file));

    // Not after Stop.
    RunSettings settings = EngineRun::toolSettings();
    EngineRun::useToolForAll(settings, fake("hold"));
    settings.autoExit = true;
    SonvelRun stopped;
    QSignalSpy noQuit(&stopped, &SonvelRun::quitRequested);
    stopped.setSettings(settings);
    stopped.start({file});
    stopped.stop();
    QVERIFY(EngineRun::waitForEnd(stopped));
    QCOMPARE(noQuit.count(), 0);

    EngineRun::useToolForAll(settings, fake("textgain"));
    SonvelRun run;
    QSignalSpy quit(&run, &SonvelRun::quitRequested);
    QSignalSpy ended(&run, &SonvelRun::ended);
    // The end is told before the quit, so a listener has the counts first.
    connect(&run, &SonvelRun::quitRequested, this, [&ended] { QCOMPARE(ended.count(), 1); });
    EngineRun::runToEnd(run, settings, {file});
    QCOMPARE(quit.count(), 1);
}

// The guiless main gives a QCoreApplication: the event loop that QProcess signals need, without a
// display.
QTEST_GUILESS_MAIN(TestTrackGain)
#include "tst_engine_trackgain.moc"
