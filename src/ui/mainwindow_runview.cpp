#include "base/logentry.h"
#include "gain/gaintools.h"
#include "run/runclock.h"
#include "run/sonvelrun.h"
#include "scan/scanreport.h"
#include "ui/loghtml.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {
QPixmap icon(const char* path) {
    return QPixmap(QString::fromLatin1(path));
}

// A kind for which the gain tools name no icon gets the general audio icon.
QPixmap kindIcon(MediaKind::Kind kind) {
    const QString path = GainTools::iconFor(kind);
    return QPixmap(path.isEmpty() ? QStringLiteral(":/Icons/audio.png") : path);
}
} // namespace

// The elapsed timer doubles as the mark that a run is already shown. A further Walking phase
// within the same run changes nothing, so the clock text is not set back to zero.
void Sonvel::showPhase(SonvelRun::Phase phase) {
    if (phase != SonvelRun::Phase::Walking || elapsedTimer->isActive())
        return;
    // A run starts: Stop is offered, the rest waits for its end.
    stopAction->setEnabled(true);
    undoAction->setEnabled(false);
    elapsedTimer->start(1000);
    aboutAction->setEnabled(false);
    configureAction->setEnabled(false);
    exitAction->setEnabled(false);
    ui.Time->setText(QStringLiteral("00:00:00"));
}

// The order matters: showErrors reads the log, the failure flag and the report rows, and blocks
// while its dialog is open, so they are cleared only after it returns.
void Sonvel::showEnd(const RunSummary& summary) {
    stored.statistics.filesProcessed += summary.processed;
    stored.statistics.filesGained += summary.gained;

    if (summary.keepFigures) {
        // Figures that still wait for the next paint tick are drawn now, so the panel does not
        // stay one step behind the end.
        paintFigures();
    } else {
        // The panel is reset to the end's text alone.
        PanelFigures cleared;
        cleared.status = summary.status;
        pendingFigures = cleared;
        // Without this flag paintFigures would return at once and leave the old figures standing.
        figuresPending = true;
        paintFigures();
        ui.Time->setText(QStringLiteral("00:00:00"));
        ui.FolderIcon->setPixmap(icon(":/Icons/folder.png"));
    }
    stopAction->setEnabled(false);
    elapsedTimer->stop();
    ui.Statustext->setText(summary.status);
    ui.Foldername->clear();
    ui.Filename->clear();
    // Forgetting the kind makes the next run draw its icon even when it begins with the same kind
    // as this one ended with.
    shownKind = MediaKind::Kind::None;
    ui.FileFormatIcon->setPixmap(icon(":/Icons/audio.png"));
    aboutAction->setEnabled(true);
    configureAction->setEnabled(true);
    exitAction->setEnabled(true);

    showErrors(&summary);
    errorLog.clear();
    logHasFailure = false;
    standInNotice.clear();
    standInKinds.clear();
    reportRows.clear();
    updateUndoAction();
}

void Sonvel::showLogEntry(const LogEntry& entry) {
    if (entry.isFailure())
        logHasFailure = true;
    if (entry.kind == LogEntry::ScannerStandsIn) {
        // Said only once the scanner has gained a file: a run stopped before it never ran.
        standInNotice = LogFormat::html(entry);
        // The kinds come as one text: "ape, wv" gives the two entries "ape" and "wv", which
        // showErrors compares with file suffixes.
        standInKinds = entry.detail.split(QStringLiteral(", "));
        // The length of the log so far is the place of the notice. If 120 characters stand there
        // now and 300 at the end, the notice still goes in at 120, before the later entries.
        standInAt = errorLog.size();
        return;
    }
    addToErrorlog(LogFormat::html(entry));
}

void Sonvel::takeFigures(const PanelFigures& figures) {
    pendingFigures = figures;
    figuresPending = true;
    // The first figures of a quiet spell are shown at once, the rest at most every 40 ms.
    if (!paintTimer->isActive()) {
        // While the timer is active, new figures only replace the pending ones, so figures in
        // between are dropped and the newest are kept.
        paintFigures();
        paintTimer->start();
    }
}

void Sonvel::paintFigures() {
    if (!figuresPending)
        return;
    figuresPending = false;
    const PanelFigures& f = pendingFigures;
    ui.Statustext->setText(f.status);
    ui.Foldername->setText(f.folder);
    ui.Filename->setText(f.file);
    ui.sumFilesUnprocessed->display(f.toDo);
    ui.sumErrors->setText(QString::number(f.errors));
    ui.sumFilesSkipped->setText(QString::number(f.skipped));
    ui.sumFilesGained->setText(QString::number(f.gained));
    if (f.busy) {
        // A maximum of 0 turns the bar into a busy indicator without a percentage.
        ui.progressBar->setMaximum(0);
    } else {
        // Leaving the busy state needs the maximum of 100 back before a value is set. The value is
        // a whole percentage, so 3 of 8 gives 37; the product is taken in 64 bits so that large
        // counts do not overflow.
        if (ui.progressBar->maximum() != 100)
            ui.progressBar->setMaximum(100);
        // A stage with nothing to count shows an empty bar instead of dividing by zero.
        if (f.maximum > 0)
            ui.progressBar->setValue(int(qint64(f.value) * 100 / f.maximum));
        else
            ui.progressBar->reset();
    }
    // Runs on each paint during a download, as the general part above has just written the file
    // name again, and once more when the download is over, to enable the gained figure again.
    if (f.download != shownDownload || f.download) {
        shownDownload = f.download;
        if (f.download) {
            ui.FolderIcon->setPixmap(icon(":/Icons/Download.png"));
            ui.FileFormatIcon->clear();
            ui.Filename->clear();
            // The format icon was cleared, so the kind is forgotten too; otherwise the same kind
            // after the download would leave the icon blank.
            shownKind = MediaKind::Kind::None;
        }
        ui.sumFilesGained->setEnabled(!f.download);
        ui.labelText_Gained->setEnabled(!f.download);
    }
    // The icon is drawn again only when the kind changes.
    if (!f.download && f.kind != shownKind && f.kind != MediaKind::Kind::None) {
        shownKind = f.kind;
        ui.FileFormatIcon->setPixmap(kindIcon(f.kind));
    }
}

void Sonvel::updateGUI() {
    ui.Time->setText(RunClock::elapsedText(run->elapsedMs() / 1000));
}

void Sonvel::addToErrorlog(const QString& line) {
    errorLog.append(line);
}

void Sonvel::showErrors(const RunSummary* summary) {
    // The notice is settled before the early returns below, because it can be the one thing that
    // makes the log worth opening.
    if (!standInNotice.isEmpty()) {
        const bool scanned =
            std::any_of(reportRows.cbegin(), reportRows.cend(), [this](const GainFileEnd& end) {
                // Suffixes are compared in lower case: "Song.APE" gives "ape" and matches only a
                // kind written that way.
                return standInKinds.contains(QFileInfo(end.path).suffix().toLower());
            });
        // The position is held to the log's length, since inserting past the end would pad the gap
        // with spaces.
        if (scanned)
            errorLog.insert(qMin(standInAt, errorLog.size()), standInNotice);
        standInNotice.clear();
    }
    // Quit after the run, as asked: only a failure keeps the log open for a person.
    if (summary && !summary->stopped && run->settings().autoExit && !logHasFailure)
        return;
    // The scanner's measurements are worth a look even when nothing failed.
    const bool measured = std::any_of(reportRows.cbegin(), reportRows.cend(),
                                      [](const GainFileEnd& end) { return end.loudness; });
    if (errorLog.isEmpty() && !measured)
        return;
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Errorlog"));
    dialog.setMinimumSize(850, 500);
    auto* text = new QTextEdit(&dialog);
    text->setReadOnly(true);
    // A scanner run with nothing to report still says so, above its report's button.
    QString shown = errorLog.isEmpty()
                        ? tr("<font color='green'>Files measured: %1. None failed.</font><br>")
                              .arg(reportRows.size())
                        : errorLog;
    // What the run did, in a line or two, at the end of its log.
    if (summary) {
        // The log is HTML while this is plain text, so it is escaped before it is joined.
        shown += QStringLiteral("<br>") + runDoneText(*summary).toHtmlEscaped();
        if (summary->gained > 0 || summary->filesRenamed > 0 || summary->foldersRenamed > 0 ||
            summary->coversSaved > 0 || summary->coversEmbedded > 0)
            shown += QLatin1Char(' ') + tr("\"Undo last run\" in the menu takes it back.");
        shown += QStringLiteral("<br>");
    }
    text->setHtml(shown);
    auto* close = new QPushButton(tr("Close"), &dialog);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(text, 0, 0, 1, 2);
    if (!reportRows.isEmpty()) {
        auto* save = new QPushButton(tr("Save report..."), &dialog);
        save->setObjectName(QStringLiteral("saveReport"));
        // The lambda holds the dialog by reference, which works because exec() below keeps this
        // function running while the button can be clicked.
        connect(save, &QPushButton::clicked, &dialog, [this, &dialog] {
            const QString path = QFileDialog::getSaveFileName(
                &dialog, tr("Save report"), QDir::homePath() + QStringLiteral("/loudness.tsv"),
                tr("Tab-separated tables (*.tsv)"));
            if (path.isEmpty())
                return;
            QString why;
            if (!ScanReport::save(path, reportRows, &why))
                QMessageBox::warning(&dialog, QStringLiteral("Sonvel"),
                                     tr("The report could not be saved to %1: %2")
                                         .arg(path.toHtmlEscaped(), why.toHtmlEscaped()));
        });
        layout->addWidget(save, 1, 0);
    }
    layout->addWidget(close, 1, 1);
    dialog.exec();
}

// Only asks the run to stop; the menu and the panel stay as they are until showEnd.
void Sonvel::cancelOperation() {
    run->stop();
}
