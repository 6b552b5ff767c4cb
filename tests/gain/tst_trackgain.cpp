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
using AudioFixtures::runTool;
using AudioFixtures::writeText;

namespace {
// The figures a finished run leaves on the panel (status 1 keeps them).
struct Panel {
    int gained, skipped, errors;
    QString status;
};

Panel panel(Sonvel& w) {
    auto& ui = SonvelTestAccess::ui(w);
    return {ui.sumFilesGained->text().toInt(), ui.sumFilesSkipped->text().toInt(),
            ui.sumErrors->text().toInt(), ui.Statustext->text()};
}

// One whole run over paths; the error log it showed, if any, lands in closer.
Panel run(Sonvel& w, const QStringList& paths) {
    AudioRun::intake(w, paths);
    if (!AudioRun::waitForRunEnd(w))
        qWarning() << "the run did not end" << SonvelTestAccess::ui(w).Statustext->text()
                   << SonvelTestAccess::core(w).currentIndex << SonvelTestAccess::core(w).fileList
                   << SonvelTestAccess::trackGainProcess(w)->state()
                   << QApplication::activeModalWidget();
    return panel(w);
}

QString logLine(const QString& text, const QString& path) {
    return text + QStringLiteral(" :: ") + path;
}

void setMode(const QString& path, QFile::Permissions mode) {
    QFile::setPermissions(path, mode);
}

const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
} // namespace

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
    void endOfPass_data();
    void endOfPass();
    // Reaches Quit(): keep last.
    void automaticExit();
};

void TestTrackGain::initTestCase() {
    AudioRun::useTemporarySettings();
    sonvelInitResources();
}

void TestTrackGain::realToolsGainThenSkip() {
    QTemporaryDir tmp;
    const QString root = tmp.filePath("music");
    const QStringList mp3s{root + "/a/one.mp3", root + "/a/Two.MP3"};
    const QString ogg = root + "/b/three.ogg", flac = root + "/b/four.flac";
    const QString m4a = root + "/c/five.m4a";
    for (const QString& f : mp3s + QStringList{ogg, flac})
        QVERIFY(makeAudio(f));
    QVERIFY(writeText(m4a, "M4A\n"));

    auto w = AudioRun::makeWindow();
    Core& core = SonvelTestAccess::core(*w);
    core.logSkippedFiles = true;
    const int processed = core.totalFilesProcessed, gained = core.totalFilesGained;
    AudioRun::DialogCloser closer;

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
    QVERIFY(runTool("metaflac", {"--show-tag=REPLAYGAIN_TRACK_GAIN", flac})
                .startsWith("REPLAYGAIN_TRACK_GAIN="));

    // Again: mp3gain, vorbisgain and aacgain say the files are done. metaflac has no such
    // text and gains the FLAC file once more.
    Panel second = run(*w, {root});
    QCOMPARE(second.skipped, 4);
    QCOMPARE(second.gained, 1);
    QCOMPARE(second.errors, 0);
    QCOMPARE(closer.logs.size(), 1);
    for (const QString& f : mp3s + QStringList{ogg, m4a})
        QVERIFY2(closer.logs.last().contains(logLine("File already gained -> skipped", f)),
                 qPrintable(closer.logs.last()));
    QVERIFY(!closer.logs.last().contains(flac));
    QCOMPARE(core.totalFilesProcessed, processed + 10);
    QCOMPARE(core.totalFilesGained, gained + 6);

    // Skipped files are counted but not logged without logSkippedFiles.
    core.logSkippedFiles = false;
    Panel third = run(*w, {root});
    QCOMPARE(third.skipped, 4);
    QCOMPARE(closer.dialogs, 1);
}

void TestTrackGain::brokenFilesAreNotValid() {
    QTemporaryDir tmp;
    const QStringList files{tmp.filePath("x.mp3"),    tmp.filePath("a <b>.mp3"),
                            tmp.filePath("bad.ogg"),  tmp.filePath("empty.ogg"),
                            tmp.filePath("bad.flac"), tmp.filePath("bad.m4a"),
                            tmp.filePath("x&y's.mp3")};
    for (const QString& f : files)
        QVERIFY(writeText(f, f.contains("empty") ? "" : "this is a text file\n"));

    auto w = AudioRun::makeWindow();
    const int gained = SonvelTestAccess::core(*w).totalFilesGained;
    AudioRun::DialogCloser closer;
    Panel result = run(*w, files);
    QCOMPARE(result.errors, files.size());
    QCOMPARE(result.gained, 0);
    QCOMPARE(SonvelTestAccess::core(*w).totalFilesGained, gained);
    QCOMPARE(closer.logs.size(), 1);
    // In order, one line each, every path shown as it is named.
    QStringList expected;
    for (const QString& f : files)
        expected << logLine("Not a valid media file", f);
    QCOMPARE(closer.logs.first().trimmed().split('\n'), expected);
    QVERIFY(!closer.logsHtml.first().contains("<b>.mp3"));
}

void TestTrackGain::unreadableAndReadOnlyFiles() {
    QTemporaryDir tmp;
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

    auto w = AudioRun::makeWindow();
    Core& core = SonvelTestAccess::core(*w);
    core.mp3GainPath = fake("nobody-mp3gain");
    core.vorbisGainPath = fake("nobody-vorbisgain");
    core.metaflacPath = fake("nobody-metaflac");
    AudioRun::DialogCloser closer;
    Panel result = run(*w, unreadable + readOnly + QStringList{locked, fine});
    setMode(dir + "/locked", all);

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

void TestTrackGain::failedToolRunsCountAsFailed() {
    QTemporaryDir tmp;
    const QString odd = tmp.filePath("odd.mp3"), crash = tmp.filePath("crash.mp3");
    const QString fine = tmp.filePath("fine.mp3"), ogg = tmp.filePath("song.ogg");
    const QString flac = tmp.filePath("song.flac");
    QVERIFY(writeText(odd, "something nobody expected\n"));
    QVERIFY(writeText(odd + ".exit", "3"));
    QVERIFY(writeText(crash, "x"));
    QVERIFY(writeText(crash + ".crash", ""));
    QVERIFY(writeText(fine, "Applying mp3 gain change of -3 to fine.mp3...\n"));
    QVERIFY(makeAudio(ogg));
    QVERIFY(makeAudio(flac));
    // Existing files that cannot be started: a text file without the run bit, a folder.
    const QString notAProgram = tmp.filePath("vorbis <gain>");
    QVERIFY(writeText(notAProgram, "not a program"));
    QVERIFY(QDir().mkpath(tmp.filePath("metaflac-folder")));

    auto w = AudioRun::makeWindow();
    Core& core = SonvelTestAccess::core(*w);
    core.mp3GainPath = fake("textgain");
    core.vorbisGainPath = notAProgram;
    core.metaflacPath = tmp.filePath("metaflac-folder");
    const int gained = core.totalFilesGained;
    AudioRun::DialogCloser closer;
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

void TestTrackGain::startRequestWhileToolRuns() {
    QTemporaryDir tmp;
    QStringList files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        files << tmp.filePath(name);
        QVERIFY(writeText(files.last(), "Applying mp3 gain change of -3 to it...\n"));
    }
    const QString runs = tmp.filePath("runs.log");
    qputenv("SONVEL_FAKE_LOG", runs.toLocal8Bit());
    qputenv("SONVEL_FAKE_DELAY", "0.3");

    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    Core& core = SonvelTestAccess::core(*w);
    const int processed = core.totalFilesProcessed, gained = core.totalFilesGained;
    AudioRun::intake(*w, files.mid(0, 2));
    QProcess* tool = SonvelTestAccess::trackGainProcess(*w);
    QVERIFY(tool->state() != QProcess::NotRunning);
    const qint64 pid = tool->processId();

    // A drop while a.mp3 is gained: status 0 and a start request come again.
    AudioRun::intake(*w, {files.at(1), files.at(2)});
    SonvelTestAccess::processFiles_TrackGain(*w);
    QCOMPARE(tool->processId(), pid);
    QCOMPARE(core.fileList, files);
    QCOMPARE(core.currentIndex, 1);
    // The panel shows the running file again after status 0 blanked it.
    QCOMPARE(SonvelTestAccess::ui(*w).Filename->text(), QStringLiteral("a"));
    QCOMPARE(SonvelTestAccess::ui(*w).sumFilesUnprocessed->intValue(), 3);

    QVERIFY(AudioRun::waitForRunEnd(*w));
    qunsetenv("SONVEL_FAKE_LOG");
    qunsetenv("SONVEL_FAKE_DELAY");
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count('\n'), 3);
    QCOMPARE(panel(*w).gained, 3);
    QCOMPARE(core.totalFilesProcessed, processed + 3);
    QCOMPARE(core.totalFilesGained, gained + 3);
}

void TestTrackGain::stopDuringPassThenNewRun() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3");
    QVERIFY(makeAudio(a));
    QVERIFY(makeAudio(b));
    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("hold"));
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, {a, b});
    QVERIFY(SonvelTestAccess::stopAction(*w)->isEnabled());

    SonvelTestAccess::cancelOperation(*w);
    Core& core = SonvelTestAccess::core(*w);
    QCOMPARE(panel(*w).status, QStringLiteral("Operation aborted..."));
    QCOMPARE(panel(*w).errors, 0);
    QVERIFY(core.fileList.isEmpty());
    QVERIFY(SonvelTestAccess::errorLog(*w).isEmpty());
    QVERIFY(SonvelTestAccess::trackGainProcess(*w)->state() == QProcess::NotRunning);
    QCOMPARE(closer.dialogs, 0);

    core.mp3GainPath = "/usr/bin/mp3gain";
    Panel next = run(*w, {b});
    QCOMPARE(next.gained, 1);
    QCOMPARE(next.status, QStringLiteral("TrackGain finished!"));
}

void TestTrackGain::commandLineAndLabels() {
    QTemporaryDir tmp;
    const QString folder = QStringLiteral("An Album Folder Name Longer Than Thirty");
    const QString file = tmp.filePath(folder + "/A Song Title Longer Than Thirty Characters.mp3");
    QVERIFY(writeText(file, "x"));
    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("hold"));
    SonvelTestAccess::core(*w).targetVolume = 85;
    AudioRun::intake(*w, {file});

    QCOMPARE(SonvelTestAccess::trackGainProcess(*w)->arguments(),
             QStringList({"-d", "-4.0", "-r", "-c", file}));
    auto& ui = SonvelTestAccess::ui(*w);
    // Whole names: the labels fade what does not fit.
    QCOMPARE(ui.Foldername->text(), folder);
    QCOMPARE(ui.Filename->text(), QStringLiteral("A Song Title Longer Than Thirty Characters"));
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 1);
    QCOMPARE(ui.progressBar->value(), 0);
    QVERIFY(!ui.FileFormatIcon->pixmap().isNull());
    SonvelTestAccess::cancelOperation(*w);
}

void TestTrackGain::endOfPass_data() {
    QTest::addColumn<QString>("rename"); // which switch is on
    QTest::addColumn<bool>("id3v2");
    QTest::addColumn<bool>("gainOnly");
    QTest::addColumn<bool>("renamer");
    QTest::addColumn<bool>("figuresKept"); // status 1 keeps them, status 2 resets

    QTest::newRow("no switch") << "" << true << false << false << true;
    QTest::newRow("files") << "files" << true << false << true << false;
    QTest::newRow("folders") << "folders" << true << false << true << false;
    QTest::newRow("covers") << "covers" << true << false << true << false;
    // The tag reader needs no id3v2: the renamer takes over without it.
    QTest::newRow("files, no id3v2") << "files" << false << false << true << false;
    QTest::newRow("files, gain only") << "files" << true << true << false << false;
    QTest::newRow("gain only, no switch") << "" << true << true << false << true;
}

void TestTrackGain::endOfPass() {
    QFETCH(QString, rename);
    QFETCH(bool, id3v2);
    QFETCH(bool, gainOnly);
    QFETCH(bool, renamer);
    QFETCH(bool, figuresKept);

    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    QVERIFY(writeText(file, "Applying mp3 gain change of -3 to a.mp3...\n"));
    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    Core& core = SonvelTestAccess::core(*w);
    core.autorenameFiles = rename == "files";
    core.autorenameFolders = rename == "folders";
    core.downloadCovers = rename == "covers";
    core.id3v2Found = id3v2;
    SonvelTestAccess::gainOnly(*w) = gainOnly;
    QSignalSpy renamerDone(SonvelTestAccess::renamer(*w), &renameFiles::signal_allJobsFinished);
    // The renamer finds no tag in this stand-in file and says so in the log.
    AudioRun::DialogCloser closer;

    Panel result = run(*w, {file});
    QCOMPARE(renamerDone.count(), renamer ? 1 : 0);
    QCOMPARE(result.gained, figuresKept ? 1 : 0);
    QCOMPARE(result.status, QStringLiteral("TrackGain finished!"));
    QVERIFY(core.fileList.isEmpty());
}

void TestTrackGain::automaticExit() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    QVERIFY(writeText(file, "Applying mp3 gain change of -3 to a.mp3...\n"));

    // Not after Stop.
    auto stopped = AudioRun::makeWindow();
    AudioRun::useToolForAll(*stopped, fake("hold"));
    SonvelTestAccess::core(*stopped).autoExit = true;
    AudioRun::intake(*stopped, {file});
    SonvelTestAccess::cancelOperation(*stopped);
    QVERIFY(!SonvelTestAccess::quitPending(*stopped));

    auto w = AudioRun::makeWindow();
    AudioRun::useToolForAll(*w, fake("textgain"));
    SonvelTestAccess::core(*w).autoExit = true;
    run(*w, {file});
    QVERIFY(SonvelTestAccess::quitPending(*w));
}

QTEST_MAIN(TestTrackGain)
#include "tst_trackgain.moc"
