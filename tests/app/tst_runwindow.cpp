// The main window over a real run: it shows what the run reports (the panel's figures, the
// end, the error log), takes drops and the directory dialog's folder, and quits when the run
// asks it to.

#include "audiofixtures.h"
#include "audiorun.h"
#include "enginerun.h"
#include "gain/toolfiles.h"
#include "gain/toolpool.h"
#include "run/gainjob.h"
#include "testsupport.h"
#include "ui/resources.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLCDNumber>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using AudioFixtures::fake;
using AudioFixtures::writeText;
using A = SonvelTestAccess;

namespace {
// A short Opus file: no gain tool takes the kind, the scanner does.
bool makeOpus(const QString& path) {
    const QString wav = path + ".wav";
    AudioFixtures::runTool(
        "sox", {"-n", "-r", "48000", "-b", "16", "-c", "1", wav, "synth", "1", "sine", "440"});
    AudioFixtures::runTool("opusenc", {"--quiet", wav, path});
    const bool made = QFile::exists(path);
    QFile::remove(wav);
    return made;
}

// Gives the four gain tools' settings the same program, so a test that passes a fake gets that
// fake whichever format its files have.
QVariantHash allTools(const QString& program) {
    return {
        {"MP3Gain", program}, {"VorbisGain", program}, {"FlacGain", program}, {"aacgain", program}};
}
} // namespace

class TestRunWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void showsWhatTheRunReports();
    void showsTheFileUnderWayAndStop();
    void dragAndDrop();
    void directoryDialog();
    void albumBarMovesForFlacAndOgg_data();
    void albumBarMovesForFlacAndOgg();
    void automaticExit();
    void noticesHoldNoUnattendedRun_data();
    void noticesHoldNoUnattendedRun();
    void stoppedBeforeTheScanner();
};

// Qt Test calls this once before the tests, so the settings location and the resources are in
// place before a window is built.
void TestRunWindow::initTestCase() {
    AudioRun::useTemporarySettings();
    sonvelInitResources();
}

void TestRunWindow::showsWhatTheRunReports() {
    QTemporaryDir tmp;
    const QString good = tmp.filePath("good.mp3"), bad = tmp.filePath("bad <b>.mp3");
    QVERIFY(AudioFixtures::makeAudio(good));
    QVERIFY(writeText(bad, "not audio at all\n"));
    QVERIFY(writeText(tmp.filePath("m.m4a"), "M4A\n"));
    QVERIFY(AudioFixtures::makeAudio(tmp.filePath("gained.ogg")));
    // Gained before: vorbisgain says so, and the run counts it as skipped.
    int code = 1;
    AudioFixtures::runTool("vorbisgain", {"-q", tmp.filePath("gained.ogg")}, &code);
    QCOMPARE(code, 0);

    auto w = AudioRun::makeWindow({{"isLogSkippedFiles", true}});
    EngineRun::Recording seen(w->currentRun());
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, {tmp.path()});
    QVERIFY(A::stopAction(*w)->isEnabled());
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QVERIFY(seen.ended());

    auto& ui = A::ui(*w);
    QCOMPARE(ui.Statustext->text(), seen.summary->status);
    QCOMPARE(ui.sumFilesGained->text().toInt(), seen.summary->gained);
    QCOMPARE(ui.sumFilesSkipped->text().toInt(), seen.summary->skipped);
    QCOMPARE(ui.sumErrors->text().toInt(), seen.summary->errors);
    QCOMPARE(seen.summary->gained, 2);
    QCOMPARE(seen.summary->skipped, 1);
    QCOMPARE(seen.summary->errors, 1);
    QCOMPARE(ui.progressBar->value(), 100);
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 0);
    // The error log opens once at the end with each entry's text, in the run's order.
    QCOMPARE(closer.dialogs, 1);
    QStringList expected;
    for (const LogEntry& entry : seen.entries)
        expected << LogFormat::plain(entry);
    // Then what the run did.
    expected << ""
             << "Gained: 2, skipped: 1, failed: 1. \"Undo last run\" in the menu takes it back.";
    QCOMPARE(closer.logs.first().trimmed().split('\n'), expected);
    QCOMPARE(expected.size(), 4);
    QVERIFY(!closer.logsHtml.first().contains("<b>.mp3"));
}

void TestRunWindow::showsTheFileUnderWayAndStop() {
    QTemporaryDir tmp;
    const QString folder = QStringLiteral("An Album Folder Name Longer Than Thirty");
    const QString file = tmp.filePath(folder + "/A Song Title Longer Than Thirty Characters.mp3");
    const QString second = tmp.filePath(folder + "/second.mp3");
    QVERIFY(AudioFixtures::makeAudio(file));
    QVERIFY(AudioFixtures::makeAudio(second));
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray fileBefore = contents(file), secondBefore = contents(second);
    // Each run of the stand-in waits until it is released, then runs the real mp3gain.
    AudioFixtures::ToolHold hold(tmp.filePath("tool.hold"), "/usr/bin/mp3gain");
    auto w = AudioRun::makeWindow(allTools(fake("held")));
    EngineRun::Recording seen(w->currentRun());
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, {tmp.filePath(folder)});
    // The first file's tool is under way and stays so until it is released.
    QVERIFY(hold.waitForStarts(1));
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(w->currentRun().gainJob()->tools()->busy(), 1);
    // The walk's order decides which of the two goes first.
    const bool secondFirst = hold.started().first().endsWith(second);
    const QString held = secondFirst ? second : file;
    const QString waiting = secondFirst ? file : second;
    const QByteArray waitingBefore = secondFirst ? fileBefore : secondBefore;
    A::paintFiguresNow(*w);
    auto& ui = A::ui(*w);
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 2);
    QCOMPARE(ui.Statustext->text(), QStringLiteral("TrackGain in process..."));
    QCOMPARE(ui.Foldername->text(), folder);
    QVERIFY(ui.Filename->text() == QStringLiteral("A Song Title Longer Than Thirty Characters") ||
            ui.Filename->text() == QStringLiteral("second"));
    QCOMPARE(ui.progressBar->value(), 0);
    QVERIFY(!ui.FileFormatIcon->pixmap().isNull());
    QVERIFY(A::stopAction(*w)->isEnabled());

    // Stop returns while the tool is held: the window's thread goes on, the run is still
    // under way, and a second Stop changes nothing.
    A::stopAction(*w)->trigger();
    QVERIFY(w->currentRun().isRunning());
    QTimer turning;
    QSignalSpy turns(&turning, &QTimer::timeout);
    turning.start(10);
    QVERIFY(turns.wait());
    QVERIFY(turns.wait());
    A::stopAction(*w)->trigger();
    QVERIFY(w->currentRun().isRunning());
    QVERIFY(!seen.ended());
    QCOMPARE(hold.started().size(), 1);

    // Released, the tool finishes its file, and only then does the run end.
    hold.release();
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QVERIFY(seen.summary->stopped);
    QCOMPARE(seen.summary->processed, 0);
    QVERIFY(!ToolFiles::mp3gainUndoOf(held).isEmpty());
    QCOMPARE(QDir(tmp.filePath(folder)).entryList(QDir::Files),
             QStringList({"A Song Title Longer Than Thirty Characters.mp3", "second.mp3"}));
    // The other file's tool never started.
    QVERIFY(contents(waiting) == waitingBefore);
    QCOMPARE(ui.Statustext->text(), QStringLiteral("Operation aborted..."));
    QCOMPARE(ui.sumErrors->text(), QStringLiteral("0"));
    QVERIFY(!A::stopAction(*w)->isEnabled());
    QVERIFY(A::errorLog(*w).isEmpty());
    QCOMPARE(closer.dialogs, 0);
}

void TestRunWindow::dragAndDrop() {
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath("a.mp3");
    QVERIFY(writeText(mp3, "x"));
    auto w = AudioRun::makeWindow(allTools(fake("hold")));

    EngineRun::Recording seen(w->currentRun());
    QMimeData uris;
    uris.setUrls({QUrl::fromLocalFile(mp3)});
    QMimeData text;
    text.setText(QStringLiteral("a.mp3"));
    // A file manager proposes a move (the same disk, or Shift held); the window answers
    // with a copy where the source offers one, else a link, and never with a move: a source
    // told "moved" may delete what it believes is now here.
    auto enter = [&](QMimeData* data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        QDragEnterEvent event(QPoint(5, 5), offered, data, Qt::LeftButton, Qt::NoModifier);
        event.setDropAction(Qt::MoveAction);
        event.ignore();
        QApplication::sendEvent(w.get(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    QCOMPARE(enter(&uris), Qt::CopyAction);
    QCOMPARE(enter(&uris, Qt::MoveAction | Qt::LinkAction), Qt::LinkAction);
    QCOMPARE(enter(&uris, Qt::MoveAction), Qt::IgnoreAction);
    QCOMPARE(enter(&text), Qt::IgnoreAction);
    QDragMoveEvent over(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, &uris, Qt::LeftButton,
                        Qt::NoModifier);
    over.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(w.get(), &over);
    QVERIFY(over.isAccepted());
    QCOMPARE(over.dropAction(), Qt::CopyAction);

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &uris, Qt::LeftButton,
                    Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(w.get(), &drop);
    QVERIFY(EngineRun::waitForPhase(w->currentRun(), SonvelRun::Phase::Gaining));
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(w->currentRun().gainJob()->tools()->process(0)->arguments().last(), mp3);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    // A drop while the pass runs is taken too.
    QCOMPARE(enter(&uris), Qt::CopyAction);
    A::stopAction(*w)->trigger();
    QVERIFY(AudioRun::waitForRunEnd(*w));

    // While the renamer reads the tags, files must not change under it: no drop is taken.
    auto renaming = AudioRun::makeWindow({{"isReplayGain", false}, {"isAutorenameFiles", true}});
    AudioRun::DialogCloser closer;
    bool sawTags = false, takenDuringTags = true;
    connect(&renaming->currentRun(), &SonvelRun::phaseChanged, this, [&](SonvelRun::Phase phase) {
        if (phase != SonvelRun::Phase::ReadingTags)
            return;
        sawTags = true;
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(renaming.get(), &event);
        takenDuringTags = event.isAccepted();
    });
    AudioRun::intake(*renaming, {mp3});
    QVERIFY(AudioRun::waitForRunEnd(*renaming));
    QVERIFY(sawTags);
    QVERIFY(!takenDuringTags);
}

void TestRunWindow::directoryDialog() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("chosen/a.mp3");
    QVERIFY(writeText(a, "x"));

    // Answers the directory dialog as it opens: picks folder, or cancels when folder is empty.
    QString title;
    auto answer = [&title](const QString& folder) {
        return std::make_unique<AudioRun::DialogWatch>([&title, folder](QDialog& shown) {
            auto* dialog = qobject_cast<QFileDialog*>(&shown);
            if (!dialog)
                return;
            title = dialog->windowTitle();
            if (folder.isEmpty()) {
                dialog->reject();
                return;
            }
            // The dialog starts in the home folder's "Desktop", which need not exist; type
            // the chosen folder as a user would.
            dialog->setDirectory(folder);
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(folder);
            static_cast<QDialog*>(dialog)->accept();
        });
    };

    // The settings ask for the dialog at start; the window is made as the program makes it.
    auto settings = allTools(fake("hold"));
    settings.insert("ShowBrowser", true);
    AudioRun::makeWindow(settings).reset(); // writes the settings file
    writeProgramSettings({{"ShowBrowser", true}});
    auto picks = answer(tmp.filePath("chosen"));
    auto w = std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
    QCOMPARE(picks->dialogs, 1);
    QCOMPARE(title, QStringLiteral("Please choose a directory"));
    QVERIFY(EngineRun::waitForPhase(w->currentRun(), SonvelRun::Phase::Gaining));
    // Goes with the run.
    auto* seen = new EngineRun::Recording(w->currentRun());
    QVERIFY(seen->waitForToolsAtWork());
    QCOMPARE(w->currentRun().gainJob()->tools()->process(0)->arguments().last(), a);
    A::stopAction(*w)->trigger();
    w.reset();

    writeProgramSettings({{"ShowBrowser", true}});
    title.clear();
    auto cancels = answer(QString());
    auto cancelled = std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
    QCOMPARE(cancels->dialogs, 1);
    QCOMPARE(title, QStringLiteral("Please choose a directory"));
    QCOMPARE(cancelled->currentRun().phase(), SonvelRun::Phase::Idle);
    QVERIFY(!A::stopAction(*cancelled)->isEnabled());
}

void TestRunWindow::albumBarMovesForFlacAndOgg_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("analysed");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<int>("barValue");
    // metaflac says nothing while it works; vorbisgain ends each file's analysis with a line.
    QTest::newRow("FLAC: the bar turns") << "flac" << true << 0 << 0 << 0;
    QTest::newRow("Ogg: the bar moves by the files analysed") << "ogg" << false << 1 << 100 << 25;
}

void TestRunWindow::albumBarMovesForFlacAndOgg() {
    QFETCH(QString, extension);
    QFETCH(bool, busy);
    QFETCH(int, analysed);
    QFETCH(int, barMaximum);
    QFETCH(int, barValue);
    QTemporaryDir tmp;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << tmp.filePath(QStringLiteral("album/%1.%2").arg(i).arg(extension));
        QVERIFY(AudioFixtures::makeAudio(files.last()));
    }
    // The album's tool waits at a gate before the real one runs; for Ogg it first prints
    // vorbisgain's line for each file analysed so far.
    const QString real = extension == "flac" ? "/usr/bin/metaflac" : "/usr/bin/vorbisgain";
    QByteArray said;
    for (int i = 0; i < analysed; ++i)
        said += "100% - " + files.at(i).toUtf8() + "\n";
    AudioFixtures::ToolHold hold(tmp.filePath("hold"), real, said);

    auto w = AudioRun::makeWindow(
        {{"TrackGain", false}, {"FlacGain", fake("held")}, {"VorbisGain", fake("held")}});
    EngineRun::Recording seen(w->currentRun());
    AudioRun::intake(*w, {tmp.filePath("album")});
    QVERIFY(hold.waitForStarts());
    // The figures say so while the tool works and nothing is counted yet.
    QVERIFY(QTest::qWaitFor(
        [&] { return !seen.figures.isEmpty() && seen.figures.last().value == analysed; }, 30000));
    const PanelFigures held = seen.figures.last();
    QCOMPARE(held.status, QStringLiteral("AlbumGain in process..."));
    QCOMPARE(held.busy, busy);
    QCOMPARE(held.gained, 0);
    QCOMPARE(held.toDo, 4);
    QCOMPARE(held.maximum, 4);
    QVERIFY(files.contains(tmp.filePath("album/" + held.file + "." + extension)));
    // And the panel shows them.
    auto& ui = A::ui(*w);
    A::paintFiguresNow(*w);
    QCOMPARE(ui.progressBar->maximum(), barMaximum);
    if (barMaximum > 0)
        QCOMPARE(ui.progressBar->value(), barValue);
    QCOMPARE(ui.sumFilesGained->text(), QStringLiteral("0"));
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 4);
    QCOMPARE(ui.Statustext->text(), held.status);

    hold.release();
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QVERIFY(!seen.figures.last().busy);
    QCOMPARE(ui.sumFilesGained->text(), QStringLiteral("4"));
    QCOMPARE(ui.Statustext->text(), QStringLiteral("AlbumGain finished!"));
    QCOMPARE(ui.progressBar->maximum(), 100);
    QCOMPARE(ui.progressBar->value(), 100);
}

void TestRunWindow::automaticExit() {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    // mp3gain names the file as it was given.
    QVERIFY(writeText(file, "Applying mp3 gain change of -3 to " + file.toUtf8() + "...\n"));

    // Not after Stop.
    auto settings = allTools(fake("hold"));
    settings.insert("isAutoExit", true);
    auto stopped = AudioRun::makeWindow(settings);
    AudioRun::intake(*stopped, {file});
    A::stopAction(*stopped)->trigger();
    QVERIFY(AudioRun::waitForRunEnd(*stopped));
    QVERIFY(!A::quitPending(*stopped));

    settings = allTools(fake("textgain"));
    settings.insert("isAutoExit", true);
    auto w = AudioRun::makeWindow(settings);
    AudioRun::intake(*w, {file});
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QVERIFY(A::quitPending(*w));
}

// "Quit after finished gaining": the log's notices alone (what the scanner measured, that it
// stands in for a kind) never hold the run open; a failure does, for a person to read.
void TestRunWindow::noticesHoldNoUnattendedRun_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("the scanner measured") << 1 << QStringList{"good.mp3"} << 0;
    QTest::newRow("the scanner stands in") << 0 << QStringList{"good.ogg", "x.opus"} << 0;
    QTest::newRow("a failure is shown") << 1 << QStringList{"good.mp3", "broken.mp3"} << 1;
}

void TestRunWindow::noticesHoldNoUnattendedRun() {
    QFETCH(int, method);
    QFETCH(QStringList, files);
    QFETCH(int, dialogs);
    QTemporaryDir tmp;
    for (const QString& name : files) {
        const QString path = tmp.filePath(name);
        if (name.startsWith("broken"))
            QVERIFY(writeText(path, "not audio at all\n"));
        else if (name.endsWith(".opus"))
            QVERIFY(makeOpus(path));
        else
            QVERIFY(AudioFixtures::makeAudio(path));
    }
    auto w = AudioRun::makeWindow({{"isAutoExit", true}, {"gainMethod", method}});
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, {tmp.path()});
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QCOMPARE(closer.dialogs, dialogs);
    QVERIFY(A::quitPending(*w));
    if (dialogs > 0) {
        // The log ends with what the run did.
        QVERIFY2(closer.logs.first().trimmed().endsWith(
                     "Gained: 1, skipped: 0, failed: 1. \"Undo last run\" in the menu takes it "
                     "back."),
                 qPrintable(closer.logs.first()));
    }
}

// Stopped while the tools work: the scanner never ran, and its notice is not shown.
void TestRunWindow::stoppedBeforeTheScanner() {
    QTemporaryDir tmp;
    QVERIFY(writeText(tmp.filePath("a.mp3"), "x"));
    QVERIFY(makeOpus(tmp.filePath("b.opus")));
    auto w = AudioRun::makeWindow(allTools(fake("hold")));
    AudioRun::DialogCloser closer;
    EngineRun::Recording seen(w->currentRun());
    AudioRun::intake(*w, {tmp.path()});
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(w->currentRun().gainJob()->tools()->busy(), 1);
    A::stopAction(*w)->trigger();
    QVERIFY(AudioRun::waitForRunEnd(*w));
    QCOMPARE(closer.dialogs, 0);
}

QTEST_MAIN(TestRunWindow)
#include "tst_runwindow.moc"
