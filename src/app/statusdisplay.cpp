/*
 * Drives the status panel through a run: setGUI_To switches it between running and ended, and
 * updateGUIInfos writes the figures in between. Error messages gather in errorLog and are shown
 * together when the run ends. A cancel ends through setGUI_To too, which a process's finished
 * handler can enter again.
 */
#include "renamefiles.h"
#include "sonvel.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace {
QPixmap icon(const char* path) {
    return QPixmap(QString::fromLatin1(path));
}
} // namespace

// Status 0 marks the start of a run; 1 and 2 both end it, but only 2, the default, also zeroes the
// panel's figures and closes the tool processes. Other values change nothing.
void Sonvel::setGUI_To(int const& Status, QString Message) {
    if (Status == 0) {
        stopAction->setEnabled(true);
        runStartTime = QDateTime::currentDateTime();
        elapsedTimer->start(1000);
        QString text = Message;
        if (text.isEmpty())
            text = trackGainMode ? tr("TrackGain in process...") : tr("AlbumGain in process...");
        updateGUIInfos(text, QString(), QString(), 0, 0, 0, 0, 0, 100, false);
        aboutAction->setEnabled(false);
        configureAction->setEnabled(false);
        exitAction->setEnabled(false);
        ui.Time->setText(QStringLiteral("00:00:00"));
        return;
    }
    if (Status != 1 && Status != 2)
        return;

    stopAction->setEnabled(false);
    elapsedTimer->stop();
    if (!Message.isEmpty())
        ui.Statustext->setText(Message);
    else if (cancelRequested)
        ui.Statustext->setText(tr("Operation aborted..."));
    else if (replayGainEnabled)
        ui.Statustext->setText(trackGainMode ? tr("TrackGain finished!")
                                             : tr("AlbumGain finished!"));
    else
        ui.Statustext->setText(tr("Operation finished!"));
    ui.Foldername->clear();
    ui.Filename->clear();
    ui.FileFormatIcon->setPixmap(icon(":/Icons/audio.png"));
    aboutAction->setEnabled(true);
    configureAction->setEnabled(true);
    exitAction->setEnabled(true);

    // The dialog is modal, so the steps below wait until it is closed. errorLog is emptied before
    // the processes are closed, so a setGUI_To entered from a finished handler does not show the
    // same messages again.
    showErrors();
    resetVariables();
    errorLog.clear();

    if (Status == 2) {
        ui.progressBar->setMaximum(100);
        ui.progressBar->reset();
        // The closing text is read back from its label, so it stays while the figures return to
        // zero.
        updateGUIInfos(ui.Statustext->text(), QString(), QString(), 0, 0, 0, 0, 0, 100, false);
        ui.Time->setText(QStringLiteral("00:00:00"));
        ui.FolderIcon->setPixmap(icon(":/Icons/folder.png"));
        // A running tool is killed here, and its finished handler runs inside this call.
        metaflacProcess->close();
        trackGainProcess->close();
        albumGainProcess->close();
    }

    if (!cancelRequested && autoExit)
        Quit();
}

// The bar gets a whole percentage, rounded down: 3 of 8 gives 37. The product is taken in 64 bits
// because a progressBarValue above 21,474,836 would overflow an int.
void Sonvel::updateGUIInfos(QString Statustext, QString Foldertext, QString Filetext, int ToDo,
                            int Error, int Skipped, int Gained, int progressBarValue,
                            int progressBarMax, bool setDownloadIcon) {
    holdPanelPainting();
    ui.Statustext->setText(Statustext);
    ui.Foldername->setText(Foldertext);
    ui.Filename->setText(Filetext);
    ui.sumFilesUnprocessed->display(ToDo);
    ui.sumErrors->setText(QString::number(Error));
    ui.sumFilesSkipped->setText(QString::number(Skipped));
    ui.sumFilesGained->setText(QString::number(Gained));
    // A stage with nothing to count shows an empty bar instead of dividing by zero.
    if (progressBarMax > 0)
        ui.progressBar->setValue(int(qint64(progressBarValue) * 100 / progressBarMax));
    else
        ui.progressBar->reset();
    // The file name set above is cleared again here and the gained counter greyed out; setGUI_To
    // with Status 2 puts the folder icon back.
    if (setDownloadIcon) {
        ui.FolderIcon->setPixmap(icon(":/Icons/Download.png"));
        ui.FileFormatIcon->clear();
        ui.Filename->clear();
        ui.sumFilesGained->setEnabled(false);
        ui.labelText_Gained->setEnabled(false);
    } else {
        ui.sumFilesGained->setEnabled(true);
        ui.labelText_Gained->setEnabled(true);
    }
}

void Sonvel::holdPanelPainting() {
    // A fast pass changes the figures far more often than anyone can read them, and painting
    // every change costs more than the tool run itself: the panel is painted at most every
    // 40 ms, showing the latest figures.
    if (!panelPaintTimer) {
        panelPaintTimer = new QTimer(this);
        panelPaintTimer->setSingleShot(true);
        panelPaintTimer->setInterval(40);
        connect(panelPaintTimer, &QTimer::timeout, this,
                [this] { centralWidget()->setUpdatesEnabled(true); });
    }
    // A running timer is not restarted, so a steady stream of calls cannot postpone the paint:
    // changes at 0, 15 and 30 ms all appear at about 40.
    if (!panelPaintTimer->isActive()) {
        centralWidget()->setUpdatesEnabled(false);
        panelPaintTimer->start();
    }
}

void Sonvel::updateGUI() {
    ui.Time->setText(TimeUpdateString());
}

// Error is read as HTML by showErrors and appended without a separator, so each message must bring
// its own line break.
void Sonvel::addToErrorlog(QString Error) {
    errorLog.append(Error);
}

void Sonvel::showErrors() {
    if (errorLog.isEmpty())
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Errorlog"));
    dialog.setMinimumSize(850, 500);
    auto* text = new QTextEdit(&dialog);
    text->setReadOnly(true);
    text->setHtml(errorLog);
    auto* close = new QPushButton(tr("Close"), &dialog);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(text, 0, 0);
    layout->addWidget(close, 1, 0);
    dialog.exec();
}

void Sonvel::cancelOperation() {
    // Set before the processes are closed: close() can run a finished handler inside the call, and
    // metaflacProcess's handler enters setGUI_To, which would otherwise report a finished run.
    cancelRequested = true;
    renamer->cancelAllOperations();
    trackGainProcess->close();
    albumGainProcess->close();
    metaflacProcess->close();
    setGUI_To(2, QString());
}
