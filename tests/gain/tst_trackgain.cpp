/*
 * Runs whole gain passes through a Sonvel window and compares the panel, the running totals, the
 * error log and the files' tags with what each situation should give. A test makes files in a
 * temporary folder, sets switches on the window's Core through SonvelTestAccess, hands the paths
 * to AudioRun::intake() and waits for the end, mostly by way of run(). Some tests use real gain
 * tools. Others use fakes: "textgain" answers with the words in the file, and "hold" keeps running
 * until it is stopped, so a pass can be examined midway. Settings are redirected before the first
 * window, and the test that reaches Quit() comes last.
 */
#include "audiofixtures.h"
#include "audiorun.h"
#include "rename/renamefiles.h"
#include "ui/resources.h"

#include <QFile>
#include <QLCDNumber>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using AudioFixtures::fake;
using AudioFixtures::makeAudio;
using AudioFixtures::runTool;
using AudioFixtures::writeText;

namespace {
// The figures a finished run leaves on the panel (status 1 keeps them).
struct Panel {
    // These count one run, unlike the totals in Core, which add up over runs.
    int gained, skipped, errors;
    QString status;
};

// The braces fill Panel by position, and three fields are plain ints, so the order here must
// follow the struct. toInt() gives 0 for text that is no number.
Panel panel(Sonvel& w) {
    auto& ui = SonvelTestAccess::ui(w);
    return {ui.sumFilesGained->text().toInt(), ui.sumFilesSkipped->text().toInt(),
            ui.sumErrors->text().toInt(), ui.Statustext->text()};
}

// One whole run over paths; the error log it showed, if any, lands in closer.
Panel run(Sonvel& w, const QStringList& paths) {
    // QVERIFY returns without a value and cannot be used in a function that returns a Panel. A run
    // that does not end is therefore only reported with its state, and the caller's comparisons
    // judge the panel as it stands.
    AudioRun::intake(w, paths);
    if (!AudioRun::waitForRunEnd(w))
        qWarning() << "the run did not end" << SonvelTestAccess::ui(w).Statustext->text()
                   << SonvelTestAccess::core(w).currentIndex << SonvelTestAccess::core(w).fileList
                   << SonvelTestAccess::trackGainProcess(w)->state()
                   << QApplication::activeModalWidget();
    return panel(w);
}

// Builds one line as the log shows it, for example "Cannot read file :: /tmp/r.mp3".
QString logLine(const QString& text, const QString& path) {
    return text + QStringLiteral(" :: ") + path;
}

// Replaces the whole set of permissions; an empty mode takes away every one.
void setMode(const QString& path, QFile::Permissions mode) {
    QFile::setPermissions(path, mode);
}

// Includes group and others because the tools in the permission test run under different rights
// from the files' owner.
const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
} // namespace

// Qt Test runs the slots in the order declared here, after initTestCase(), so a slot's place in
// the list matters.
class TestTrackGain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void realToolsGainThenSkip();
    void brokenFilesAreNotValid();
    void unreadableAndReadOnlyFiles();
    void failedToolRunsCountAsFailed();
    void startRequestWhileToolRuns();
    void stopDuringPassThenNewRun();
    void commandLineAndLabels();
    void parallelPassMatchesSequential();
    void stopEndsEveryRunningTool();
    void faults_data();
    void faults();
    void endOfPass_data();
    void endOfPass();
    // Reaches Quit(): keep last.
    void automaticExit();
};

void TestTrackGain::initTestCase() {
    // Must come before any window is made, so that no test works on the user's own settings.
    AudioRun::useTemporarySettings();
    sonvelInitResources();
}

// Runs the same tree three times: everything is gained, then what is done is skipped and logged,
// then skipped without a log.
void TestTrackGain::realToolsGainThenSkip() {
    QTemporaryDir tmp;
    const QString root = tmp.filePath("music");
    // The upper-case extension checks that intake picks up such a file too.
    const QStringList mp3s{root + "/a/one.mp3", root + "/a/Two.MP3"};
    const QString ogg = root + "/b/three.ogg", flac = root + "/b/four.flac";
    const QString m4a = root + "/c/five.m4a";
    for (const QString& f : mp3s + QStringList{ogg, flac})
        QVERIFY(makeAudio(f));
    // This is a few bytes of text and not audio, so the test checks its count and log line but not
    // its tags.
    QVERIFY(writeText(m4a, "M4A\n"));

    auto w = AudioRun::makeWindow();
    Core& core = SonvelTestAccess::core(*w);
    // Switched on before the first run, which must still show no dialog because nothing is skipped
    // in it.
    core.logSkippedFiles = true;
    // The totals need not start at zero, so later checks compare against these values.
    const int processed = core.totalFilesProcessed, gained = core.totalFilesGained;
    AudioRun::DialogCloser closer;

    // Only the top folder is handed over; the five files lie in its subfolders.
    Panel first = run(*w, {root});
    QCOMPARE(first.gained, 5);
    QCOMPARE(first.skipped, 0);
    QCOMPARE(first.errors, 0);
    QCOMPARE(first.status, QStringLiteral("TrackGain finished!"));
    QCOMPARE(closer.dialogs, 0);
    QCOMPARE(SonvelTestAccess::ui(*w).progressBar->value(), 100);
    QCOMPARE(SonvelTestAccess::ui(*w).sumFilesUnprocessed->intValue(), 0);
    QCOMPARE(core.totalFilesProcessed, processed + 5);
    QCOMPARE(core.totalFilesGained, gained + 5);

    // Each file carries its ReplayGain now.
    for (const QString& f : mp3s)
        QVERIFY2(runTool("mp3gain", {"-s", "c", f}).contains("Recommended \"Track\" dB change"),
                 qPrintable(f));
    QVERIFY(runTool("vorbiscomment", {"-l", ogg}).contains("REPLAYGAIN_TRACK_GAIN="));
    // metaflac prints the tag as NAME=value, so output that starts with the name proves the tag is
    // there.
    QVERIFY(runTool("metaflac", {"--show-tag=REPLAYGAIN_TRACK_GAIN", flac})
                .startsWith("REPLAYGAIN_TRACK_GAIN="));

    // Again: mp3gain, vorbisgain and aacgain say the files are done. metaflac has no such
    // text and gains the FLAC file once more.
    Panel second = run(*w, {root});
    // The four are both MP3 files, the Ogg and the M4A file.
    QCOMPARE(second.skipped, 4);
    QCOMPARE(second.gained, 1);
    QCOMPARE(second.errors, 0);
    QCOMPARE(closer.logs.size(), 1);
    for (const QString& f : mp3s + QStringList{ogg, m4a})
        QVERIFY2(closer.logs.last().contains(logLine("File already gained -> skipped", f)),
                 qPrintable(closer.logs.last()));
    QVERIFY(!closer.logs.last().contains(flac));
    // Skipped files count as processed: 5 + 5 = 10. Only the FLAC file adds to the gained ones: 5
    // + 1 = 6.
    QCOMPARE(core.totalFilesProcessed, processed + 10);
    QCOMPARE(core.totalFilesGained, gained + 6);

    // Skipped files are counted but not logged without logSkippedFiles.
    core.logSkippedFiles = false;
    Panel third = run(*w, {root});
    QCOMPARE(third.skipped, 4);
    // Still the one dialog of the second run: with nothing to log, the third run showed none.
    QCOMPARE(closer.dialogs, 1);
}

void TestTrackGain::brokenFilesAreNotValid() {
    QTemporaryDir tmp;
    // The names with angle brackets, an ampersand and a quote check that paths reach the HTML log
    // escaped and still read correctly as text.
    const QStringList files{tmp.filePath("x.mp3"),    tmp.filePath("a <b>.mp3"),
                            tmp.filePath("bad.ogg"),  tmp.filePath("empty.ogg"),
                            tmp.filePath("bad.flac"), tmp.filePath("bad.m4a"),
                            tmp.filePath("x&y's.mp3")};
    // The zero-byte file and the text files must end in the same message, although a tool may word
    // the two cases differently.
    for (const QString& f : files)
        QVERIFY(writeText(f, f.contains("empty") ? "" : "this is a text file\n"));

    auto w = AudioRun::makeWindow();
    const int gained = SonvelTestAccess::core(*w).totalFilesGained;
    AudioRun::DialogCloser closer;
    Panel result = run(*w, files);
    QCOMPARE(result.errors, files.size());
    QCOMPARE(result.gained, 0);
    // A failed file must not raise the total of gained files.
    QCOMPARE(SonvelTestAccess::core(*w).totalFilesGained, gained);
    QCOMPARE(closer.logs.size(), 1);
    // In order, one line each, every path shown as it is named.
    QStringList expected;
    for (const QString& f : files)
        expected << logLine("Not a valid media file", f);
    // trimmed() drops the final line break, which would otherwise add an empty entry to the split
    // list.
    QCOMPARE(closer.logs.first().trimmed().split('\n'), expected);
    // The raw tag must not appear in the HTML, or the viewer would take part of the file name for
    // markup.
    QVERIFY(!closer.logsHtml.first().contains("<b>.mp3"));
}

// Covers files the tool may not read, files it may not write, and a folder it may not write to,
// with one ordinary file to show that the tools do work.
void TestTrackGain::unreadableAndReadOnlyFiles() {
    QTemporaryDir tmp;
    // QTemporaryDir opens its folder to the owner alone.
    setMode(tmp.path(), all); // the unprivileged tool must reach the files
    const QString dir = tmp.path();
    const QStringList unreadable{dir + "/r.mp3", dir + "/r.ogg", dir + "/r.flac"};
    const QStringList readOnly{dir + "/ro.mp3", dir + "/ro.flac"};
    // vorbisgain writes through a temporary file beside the original: only a folder it may
    // not write to keeps it from tagging.
    const QString locked = dir + "/locked/w.ogg";
    const QString fine = dir + "/ok.mp3";
    // All files are made before any permission is taken away; afterwards the locked folder might
    // refuse a new file.
    for (const QString& f : unreadable + readOnly + QStringList{locked, fine})
        QVERIFY(makeAudio(f));
    for (const QString& f : unreadable)
        setMode(f, {});
    // The qualifier picks the permission set from the top of the file, which the local list of the
    // same name hides.
    for (const QString& f : readOnly)
        setMode(f, ::readOnly);
    setMode(fine, all);
    // The execute bits stay so that w.ogg can still be reached; only creating the temporary file
    // beside it must fail.
    setMode(dir + "/locked", ::readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);

    auto w = AudioRun::makeWindow();
    Core& core = SonvelTestAccess::core(*w);
    // Permission bits do not hold back root, so the tools are replaced by ones that run without
    // such rights.
    core.mp3GainPath = fake("nobody-mp3gain");
    core.vorbisGainPath = fake("nobody-vorbisgain");
    core.metaflacPath = fake("nobody-metaflac");
    AudioRun::DialogCloser closer;
    Panel result = run(*w, unreadable + readOnly + QStringList{locked, fine});
    // Done before the first QCOMPARE, because a failed check returns at once and the temporary
    // folder could then be left undeletable.
    setMode(dir + "/locked", all);

    // Three unreadable files, two read-only ones and the one in the locked folder make six.
    QCOMPARE(result.errors, 6);
    QCOMPARE(result.gained, 1);
    QCOMPARE(closer.logs.size(), 1);
    QStringList expected;
    for (const QString& f : unreadable)
        expected << logLine("Cannot read file", f);
    for (const QString& f : readOnly + QStringList{locked})
        expected << logLine("Cannot write file", f);
    QCOMPARE(closer.logs.first().trimmed().split('\n'), expected);
}

// Mixes tools that exit badly, crash or cannot start with one success, to show that the pass goes
// on after each kind of failure.
void TestTrackGain::failedToolRunsCountAsFailed() {
    QTemporaryDir tmp;
    const QString odd = tmp.filePath("odd.mp3"), crash = tmp.filePath("crash.mp3");
    const QString fine = tmp.filePath("fine.mp3"), ogg = tmp.filePath("song.ogg");
    const QString flac = tmp.filePath("song.flac");
    QVERIFY(writeText(odd, "something nobody expected\n"));
    // The fake takes its exit status from the .exit file beside the audio name; a .crash file
    // makes it crash instead.
    QVERIFY(writeText(odd + ".exit", "3"));
    QVERIFY(writeText(crash, "x"));
    QVERIFY(writeText(crash + ".crash", ""));
    QVERIFY(writeText(fine, "Applying mp3 gain change of -3 to fine.mp3...\n"));
    QVERIFY(makeAudio(ogg));
    QVERIFY(makeAudio(flac));
    // Existing files that cannot be started: a text file without the run bit, a folder.
    const QString notAProgram = tmp.filePath("vorbis <gain>");
    // The angle brackets check that a program path, too, shows up unharmed in the log.
    QVERIFY(writeText(notAProgram, "not a program"));
    QVERIFY(QDir().mkpath(tmp.filePath("metaflac-folder")));

    auto w = AudioRun::makeWindow();
    Core& core = SonvelTestAccess::core(*w);
    core.mp3GainPath = fake("textgain");
    // Both paths exist, so the failure comes from starting them and not from a missing file.
    core.vorbisGainPath = notAProgram;
    core.metaflacPath = tmp.filePath("metaflac-folder");
    const int gained = core.totalFilesGained;
    AudioRun::DialogCloser closer;
    // The two files whose tool cannot start stand between others, so the pass must move on without
    // a process having ended.
    Panel result = run(*w, {odd, ogg, crash, flac, fine});
    QCOMPARE(result.errors, 4);
    QCOMPARE(result.gained, 1);
    QCOMPARE(result.status, QStringLiteral("TrackGain finished!"));
    QCOMPARE(core.totalFilesGained, gained + 1);
    QCOMPARE(closer.logs.size(), 1);
    QCOMPARE(closer.logs.first().trimmed().split('\n'),
             QStringList({logLine("The gain tool failed with exit status 3", odd),
                          logLine("Cannot start " + notAProgram, ogg),
                          logLine("The gain tool crashed", crash),
                          logLine("Cannot start " + tmp.filePath("metaflac-folder"), flac)}));
}

// A second drop and a further start request arrive while the first file is being gained. The
// running tool must go on, and each file must be gained exactly once.
void TestTrackGain::startRequestWhileToolRuns() {
    QTemporaryDir tmp;
    QStringList files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        files << tmp.filePath(name);
        QVERIFY(writeText(files.last(), "Applying mp3 gain change of -3 to it...\n"));
    }
    const QString runs = tmp.filePath("runs.log");
    // A process inherits the environment when it starts, so both variables must be set before
    // intake. The delay keeps the first file under way while the checks below run.
    qputenv("SONVEL_FAKE_LOG", runs.toLocal8Bit());
    qputenv("SONVEL_FAKE_DELAY", "0.3");

    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    Core& core = SonvelTestAccess::core(*w);
    const int processed = core.totalFilesProcessed, gained = core.totalFilesGained;
    AudioRun::intake(*w, files.mid(0, 2));
    QProcess* tool = SonvelTestAccess::trackGainProcess(*w);
    QVERIFY(tool->state() != QProcess::NotRunning);
    // An unchanged process id later proves that the tool was not started anew.
    const qint64 pid = tool->processId();

    // A drop while a.mp3 is gained: status 0 and a start request come again.
    AudioRun::intake(*w, {files.at(1), files.at(2)});
    SonvelTestAccess::processFiles_TrackGain(*w);
    QCOMPARE(tool->processId(), pid);
    // b.mp3 was dropped twice but is listed once: a, b plus b, c gives a, b, c.
    QCOMPARE(core.fileList, files);
    // The index already points past the running file, to the next one to start.
    QCOMPARE(core.currentIndex, 1);
    // The panel shows the running file again after status 0 blanked it.
    QCOMPARE(SonvelTestAccess::ui(*w).Filename->text(), QStringLiteral("a"));
    // The file under way still counts as unprocessed, so all three are shown.
    QCOMPARE(SonvelTestAccess::ui(*w).sumFilesUnprocessed->intValue(), 3);

    QVERIFY(AudioRun::waitForRunEnd(*w));
    // Unset again so that the tests after this one run without the delay.
    qunsetenv("SONVEL_FAKE_LOG");
    qunsetenv("SONVEL_FAKE_DELAY");
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The fake writes one line per start; a fourth would mean that a file was handled twice.
    QCOMPARE(log.readAll().count('\n'), 3);
    QCOMPARE(panel(*w).gained, 3);
    QCOMPARE(core.totalFilesProcessed, processed + 3);
    QCOMPARE(core.totalFilesGained, gained + 3);
}

// Stopping must end the tool without counting or logging its forced end as an error, and the same
// window must then manage a new run.
void TestTrackGain::stopDuringPassThenNewRun() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3");
    QVERIFY(makeAudio(a));
    QVERIFY(makeAudio(b));
    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("hold"));
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, {a, b});
    // Checked while the tool holds; Stop must be available during a pass.
    QVERIFY(SonvelTestAccess::stopAction(*w)->isEnabled());

    SonvelTestAccess::cancelOperation(*w);
    Core& core = SonvelTestAccess::core(*w);
    QCOMPARE(panel(*w).status, QStringLiteral("Operation aborted..."));
    QCOMPARE(panel(*w).errors, 0);
    // The waiting b.mp3 is dropped from the list along with the running file.
    QVERIFY(core.fileList.isEmpty());
    QVERIFY(SonvelTestAccess::errorLog(*w).isEmpty());
    QVERIFY(SonvelTestAccess::trackGainProcess(*w)->state() == QProcess::NotRunning);
    QCOMPARE(closer.dialogs, 0);

    // useToolForAll() had put the holding fake here, and with it the next run would not end.
    core.mp3GainPath = "/usr/bin/mp3gain";
    Panel next = run(*w, {b});
    QCOMPARE(next.gained, 1);
    QCOMPARE(next.status, QStringLiteral("TrackGain finished!"));
}

// The fake holds the file under way, so the arguments and labels can be read without racing the
// end of the pass.
void TestTrackGain::commandLineAndLabels() {
    QTemporaryDir tmp;
    const QString folder = QStringLiteral("An Album Folder Name Longer Than Thirty");
    const QString file = tmp.filePath(folder + "/A Song Title Longer Than Thirty Characters.mp3");
    QVERIFY(writeText(file, "x"));
    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("hold"));
    // Set before intake, because the command line is built when the tool starts. Here 85 becomes
    // an offset of -4.0.
    SonvelTestAccess::core(*w).targetVolume = 85;
    AudioRun::intake(*w, {file});

    QCOMPARE(SonvelTestAccess::trackGainProcess(*w)->arguments(),
             QStringList({"-d", "-4.0", "-r", "-c", file}));
    auto& ui = SonvelTestAccess::ui(*w);
    // Whole names: the labels fade what does not fit.
    QCOMPARE(ui.Foldername->text(), folder);
    // The label leaves out the extension.
    QCOMPARE(ui.Filename->text(), QStringLiteral("A Song Title Longer Than Thirty Characters"));
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 1);
    // Progress counts finished files, and none is finished yet.
    QCOMPARE(ui.progressBar->value(), 0);
    QVERIFY(!ui.FileFormatIcon->pixmap().isNull());
    SonvelTestAccess::cancelOperation(*w);
}

void TestTrackGain::parallelPassMatchesSequential() {
    // The same tree, once with one job and once with four: same counts, tags and log lines
    // (these in the order the files end, so compared as sets).
    struct Result {
        Panel panel;
        QStringList log;
        QStringList tagged;
    };
    // The lambda returns a Result, so QVERIFY cannot be used in it. A file that could not be made
    // shows up later as a wrong count.
    auto pass = [](int jobs) {
        QTemporaryDir tmp;
        const QString root = tmp.filePath("m");
        QStringList files;
        for (int i = 0; i < 4; ++i) {
            // arg() replaces both markers with the same number: i = 2 with ogg gives /d2/t2.ogg.
            // Four rounds of three types make twelve files.
            for (const char* ext : {"mp3", "ogg", "flac"})
                files << root + QStringLiteral("/d%1/t%1.").arg(i) + ext;
        }
        for (const QString& f : files)
            makeAudio(f);
        // These are left out of the list of files, so only the counts and the log speak of them,
        // not the tag check.
        for (const char* name : {"/d0/bad.mp3", "/d1/bad.ogg", "/d2/bad.flac"})
            writeText(root + name, "not audio\n");
        auto w = AudioRun::makeWindow();
        SonvelTestAccess::core(*w).parallelJobs = jobs;
        AudioRun::DialogCloser closer;
        Result result{run(*w, {root}), {}, {}};
        if (!closer.logs.isEmpty())
            result.log = closer.logs.first().trimmed().split('\n');
        // Each pass has its own temporary folder; without a common name in its place no line of
        // the two passes would match.
        result.log.replaceInStrings(root, "ROOT");
        result.log.sort();
        for (const QString& f : files) {
            // Each format needs its own reader. The two texts looked for below are those of
            // mp3gain and of the Vorbis comments used in Ogg and FLAC.
            const QString tags = f.endsWith(".mp3") ? runTool("mp3gain", {"-s", "c", f})
                                 : f.endsWith(".ogg")
                                     ? runTool("vorbiscomment", {"-l", f})
                                     : runTool("metaflac", {"--export-tags-to=-", f});
            if (tags.contains("Track\" dB change") || tags.contains("REPLAYGAIN_TRACK_GAIN="))
                result.tagged << QString(f).replace(root, "ROOT");
        }
        return result;
    };
    // The passes run one after the other, each with its own window and files.
    const Result one = pass(1), four = pass(4);
    QCOMPARE(one.panel.gained, 12);
    QCOMPARE(one.panel.errors, 3);
    QCOMPARE(four.panel.gained, one.panel.gained);
    QCOMPARE(four.panel.errors, one.panel.errors);
    QCOMPARE(four.panel.skipped, one.panel.skipped);
    QCOMPARE(four.panel.status, one.panel.status);
    QCOMPARE(four.log, one.log);
    // Two empty logs would be equal as well, so the size is checked too; the same goes for the
    // tagged files below.
    QCOMPARE(one.log.size(), 3);
    QCOMPARE(four.tagged, one.tagged);
    QCOMPARE(one.tagged.size(), 12);
}

// With six files and four jobs, files 0 to 3 are under way and two wait when Stop comes.
void TestTrackGain::stopEndsEveryRunningTool() {
    QTemporaryDir tmp;
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << tmp.filePath(QStringLiteral("%1.mp3").arg(i));
        QVERIFY(writeText(files.last(), "x"));
    }
    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("hold"));
    Core& core = SonvelTestAccess::core(*w);
    core.parallelJobs = 4;
    const int processed = core.totalFilesProcessed, gained = core.totalFilesGained;
    AudioRun::intake(*w, files);
    QCOMPARE(SonvelTestAccess::runningTools(*w), 4);
    // Waiting and running files both count as unprocessed: 2 + 4 = 6.
    QCOMPARE(SonvelTestAccess::ui(*w).sumFilesUnprocessed->intValue(), 6);
    // The labels show a file under way.
    QCOMPARE(SonvelTestAccess::ui(*w).Filename->text(), QStringLiteral("3"));

    SonvelTestAccess::cancelOperation(*w);
    // Checked directly after the call with no waiting in between, so the tools must have ended by
    // the time cancelOperation() returns.
    QCOMPARE(SonvelTestAccess::runningTools(*w), 0);
    QCOMPARE(panel(*w).status, QStringLiteral("Operation aborted..."));
    QCOMPARE(panel(*w).errors, 0);
    QCOMPARE(panel(*w).gained, 0);
    // Files cut off by Stop count neither as processed nor as gained.
    QCOMPARE(core.totalFilesProcessed, processed);
    QCOMPARE(core.totalFilesGained, gained);
    QVERIFY(SonvelTestAccess::errorLog(*w).isEmpty());
}

// Each row one fault found on a real run. "make" names the files to make: real audio, except
// "empty" (zero bytes) and "text:..." (the stand-in's words); "ROOT" in the names and lines
// stands for the row's folder.
void TestTrackGain::faults_data() {
    QTest::addColumn<QStringList>("audio");  // real audio files
    QTest::addColumn<QStringList>("others"); // name=content (textgain stand-in or plain)
    QTest::addColumn<bool>("standIn");       // every tool is textgain
    QTest::addColumn<bool>("album");
    QTest::addColumn<int>("gained");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QStringList>("log");

    // The log says skipped, but the panel counts the file as an error. Fine.mp3, with no such file
    // in its way, is still gained.
    QTest::newRow("the user's Song.TMP")
        << QStringList{"Song.mp3", "Fine.mp3"} << QStringList{"Song.TMP=mine"} << false << false
        << 1 << 1
        << QStringList{"Song.TMP is in the way of the gain tool's temporary copy -> skipped :: "
                       "ROOT/Song.mp3"};
    // The same expectations hold when the files go through an album pass.
    QTest::newRow("the user's Song.TMP, album")
        << QStringList{"Song.mp3", "Fine.mp3"} << QStringList{"Song.TMP=mine"} << false << true << 1
        << 1
        << QStringList{"Song.TMP is in the way of the gain tool's temporary copy -> skipped :: "
                       "ROOT/Song.mp3"};
    // The names contain words that would mean a read error or a skip in a tool's output; no file
    // may be judged by them.
    QTest::newRow("names that hold the rows' texts")
        << QStringList{"Music for reading.mp3", "Changes are necessary.mp3",
                       "Can't open it for reading.ogg"}
        << QStringList{} << false << false << 3 << 0 << QStringList{};
    QTest::newRow("names that hold the rows' texts, album")
        << QStringList{"No changes to this are necessary.mp3", "Music for reading.mp3"}
        << QStringList{} << false << true << 2 << 0 << QStringList{};
    // Nothing follows the equals sign, so the file is made with no content.
    QTest::newRow("zero-byte file")
        << QStringList{} << QStringList{"empty.mp3="} << false << false << 0 << 1
        << QStringList{"Not a valid media file :: ROOT/empty.mp3"};
    // Exit status 0 is not enough for a run to count a file as gained. The log adds the tool's own
    // words after the path.
    QTest::newRow("exit 0 without a result")
        << QStringList{} << QStringList{"odd.mp3=all is well"} << true << false << 0 << 1
        << QStringList{"The gain tool reported no result :: ROOT/odd.mp3 :: all is well"};
    // The name is only a mark for faults(), which makes flac.ogg from it; that is why the log line
    // has the other extension.
    QTest::newRow("Ogg FLAC") << QStringList{"flac.oga"} << QStringList{} << false << false << 0
                              << 1 << QStringList{"Not a valid media file :: ROOT/flac.ogg"};
}

// Makes the files a row asks for, runs one pass over them and checks the counts, the log and that
// the user's .TMP file is untouched.
void TestTrackGain::faults() {
    QFETCH(QStringList, audio);
    QFETCH(QStringList, others);
    QFETCH(bool, standIn);
    QFETCH(bool, album);
    QFETCH(int, gained);
    QFETCH(int, errors);
    QFETCH(QStringList, log);

    QTemporaryDir tmp;
    const QString root = tmp.path();
    QStringList paths;
    for (const QString& name : audio) {
        if (name == "flac.oga") {
            // Ogg FLAC under an .ogg name, as some rippers write it.
            const QString wav = tmp.filePath("x.wav");
            // A one-second tone is made as WAV first, because flac encodes from that file.
            runTool("sox",
                    {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"});
            runTool("flac", {"-s", "--ogg", "-o", tmp.filePath("flac.ogg"), wav});
            // The WAV file was only a step on the way and should not lie in the folder during the
            // run.
            QFile::remove(wav);
            paths << tmp.filePath("flac.ogg");
            continue;
        }
        QVERIFY(makeAudio(tmp.filePath(name)));
        paths << tmp.filePath(name);
    }
    for (const QString& other : others) {
        const QString name = other.section('=', 0, 0);
        // The content is all that follows the first equals sign, so it may itself contain more of
        // them.
        QVERIFY(writeText(tmp.filePath(name), other.section('=', 1).toUtf8()));
        // A .TMP file only has to lie in the folder; it is not handed to the run.
        if (!name.endsWith(".TMP"))
            paths << tmp.filePath(name);
    }
    // Holds the contents before the run, keyed by full path, for the comparison at the end.
    QMap<QString, QByteArray> before;
    for (const QString& other : others) {
        QFile f(tmp.filePath(other.section('=', 0, 0)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        before.insert(f.fileName(), f.readAll());
    }

    auto w = AudioRun::makeWindow();
    SonvelTestAccess::core(*w).trackGainMode = !album;
    SonvelTestAccess::core(*w).parallelJobs = 2;
    if (standIn)
        AudioRun::useToolForAll(*w, fake("textgain"));
    AudioRun::DialogCloser closer;
    const Panel result = run(*w, paths);
    QCOMPARE(result.gained, gained);
    QCOMPARE(result.errors, errors);
    QStringList lines;
    // Without a dialog the list stays empty, which is what the rows with no expected log compare
    // against.
    if (!closer.logs.isEmpty())
        lines = closer.logs.first().trimmed().split('\n');
    lines.replaceInStrings(root, "ROOT");
    QCOMPARE(lines, log);
    // Nothing of the user's is changed: the stand-in files and the user's Song.TMP.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile f(it.key());
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(it.key()));
        // Each of these files must still exist, but only a .TMP file is compared byte for byte.
        if (it.key().endsWith(".TMP"))
            QCOMPARE(f.readAll(), it.value());
    }
    // The tool's own temporary copy must be gone after a successful gain. Rows without Fine.mp3
    // pass this trivially.
    QVERIFY(!QFile::exists(tmp.filePath("Fine.TMP")));
}

void TestTrackGain::endOfPass_data() {
    // Holds the name of one switch; an empty string matches none and leaves all three off.
    QTest::addColumn<QString>("rename"); // which switch is on
    QTest::addColumn<bool>("gainOnly");
    QTest::addColumn<bool>("renamer");
    QTest::addColumn<bool>("figuresKept"); // status 1 keeps them, status 2 resets

    QTest::newRow("no switch") << "" << false << false << true;
    QTest::newRow("files") << "files" << false << true << false;
    QTest::newRow("folders") << "folders" << false << true << false;
    QTest::newRow("covers") << "covers" << false << true << false;
    // Gain only keeps the renamer from running, yet the figures are still reset: they depend on
    // the switch, not on whether the renamer ran.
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
    QVERIFY(writeText(file, "Applying mp3 gain change of -3 to a.mp3...\n"));
    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    Core& core = SonvelTestAccess::core(*w);
    // Each comparison sets one switch, so at most one is on in a row.
    core.autorenameFiles = rename == "files";
    core.autorenameFolders = rename == "folders";
    core.downloadCovers = rename == "covers";
    SonvelTestAccess::gainOnly(*w) = gainOnly;
    // Connected before the run, or a signal sent during it would be missed.
    QSignalSpy renamerDone(SonvelTestAccess::renamer(*w), &renameFiles::signal_allJobsFinished);
    // The renamer finds no tag in this stand-in file and says so in the log.
    AudioRun::DialogCloser closer;

    Panel result = run(*w, {file});
    QCOMPARE(renamerDone.count(), renamer ? 1 : 0);
    // One file is gained in each row; a 0 here means that the panel was reset afterwards.
    QCOMPARE(result.gained, figuresKept ? 1 : 0);
    QCOMPARE(result.status, QStringLiteral("TrackGain finished!"));
    QVERIFY(core.fileList.isEmpty());
}

// A finished pass with autoExit set must ask the program to quit, while a stopped one must not.
void TestTrackGain::automaticExit() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    QVERIFY(writeText(file, "Applying mp3 gain change of -3 to a.mp3...\n"));

    // Not after Stop.
    auto stopped = AudioRun::makeWindow();
    // The holding fake makes sure that Stop meets a running pass and not one that has already
    // finished.
    AudioRun::useToolForAll(*stopped, fake("hold"));
    SonvelTestAccess::core(*stopped).autoExit = true;
    AudioRun::intake(*stopped, {file});
    SonvelTestAccess::cancelOperation(*stopped);
    QVERIFY(!SonvelTestAccess::quitPending(*stopped));

    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    SonvelTestAccess::core(*w).autoExit = true;
    // The returned panel is not needed; only the pending quit matters here.
    run(*w, {file});
    QVERIFY(SonvelTestAccess::quitPending(*w));
}

// Windows, processes and signals need a full application object, which this macro creates.
QTEST_MAIN(TestTrackGain)
#include "tst_trackgain.moc"
