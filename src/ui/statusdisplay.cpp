/*
 * Shows the state of a run in the window: figures go into the panel's labels, log entries gather
 * as HTML in errorLog, and showStatus switches the menu between its running and idle states.
 * Status 0 starts the running state; any other value ends it, shows the gathered log in a modal
 * dialog and then empties it. Painting of the panel is held back to a 40 ms tick, so labels may
 * already hold newer values than the screen shows.
 */
#include "base/logentry.h"
#include "run/sonvelrun.h"
#include "ui/sonvel.h"

#include <QAction>
#include <QCoreApplication>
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

void Sonvel::setGUI_To(int const& Status, QString Message) {
    run->setGUI_To(Status, Message);
}

void Sonvel::showStatus(int status, const QString& text) {
    if (status == 0) {
        stopAction->setEnabled(true);
        undoAction->setEnabled(false);
        elapsedTimer->start(1000);
        aboutAction->setEnabled(false);
        configureAction->setEnabled(false);
        exitAction->setEnabled(false);
        ui.Time->setText(QStringLiteral("00:00:00"));
        return;
    }

    stopAction->setEnabled(false);
    elapsedTimer->stop();
    ui.Statustext->setText(text);
    ui.Foldername->clear();
    ui.Filename->clear();
    ui.FileFormatIcon->setPixmap(icon(":/Icons/audio.png"));
    aboutAction->setEnabled(true);
    configureAction->setEnabled(true);
    exitAction->setEnabled(true);

    // showErrors returns only when its dialog is closed, so the log is emptied after it was read
    // and the next run starts with none. The undo action was switched off at the start; the
    // journal now decides whether it comes back.
    showErrors();
    errorLog.clear();
    updateUndoAction();

    // Other non-zero values leave the last time and folder icon on view.
    if (status == 2) {
        ui.Time->setText(QStringLiteral("00:00:00"));
        ui.FolderIcon->setPixmap(icon(":/Icons/folder.png"));
    }
}

void Sonvel::showFigures(const PanelFigures& f) {
    updateGUIInfos(f.status, f.folder, f.file, f.toDo, f.errors, f.skipped, f.gained, f.value,
                   f.maximum, f.download);
}

void Sonvel::showLogEntry(const LogEntry& entry) {
    addToErrorlog(LogFormat::html(entry));
}

bool Sonvel::keepGoing() {
    // Queued events are handled before the flag is read, so a waiting click can still take effect.
    // Slots may run inside this call: callers must expect changed state afterwards.
    QCoreApplication::processEvents();
    return !cancelRequested;
}

// The bar takes a whole percentage, rounded down: 1 of 3 gives 100 / 3 = 33. The product is formed
// in 64 bits, so large counts do not overflow an int.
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
    // Must follow the setText calls above, because it empties the file name they have just set.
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
    // A running tick is not restarted, so a steady stream of figures cannot put off the painting
    // for ever.
    if (!panelPaintTimer->isActive()) {
        centralWidget()->setUpdatesEnabled(false);
        panelPaintTimer->start();
    }
}

void Sonvel::updateGUI() {
    ui.Time->setText(TimeUpdateString());
}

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
    // The log is read as markup: names must be escaped before they are appended.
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
    run->stop();
}
