#include "audiofixtures.h"
#include "audiorun.h"
#include "enginerun.h"
#include "gain/gaintools.h"
#include "gain/toolpool.h"
#include "run/gainjob.h"
#include "sonveltestaccess.h"
#include "testsupport.h"
#include "ui/gradient.h"
#include "ui/resources.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLCDNumber>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

using A = SonvelTestAccess;

namespace {

/// What the run reports, as the window hears it.
void report(Sonvel& w, const PanelFigures& figures) {
    // Qt signals are public, so a test can emit them on the run itself and pass through the
    // window's real connections.
    Q_EMIT w.currentRun().figuresChanged(figures);
}

PanelFigures figures(const QString& status, const QString& folder, const QString& file, int toDo,
                     int errors, int skipped, int gained, int value, int maximum, bool download) {
    PanelFigures f;
    f.status = status;
    f.folder = folder;
    f.file = file;
    f.toDo = toDo;
    f.errors = errors;
    f.skipped = skipped;
    f.gained = gained;
    f.value = value;
    f.maximum = maximum;
    f.download = download;
    return f;
}

/// The run reports figures and the panel shows them, without waiting for the paint tick.
void show(Sonvel& w, const PanelFigures& f) {
    report(w, f);
    A::paintFiguresNow(w);
}

// Sends only the signal: no run is started and no files are needed.
void startRun(Sonvel& w) {
    Q_EMIT w.currentRun().phaseChanged(SonvelRun::Phase::Walking);
}

void endRun(Sonvel& w, const QString& status, bool keepFigures) {
    // Fields not set here keep the defaults of RunSummary.
    RunSummary summary;
    summary.status = status;
    summary.keepFigures = keepFigures;
    Q_EMIT w.currentRun().ended(summary);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void startsIdleWithItsForm();
    void contextMenuActions();
    void commandLine();
    void startOfARun();
    void endedStatusText();
    void endKeepsOrResetsTheFigures();
    void panelShowsTheFigures_data();
    void panelShowsTheFigures();
    void figuresPaintedOnTheTick();
    void progressIsAPercentage();
    void downloadLookGreysGained();
    void errorLogShownOnceAtTheEnd();
    void stopShortcutOnlyWhileRunning();
    void gradientFadesOnlyWhenTooLong();
    void aboutShowsStatistics();
    void donateOffersTwoLinks();
    void closingTheWindowSavesTheSettings();
    void exitSavesOnce();
    void destroyedWhileToolsRun();
    void catalogueFallback_data();
    void catalogueFallback();

private:
    // A member, so the folder outlasts every test function; it is removed with the test object.
    QTemporaryDir config;
};

void TestMainWindow::initTestCase() {
    QVERIFY(config.isValid());
    // Comes before the first window is made, so that no test reads or writes the user's own
    // settings.
    useSettingsFolder(config.path());
    sonvelInitResources();
}

void TestMainWindow::startsIdleWithItsForm() {
    Sonvel w(QStringList{"sonvel"});
    auto& ui = A::ui(w);
    QCOMPARE(w.windowTitle(), QString("Sonvel 0.9.5"));
    QCOMPARE(w.objectName(), QString("SonvelClass"));
    QCOMPARE(w.size(), QSize(193, 217));
    QCOMPARE(w.minimumSize(), QSize(193, 217));
    QCOMPARE(w.maximumSize(), QSize(371, 267));
    QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    QVERIFY(w.acceptDrops());
    QCOMPARE(ui.Statustext->text(), QString("Ready..."));
    QCOMPARE(ui.sumFilesGained->text(), QString("0"));
    QCOMPARE(ui.sumFilesSkipped->text(), QString("0"));
    QCOMPARE(ui.sumErrors->text(), QString("0"));
    QCOMPARE(ui.Time->text(), QString("00:00:00"));
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 0);
    QVERIFY(ui.Foldername->text().isEmpty());
    QVERIFY(!ui.FolderIcon->pixmap().isNull());
    QVERIFY(!A::stopAction(w)->isEnabled());
    // Nothing here calls show(): the constructor has already done so.
    QVERIFY(w.isVisible());
}

void TestMainWindow::contextMenuActions() {
    Sonvel w(QStringList{"sonvel"});
    QCOMPARE(w.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(w.centralWidget()->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> actions = w.actions();
    QCOMPARE(actions.size(), 7);
    // Texts and keys run parallel to the actions by index. Index 4 is the separator, which has no
    // text, shortcut or icon, so a new menu entry shifts both lists and this index.
    const QStringList texts{"About...", "&Stop...", "Undo last run", "&Configure",
                            "",         "Donate",   "E&xit"};
    const QStringList keys{"", "Ctrl+S", "", "Ctrl+C", "", "", "Ctrl+X"};
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(actions[i]->text(), texts[i]);
        QCOMPARE(actions[i]->shortcut().toString(), keys[i]);
        QCOMPARE(actions[i]->isSeparator(), i == 4);
        if (i != 4)
            QVERIFY(!actions[i]->icon().isNull());
    }
}

void TestMainWindow::commandLine() {
    {
        // Written before the window exists, because the constructor reads it. The inner scope ends
        // the QSettings object, which writes its changes out.
        QSettings settings("Tavlin", "Sonvel");
        settings.setValue("ShowBrowser", true);
    }
    // The switch alone: it reaches the intake as a path that names nothing, and no directory
    // dialog opens although one is asked for at start.
    bool dialogOpened = false;
    // A dialog opened by the constructor would run its own event loop and fire this timer there,
    // while it is the active modal widget. The cast matters because the window is application
    // modal too, but is no QDialog.
    QTimer::singleShot(0, [&] {
        dialogOpened = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr;
    });
    Sonvel gainOnly(QStringList{"sonvel", "-GainOnly"});
    QVERIFY(AudioRun::waitForRunEnd(gainOnly));
    QCOMPARE(A::ui(gainOnly).Statustext->text(), QString("No media files found..."));
    // Gives the queued timer a chance to run before its result is read.
    QCoreApplication::processEvents();
    QVERIFY(!dialogOpened);
    QSettings("Tavlin", "Sonvel").clear();

    // Arguments are paths: "#" and "?" stay part of the name, relative paths are made absolute.
    QTemporaryDir music;
    const QString odd = music.filePath("we#1 ?.mp3");
    QFile file(odd);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not audio");
    file.close();
    const QString cwd = QDir::currentPath();
    // The working directory is changed only while the window is constructed. The log must still
    // name the file by its full path after the change back, so the relative argument has to be
    // resolved in the constructor.
    QDir::setCurrent(music.path());
    // The file is not audio: mp3gain fails it, which the error log names in full.
    AudioRun::DialogCloser closer;
    Sonvel w(QStringList{"sonvel", "we#1 ?.mp3"});
    QDir::setCurrent(cwd);
    QVERIFY(AudioRun::waitForRunEnd(w));
    // The run has one failed file, and its log opens as one dialog, which closer answers and
    // records.
    QCOMPARE(closer.dialogs, 1);
    QVERIFY2(closer.logs.value(0).contains(odd), qPrintable(closer.logs.value(0)));
}

void TestMainWindow::startOfARun() {
    Sonvel w(QStringList{"sonvel"});
    // A time other than zero, so that the reset at the start can be seen.
    A::ui(w).Time->setText("01:02:03");
    startRun(w);
    QVERIFY(A::stopAction(w)->isEnabled());
    QVERIFY(!A::aboutAction(w)->isEnabled());
    QVERIFY(!A::configureAction(w)->isEnabled());
    QVERIFY(!A::exitAction(w)->isEnabled());
    QVERIFY(!A::undoAction(w)->isEnabled());
    QCOMPARE(A::ui(w).Time->text(), QString("00:00:00"));

    // Later phases of the same run change nothing of that.
    Q_EMIT w.currentRun().phaseChanged(SonvelRun::Phase::Gaining);
    QVERIFY(A::stopAction(w)->isEnabled());
    endRun(w, "TrackGain finished!", true);
    QVERIFY(!A::stopAction(w)->isEnabled());
    QVERIFY(A::exitAction(w)->isEnabled());
    QVERIFY(A::aboutAction(w)->isEnabled());
    QVERIFY(A::configureAction(w)->isEnabled());
}

void TestMainWindow::endedStatusText() {
    // The run says how it ended; the window shows its words.
    Sonvel w(QStringList{"sonvel"});
    // The runs follow each other in one window, so each end must also replace the text of the run
    // before.
    for (const char* text : {"No media files found...", "Operation aborted...",
                             "TrackGain finished!", "Operation finished!"}) {
        startRun(w);
        // Puts another status on the panel first; the check below then cannot pass on a text left
        // from the last round.
        show(w, figures("busy", "Folder", "File", 1, 0, 0, 0, 0, 1, false));
        endRun(w, text, false);
        QCOMPARE(A::ui(w).Statustext->text(), text);
    }
}

void TestMainWindow::endKeepsOrResetsTheFigures() {
    Sonvel w(QStringList{"sonvel"});
    for (bool keep : {true, false}) {
        startRun(w);
        // The four counters all differ, so two swapped labels would be noticed. The bar gets 1 of
        // 2, which is 50 %.
        show(w, figures("busy", "Folder", "File", 4, 1, 2, 3, 1, 2, false));
        // Set by hand, so the check does not depend on how long the test takes.
        A::ui(w).Time->setText("00:00:09");
        endRun(w, "done", keep);
        auto& ui = A::ui(w);
        // Folder and file name go in both cases; keepFigures decides only about the counters, the
        // bar and the time.
        QVERIFY(ui.Foldername->text().isEmpty());
        QVERIFY(ui.Filename->text().isEmpty());
        if (keep) {
            QCOMPARE(ui.sumFilesUnprocessed->intValue(), 4);
            QCOMPARE(ui.sumErrors->text(), QString("1"));
            QCOMPARE(ui.sumFilesSkipped->text(), QString("2"));
            QCOMPARE(ui.sumFilesGained->text(), QString("3"));
            QCOMPARE(ui.progressBar->value(), 50);
            QCOMPARE(ui.Time->text(), QString("00:00:09"));
        } else {
            QCOMPARE(ui.sumFilesUnprocessed->intValue(), 0);
            QCOMPARE(ui.sumErrors->text(), QString("0"));
            QCOMPARE(ui.sumFilesSkipped->text(), QString("0"));
            QCOMPARE(ui.sumFilesGained->text(), QString("0"));
            // The bar stands at 0 here, not at the value below its minimum that
            // QProgressBar::reset() leaves.
            QCOMPARE(ui.progressBar->value(), 0);
            QCOMPARE(ui.Time->text(), QString("00:00:00"));
        }
    }
}

void TestMainWindow::panelShowsTheFigures_data() {
    QTest::addColumn<PanelFigures>("given");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<int>("barValue");
    PanelFigures flac =
        figures("AlbumGain in process...", "Album", "01 Song", 4, 0, 0, 0, 0, 4, false);
    // With a maximum of 0 QProgressBar shows a moving busy bar without a percentage, so barValue
    // is not checked for such a row.
    flac.kind = MediaKind::Kind::Flac;
    flac.busy = true;
    QTest::newRow("FLAC album under way: the bar turns") << flac << 0 << 0;
    // Copies the FLAC row and changes what differs: no longer busy, and 1 of 4 files done gives
    // 100 / 4 = 25.
    PanelFigures ogg = flac;
    ogg.kind = MediaKind::Kind::Ogg;
    ogg.busy = false;
    ogg.value = 1;
    QTest::newRow("Ogg album, one file of four analysed") << ogg << 100 << 25;
    // 5 of 7 gives 500 / 7 = 71.4, and the fraction is dropped.
    PanelFigures counted =
        figures("TrackGain in process...", "Other", "b", 2, 1, 1, 3, 5, 7, false);
    counted.kind = MediaKind::Kind::Mp3;
    QTest::newRow("files counted") << counted << 100 << 71;
    // A maximum of 0 in the figures is not the busy look: the bar keeps its range of 100 and is
    // reset, which puts its value at -1.
    QTest::newRow("folder walk: nothing to count yet")
        << figures("Scanning directories...", "", "", 12, 0, 0, 0, 0, 0, false) << 100 << -1;
}

void TestMainWindow::panelShowsTheFigures() {
    QFETCH(PanelFigures, given);
    QFETCH(int, barMaximum);
    QFETCH(int, barValue);
    Sonvel w(QStringList{"sonvel"});
    auto& ui = A::ui(w);
    A::showFigures(w, given);
    QCOMPARE(ui.Statustext->text(), given.status);
    QCOMPARE(ui.Foldername->text(), given.folder);
    QCOMPARE(ui.Filename->text(), given.file);
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), given.toDo);
    QCOMPARE(ui.sumErrors->text(), QString::number(given.errors));
    QCOMPARE(ui.sumFilesSkipped->text(), QString::number(given.skipped));
    QCOMPARE(ui.sumFilesGained->text(), QString::number(given.gained));
    QCOMPARE(ui.progressBar->maximum(), barMaximum);
    if (barMaximum > 0)
        QCOMPARE(ui.progressBar->value(), barValue);
    // Pixmaps loaded from the same path share their data through QPixmapCache, so equal keys show
    // that the icon for this kind was used. Rows without a kind have no icon to compare.
    if (given.kind != MediaKind::Kind::None)
        QCOMPARE(ui.FileFormatIcon->pixmap().cacheKey(),
                 QPixmap(GainTools::iconFor(given.kind)).cacheKey());
}

void TestMainWindow::figuresPaintedOnTheTick() {
    // A burst of figures is painted once a tick, with the latest; a busy tool turns the bar.
    Sonvel w(QStringList{"sonvel"});
    auto& ui = A::ui(w);
    // The first report after a quiet time reaches the panel at once and starts the tick; later
    // ones wait for it.
    report(w, figures("s", "", "", 9, 0, 0, 0, 1, 10, false));
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 9);
    QSignalSpy tick(A::paintTick(w), &QTimer::timeout);
    // Seven reports in a row, ending with 2 to do and 8 of 10 done. None of those between may
    // appear.
    for (int toDo = 8; toDo >= 2; --toDo)
        report(w, figures("s", "", "", toDo, 0, 0, 0, 10 - toDo, 10, false));
    // No event loop has turned since the first report, so the timer cannot have fired, however
    // slow the machine is.
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 9);
    // The tick paints the latest of the burst, once.
    QVERIFY(tick.wait(20000));
    // Only one tick has passed, and the panel has gone from 9 straight to 2; the bar stands at 8 *
    // 100 / 10 = 80.
    QCOMPARE(tick.count(), 1);
    QCOMPARE(ui.sumFilesUnprocessed->intValue(), 2);
    QCOMPARE(ui.progressBar->value(), 80);

    PanelFigures busy = figures("s", "", "", 2, 0, 0, 0, 8, 10, false);
    busy.busy = true;
    show(w, busy);
    QCOMPARE(ui.progressBar->maximum(), 0);
    // Figures that are not busy must give the bar its range of 100 back, or 9 of 10 could not be
    // shown as 90.
    show(w, figures("s", "", "", 1, 0, 0, 0, 9, 10, false));
    QCOMPARE(ui.progressBar->maximum(), 100);
    QCOMPARE(ui.progressBar->value(), 90);
}

void TestMainWindow::progressIsAPercentage() {
    Sonvel w(QStringList{"sonvel"});
    auto& bar = *A::ui(w).progressBar;
    // 1 of 3 gives 33: the percentage is rounded down, and only a complete count reaches 100.
    show(w, figures("s", "", "", 2, 0, 0, 1, 1, 3, false));
    QCOMPARE(bar.value(), 33);
    show(w, figures("s", "", "", 0, 0, 0, 3, 3, 3, false));
    QCOMPARE(bar.value(), 100);
    // A stage with nothing to count must not divide by zero: the bar is left empty.
    show(w, figures("s", "", "", 0, 0, 0, 0, 5, 0, false));
    // QProgressBar::reset() sets the value to one below the minimum, which differs from a bar at 0
    // %.
    QCOMPARE(bar.value(), bar.minimum() - 1);
    // A negative maximum is handled like zero and must not produce a negative percentage.
    show(w, figures("s", "", "", 0, 0, 0, 0, 5, -2, false));
    QCOMPARE(bar.value(), bar.minimum() - 1);
}

void TestMainWindow::downloadLookGreysGained() {
    Sonvel w(QStringList{"sonvel"});
    auto& ui = A::ui(w);
    show(w,
         figures("Downloading Cover Artwork...", "Band - Album", "file", 3, 0, 1, 0, 1, 4, true));
    QVERIFY(!ui.sumFilesGained->isEnabled());
    QVERIFY(!ui.labelText_Gained->isEnabled());
    // The figures do name a file, but the download look leaves the file name and format icon
    // empty; only the folder label has text.
    QVERIFY(ui.Filename->text().isEmpty());
    QVERIFY(ui.FileFormatIcon->pixmap().isNull());
    QCOMPARE(ui.Foldername->text(), QString("Band - Album"));
    // Ordinary figures must undo the greyed look, or the counter would stay disabled in the stage
    // that follows.
    show(w, figures("s", "", "", 0, 0, 0, 0, 0, 1, false));
    QVERIFY(ui.sumFilesGained->isEnabled());
    QVERIFY(ui.labelText_Gained->isEnabled());
}

void TestMainWindow::errorLogShownOnceAtTheEnd() {
    Sonvel w(QStringList{"sonvel"});
    startRun(w);
    const LogEntry cannotRead(LogEntry::CannotRead, "/m/a.mp3");
    const LogEntry notValid(LogEntry::NotValid, "/m/b.mp3");
    Q_EMIT w.currentRun().logEntry(cannotRead);
    Q_EMIT w.currentRun().logEntry(notValid);
    QString title, shown;
    bool listStillThere = false;
    // Queued before endRun, which does not return while the dialog is open. The timer fires inside
    // the dialog's own event loop, and the results are kept in locals to be checked afterwards.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        shown = dialog->findChild<QTextEdit*>()->toPlainText();
        // Read while the dialog is open: the log may be emptied only once the dialog has closed.
        listStillThere = !A::errorLog(w).isEmpty();
        QVERIFY(dialog->minimumSize() == QSize(850, 500));
        // Closes the dialog and so lets endRun return; without the click the test would hang
        // there.
        dialog->findChild<QPushButton*>()->click();
    });
    endRun(w, "done", true);
    QCOMPARE(title, QString("Errorlog"));
    // Each entry's line break becomes a newline in the plain text, and the entries keep the order
    // in which they were reported.
    QVERIFY(shown.contains("Cannot read file :: /m/a.mp3\nNot a valid media file :: /m/b.mp3"));
    QVERIFY(listStillThere);
    QVERIFY(A::errorLog(w).isEmpty());

    // An empty log opens nothing.
    bool opened = false;
    QTimer::singleShot(
        0, [&] { opened = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; });
    startRun(w);
    endRun(w, "done", true);
    // With no dialog there is no inner event loop, so the timer needs this turn before its result
    // means anything.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
}

void TestMainWindow::stopShortcutOnlyWhileRunning() {
    // A run that waits on a tool that never ends: only Stop ends it.
    QTemporaryDir music;
    const QString song = music.filePath("a.mp3");
    QFile file(song);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    writeProgramSettings({{"MP3Gain", testsDir() + "/fakes/hold"}, {"isReplayGain", true}});
    Sonvel w(QStringList{"sonvel"});
    // The window has read its settings by now. Clearing them here, not at the end, keeps them from
    // later tests even if a check below fails and leaves the function.
    QSettings("Tavlin", "Sonvel").clear();
    // A window's shortcuts work only while it is active; without this the key presses would be
    // lost and the first check would pass for the wrong reason.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Disabled: Ctrl+S does nothing.
    QSignalSpy ended(&w.currentRun(), &SonvelRun::ended);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(ended.isEmpty());
    // The action is checked without waiting: start() must have reached the window by the time it
    // returns.
    w.currentRun().start({song});
    QVERIFY(A::stopAction(w)->isEnabled());
    // The walk runs on its own thread: Stop is pressed while the tool works.
    QVERIFY(EngineRun::waitForPhase(w.currentRun(), SonvelRun::Phase::Gaining));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    // The run ends once the tool has finished its file.
    QVERIFY(ended.wait());
    QCOMPARE(ended.count(), 1);
    // The first argument of the first emission is the summary, which must say that the run was
    // stopped.
    QVERIFY(ended.at(0).at(0).value<RunSummary>().stopped);
    QCOMPARE(A::ui(w).Statustext->text(), QString("Operation aborted..."));
    QVERIFY(!A::stopAction(w)->isEnabled());
}

// Returns the darkest pixel in the columns from fromX up to, but not including, toX, over the full
// height. The search starts at 766, one above the sum for white (765), so even an all-white strip
// gives a valid colour. An empty range gives an invalid one.
static QColor darkestIn(const QImage& image, int fromX, int toX) {
    int best = 255 * 3 + 1;
    QColor darkest;
    for (int x = fromX; x < toX; ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            const int sum = c.red() + c.green() + c.blue();
            if (sum < best) {
                best = sum;
                darkest = c;
            }
        }
    return darkest;
}

void TestMainWindow::gradientFadesOnlyWhenTooLong() {
    // Black on white makes the red channel alone a measure of the fade: near 0 is full text, near
    // 255 is background.
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    Gradient label;
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.setFont(QFont("DejaVu Sans", 10));
    // At 120 pixels the first 80 % end at x = 96. The strips below follow from that: 0 to 59 is
    // plain text, 100 to 104 lies early in the fade and 112 to 118 near its end. Another width
    // needs other strips.
    label.resize(120, 20);

    label.setText(QString(40, QChar('W')));
    QImage longName(label.size(), QImage::Format_RGB32);
    label.render(&longName);
    // The first 80 % in the plain colour, the last part fades into the background.
    QVERIFY(darkestIn(longName, 0, 60).red() < 60);
    QVERIFY2(darkestIn(longName, 112, 119).red() > 180,
             qPrintable(QString::number(darkestIn(longName, 112, 119).red())));
    QVERIFY(darkestIn(longName, 100, 105).red() > darkestIn(longName, 0, 60).red());

    // This text fits the label, so it has to be drawn in the plain colour.
    label.setText("ab");
    QImage shortName(label.size(), QImage::Format_RGB32);
    label.render(&shortName);
    QVERIFY(darkestIn(shortName, 0, 30).red() < 60);
}

void TestMainWindow::aboutShowsStatistics() {
    Sonvel w(QStringList{"sonvel"});
    // The numbers are put straight into the window's stored values, so no run is needed to fill
    // them.
    A::stored(w).statistics.filesProcessed = 1234;
    A::stored(w).statistics.filesGained = 987;
    A::stored(w).statistics.installDate = QDate(2009, 3, 7);
    const QString text = A::aboutText(w);
    QVERIFY(text.startsWith("<h2>Sonvel 0.9.5</h2>"));
    QVERIFY(text.contains("Sonvel has 1234 files processed (987 files were replay gained) since "
                          "07.03.2009."));
    QVERIFY(text.contains("(Czech)<br>"));
    QVERIFY(text.contains("<a href=\"https://"));

    // The dialog itself: titled Sonvel, closed by Okay.
    QString title;
    // Queued first, because trigger() below returns only after the dialog has been closed by its
    // button.
    QTimer::singleShot(0, [&] {
        auto* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        title = dialog->windowTitle();
        QCOMPARE(dialog->maximumSize(), QSize(800, 800));
        auto* okay = dialog->findChild<QPushButton*>();
        QCOMPARE(okay->text(), QString("Okay"));
        okay->click();
    });
    A::aboutAction(w)->trigger();
    QCOMPARE(title, QString("Sonvel"));
}

void TestMainWindow::donateOffersTwoLinks() {
    Sonvel w(QStringList{"sonvel"});
    const QString text = A::donateText(w);
    QVERIFY(text.startsWith("<h2>Donate</h2>"));
    // The count catches a third link as well as a missing one.
    QCOMPARE(text.count("<a href="), 2);
    QVERIFY(text.contains(">5 Euro</a></h4>or<h4><a href="));
    QVERIFY(text.contains(">10 Euro</a></h4>"));
}

void TestMainWindow::closingTheWindowSavesTheSettings() {
    Sonvel w(QStringList{"sonvel"});
    // Changed in memory only; the checks after close() read the settings file, so the save has to
    // happen within that call.
    A::stored(w).run.targetVolume = 93;
    A::stored(w).statistics.filesProcessed = 41;
    w.close();
    QSettings settings("Tavlin", "Sonvel");
    QCOMPARE(settings.value("Volume").toInt(), 93);
    QCOMPARE(settings.value("filesProcessed").toInt(), 41);
    settings.clear();
}

void TestMainWindow::exitSavesOnce() {
    // Exit quits the application, which closes the window, whose close event quits again:
    // what is written to the file after the first save stays.
    Sonvel w(QStringList{"sonvel"});
    w.show();
    A::stored(w).run.targetVolume = 93;
    A::exitAction(w)->trigger();
    {
        // The inner scope matters: the object writes the marker out as it goes, before the window
        // is closed again.
        QSettings settings("Tavlin", "Sonvel");
        QCOMPARE(settings.value("Volume").toInt(), 93);
        // 81 marks the file. A second save by the window would put its own 93 back.
        settings.setValue("Volume", 81);
    }
    w.close();
    QSettings settings("Tavlin", "Sonvel");
    QCOMPARE(settings.value("Volume").toInt(), 81);
    settings.clear();
}

void TestMainWindow::destroyedWhileToolsRun() {
    QTemporaryDir tmp;
    QStringList files;
    // Three files for three parallel jobs: each slot gets a tool, which the loop over the slots
    // below relies on.
    for (int i = 0; i < 3; ++i) {
        files << tmp.filePath(QStringLiteral("%1.mp3").arg(i));
        QVERIFY(AudioFixtures::writeText(files.last(), "x"));
    }
    // Tools that end when their input closes, as a stop tells them to.
    const QString hold = AudioFixtures::fake("hold");
    auto w = AudioRun::makeWindow({{"MP3Gain", hold},
                                   {"VorbisGain", hold},
                                   {"FlacGain", hold},
                                   {"aacgain", hold},
                                   {"parallelJobs", 3}});
    // Goes with the run.
    auto* seen = new EngineRun::Recording(w->currentRun());
    AudioRun::intake(*w, files);
    QVERIFY(seen->waitForToolsAtWork());
    QList<qint64> tools;
    // The process ids are taken while the window lives, since the QProcess objects go with it.
    for (int slot = 0; slot < 3; ++slot)
        tools << w->currentRun().gainJob()->tools()->process(slot)->processId();
    w.reset(); // the tools finish; their ends reach nothing
    // With the window gone, only the ids are left to show that no tool outlived it.
    for (const qint64 pid : std::as_const(tools))
        QVERIFY(EngineRun::processGone(pid));
}

void TestMainWindow::catalogueFallback_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("ready");
    // The catalogue is looked up by language when there is none for the country, so both rows
    // report it as found.
    QTest::newRow("de_AT falls back to German") << "de_AT" << true << "Bereit...";
    QTest::newRow("cs_CZ falls back to Czech") << "cs_CZ" << true << "Připraven...";
    QTest::newRow("fr_FR stays English") << "fr_FR" << false << "Ready...";
}

void TestMainWindow::catalogueFallback() {
    QFETCH(QString, locale);
    QFETCH(bool, found);
    QFETCH(QString, ready);
    QTranslator translator;
    QCOMPARE(loadSonvelCatalogue(translator, locale), found);
    // Installed before the window is made, because its texts are set during construction.
    QApplication::installTranslator(&translator);
    Sonvel w(QStringList{"sonvel"});
    QCOMPARE(A::ui(w).Statustext->text(), ready);
    // Longer translated labels widen the window instead of being cut; English keeps the form.
    QVERIFY(w.width() + 8 >= w.centralWidget()->minimumSizeHint().width());
    // Without a catalogue the labels are those of the form, so the width must stay at the 193
    // pixels checked in startsIdleWithItsForm.
    if (!found)
        QCOMPARE(w.width(), 193);
    // An installed translator applies to the whole application; the next row must start without
    // it.
    QApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
