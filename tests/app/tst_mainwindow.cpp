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
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

using A = SonvelTestAccess;

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void startsIdleWithItsForm();
    void contextMenuActions();
    void commandLine();
    void statusZeroStartsARun();
    void endedStatusText_data();
    void endedStatusText();
    void statusOneKeepsFiguresStatusTwoResets();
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
    QTemporaryDir config;
};

void TestMainWindow::initTestCase() {
    QVERIFY(config.isValid());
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
    QVERIFY(w.isVisible());
}

void TestMainWindow::contextMenuActions() {
    Sonvel w(QStringList{"sonvel"});
    QCOMPARE(w.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(w.centralWidget()->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> actions = w.actions();
    QCOMPARE(actions.size(), 7);
    const QStringList texts{"About...", "&Stop...", "Undo last renaming", "&Configure", "",
                            "Donate",   "E&xit"};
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
        QSettings settings("Tavlin", "Sonvel");
        settings.setValue("ShowBrowser", true);
    }
    // The switch alone: it reaches the intake as a path that names nothing, and no directory
    // dialog opens although one is asked for at start.
    bool dialogOpened = false;
    QTimer::singleShot(0, [&] {
        dialogOpened = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr;
    });
    Sonvel gainOnly(QStringList{"sonvel", "-GainOnly"});
    QVERIFY(A::gainOnly(gainOnly));
    QCOMPARE(A::ui(gainOnly).Statustext->text(), QString("No media files found..."));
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
    QDir::setCurrent(music.path());
    Sonvel w(QStringList{"sonvel", "we#1 ?.mp3"});
    QDir::setCurrent(cwd);
    QVERIFY(!A::gainOnly(w));
    QCOMPARE(A::core(w).fileList, QStringList{odd});
    A::cancelOperation(w);
}

void TestMainWindow::statusZeroStartsARun() {
    Sonvel w(QStringList{"sonvel"});
    A::core(w).trackGainMode = false;
    A::ui(w).Time->setText("01:02:03");
    A::setGUI_To(w, 0);
    QCOMPARE(A::ui(w).Statustext->text(), QString("AlbumGain in process..."));
    QVERIFY(A::stopAction(w)->isEnabled());
    QVERIFY(!A::aboutAction(w)->isEnabled());
    QVERIFY(!A::configureAction(w)->isEnabled());
    QVERIFY(!A::exitAction(w)->isEnabled());
    QVERIFY(A::elapsedTimer(w)->isActive());
    QCOMPARE(A::elapsedTimer(w)->interval(), 1000);
    QCOMPARE(A::ui(w).Time->text(), QString("00:00:00"));
    QVERIFY(A::core(w).runStartTime.isValid());

    A::core(w).trackGainMode = true;
    A::setGUI_To(w, 0, "Scanning directories...");
    QCOMPARE(A::ui(w).Statustext->text(), QString("Scanning directories..."));

    A::setGUI_To(w, 7); // not a status: nothing happens
    QVERIFY(A::stopAction(w)->isEnabled());
    A::setGUI_To(w, 2);
    QVERIFY(!A::stopAction(w)->isEnabled());
    QVERIFY(A::exitAction(w)->isEnabled());
    QVERIFY(!A::elapsedTimer(w)->isActive());
}

void TestMainWindow::endedStatusText_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("replayGain");
    QTest::addColumn<bool>("trackMode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("message wins over cancel")
        << 1 << "No media files found..." << true << true << true << "No media files found...";
    QTest::newRow("cancel wins over gain")
        << 1 << "" << true << true << true << "Operation aborted...";
    QTest::newRow("track finished") << 2 << "" << false << true << true << "TrackGain finished!";
    QTest::newRow("album finished") << 1 << "" << false << true << false << "AlbumGain finished!";
    QTest::newRow("no gain") << 2 << "" << false << false << true << "Operation finished!";
}

void TestMainWindow::endedStatusText() {
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, cancelled);
    QFETCH(bool, replayGain);
    QFETCH(bool, trackMode);
    QFETCH(QString, expected);
    Sonvel w(QStringList{"sonvel"});
    A::core(w).autoExit = false;
    A::core(w).cancelRequested = cancelled;
    A::core(w).replayGainEnabled = replayGain;
    A::core(w).trackGainMode = trackMode;
    A::setGUI_To(w, 0);
    A::setGUI_To(w, status, message);
    QCOMPARE(A::ui(w).Statustext->text(), expected);
}

void TestMainWindow::statusOneKeepsFiguresStatusTwoResets() {
    Sonvel w(QStringList{"sonvel"});
    A::core(w).autoExit = false;
    for (int status : {1, 2}) {
        A::setGUI_To(w, 0);
        A::core(w).fileList << "/x/a.mp3";
        A::core(w).currentIndex = 1;
        A::core(w).dropsAllowed = false;
        A::updateGUIInfos(w, "busy", "Folder", "File", 4, 1, 2, 3, 1, 2, false);
        A::ui(w).Time->setText("00:00:09");
        A::setGUI_To(w, status);
        auto& ui = A::ui(w);
        QVERIFY(ui.Foldername->text().isEmpty());
        QVERIFY(ui.Filename->text().isEmpty());
        QVERIFY(A::core(w).fileList.isEmpty());
        QCOMPARE(A::core(w).currentIndex, 0);
        QVERIFY(A::core(w).dropsAllowed);
        if (status == 1) {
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
            QCOMPARE(ui.progressBar->value(), 0);
            QCOMPARE(ui.Time->text(), QString("00:00:00"));
        }
    }
}

void TestMainWindow::progressIsAPercentage() {
    Sonvel w(QStringList{"sonvel"});
    auto& bar = *A::ui(w).progressBar;
    A::updateGUIInfos(w, "s", "", "", 2, 0, 0, 1, 1, 3, false);
    QCOMPARE(bar.value(), 33);
    A::updateGUIInfos(w, "s", "", "", 0, 0, 0, 3, 3, 3, false);
    QCOMPARE(bar.value(), 100);
    // A stage with nothing to count must not divide by zero: the bar is left empty.
    A::updateGUIInfos(w, "s", "", "", 0, 0, 0, 0, 5, 0, false);
    QCOMPARE(bar.value(), bar.minimum() - 1);
    A::updateGUIInfos(w, "s", "", "", 0, 0, 0, 0, 5, -2, false);
    QCOMPARE(bar.value(), bar.minimum() - 1);
}

void TestMainWindow::downloadLookGreysGained() {
    Sonvel w(QStringList{"sonvel"});
    auto& ui = A::ui(w);
    A::updateGUIInfos(w, "Downloading Cover Artwork...", "Band - Album", "file", 3, 0, 1, 0, 1, 4,
                      true);
    QVERIFY(!ui.sumFilesGained->isEnabled());
    QVERIFY(!ui.labelText_Gained->isEnabled());
    QVERIFY(ui.Filename->text().isEmpty());
    QVERIFY(ui.FileFormatIcon->pixmap().isNull());
    QCOMPARE(ui.Foldername->text(), QString("Band - Album"));
    A::updateGUIInfos(w, "s", "", "", 0, 0, 0, 0, 0, 1, false);
    QVERIFY(ui.sumFilesGained->isEnabled());
    QVERIFY(ui.labelText_Gained->isEnabled());
}

void TestMainWindow::errorLogShownOnceAtTheEnd() {
    Sonvel w(QStringList{"sonvel"});
    A::core(w).autoExit = false;
    A::setGUI_To(w, 0);
    A::addToErrorlog(w, "<font color='red'>Cannot read file</font> :: /m/a.mp3<br>");
    A::addToErrorlog(w, "<font color='red'>Not a valid media file</font> :: /m/b.mp3<br>");
    QString title, shown;
    bool listStillThere = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        shown = dialog->findChild<QTextEdit*>()->toPlainText();
        listStillThere = !A::errorLog(w).isEmpty();
        QVERIFY(dialog->minimumSize() == QSize(850, 500));
        dialog->findChild<QPushButton*>()->click();
    });
    A::setGUI_To(w, 1);
    QCOMPARE(title, QString("Errorlog"));
    QVERIFY(shown.contains("Cannot read file :: /m/a.mp3\nNot a valid media file :: /m/b.mp3"));
    QVERIFY(listStillThere);
    QVERIFY(A::errorLog(w).isEmpty());

    // An empty log opens nothing.
    bool opened = false;
    QTimer::singleShot(
        0, [&] { opened = qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; });
    A::setGUI_To(w, 1);
    QCoreApplication::processEvents();
    QVERIFY(!opened);
}

void TestMainWindow::stopShortcutOnlyWhileRunning() {
    Sonvel w(QStringList{"sonvel"});
    A::core(w).autoExit = false;
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Disabled: Ctrl+S does nothing.
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!A::core(w).cancelRequested);
    A::setGUI_To(w, 0);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(A::core(w).cancelRequested);
    QCOMPARE(A::ui(w).Statustext->text(), QString("Operation aborted..."));
    QVERIFY(!A::stopAction(w)->isEnabled());
}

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
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Window, Qt::white);
    Gradient label;
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.setFont(QFont("DejaVu Sans", 10));
    label.resize(120, 20);

    label.setText(QString(40, QChar('W')));
    QImage longName(label.size(), QImage::Format_RGB32);
    label.render(&longName);
    // The first 80 % in the plain colour, the last part fades into the background.
    QVERIFY(darkestIn(longName, 0, 60).red() < 60);
    QVERIFY2(darkestIn(longName, 112, 119).red() > 180,
             qPrintable(QString::number(darkestIn(longName, 112, 119).red())));
    QVERIFY(darkestIn(longName, 100, 105).red() > darkestIn(longName, 0, 60).red());

    label.setText("ab");
    QImage shortName(label.size(), QImage::Format_RGB32);
    label.render(&shortName);
    QVERIFY(darkestIn(shortName, 0, 30).red() < 60);
}

void TestMainWindow::aboutShowsStatistics() {
    Sonvel w(QStringList{"sonvel"});
    A::core(w).totalFilesProcessed = 1234;
    A::core(w).totalFilesGained = 987;
    A::core(w).installDate = QDate(2009, 3, 7);
    const QString text = A::aboutText(w);
    QVERIFY(text.startsWith("<h2>Sonvel 0.9.5</h2>"));
    QVERIFY(text.contains("Sonvel has 1234 files processed (987 files were replay gained) since "
                          "07.03.2009."));
    QVERIFY(text.contains("(Czech)<br>"));
    QVERIFY(text.contains("<a href=\"https://"));

    // The dialog itself: titled Sonvel, closed by Okay.
    QString title;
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
    QCOMPARE(text.count("<a href="), 2);
    QVERIFY(text.contains(">5 Euro</a></h4>or<h4><a href="));
    QVERIFY(text.contains(">10 Euro</a></h4>"));
}

void TestMainWindow::closingTheWindowSavesTheSettings() {
    Sonvel w(QStringList{"sonvel"});
    A::core(w).targetVolume = 93;
    A::core(w).totalFilesProcessed = 41;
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
    A::core(w).targetVolume = 93;
    A::exitAction(w)->trigger();
    {
        QSettings settings("Tavlin", "Sonvel");
        QCOMPARE(settings.value("Volume").toInt(), 93);
        settings.setValue("Volume", 81);
    }
    w.close();
    QSettings settings("Tavlin", "Sonvel");
    QCOMPARE(settings.value("Volume").toInt(), 81);
    settings.clear();
}

void TestMainWindow::destroyedWhileToolsRun() {
    auto* w = new Sonvel(QStringList{"sonvel"});
    for (int slot = 0; slot < 3; ++slot)
        A::tool(*w, slot)->start("sleep", {"30"});
    for (int slot = 0; slot < 3; ++slot)
        QVERIFY(A::tool(*w, slot)->waitForStarted());
    delete w; // the tools are killed; their ends reach nothing
}

void TestMainWindow::catalogueFallback_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("ready");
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
    QApplication::installTranslator(&translator);
    Sonvel w(QStringList{"sonvel"});
    QCOMPARE(A::ui(w).Statustext->text(), ready);
    // Longer translated labels widen the window instead of being cut; English keeps the form.
    QVERIFY(w.width() + 8 >= w.centralWidget()->minimumSizeHint().width());
    if (!found)
        QCOMPARE(w.width(), 193);
    QApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
