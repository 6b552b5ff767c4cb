#include "gaintools.h"
#include "renamefiles.h"
#include "sonvel.h"

#include <QPixmap>

using GainTools::ChunkEffect;
using GainTools::Kind;

namespace {
// Not translated: shown as the tools' own words.
const char* const metaflacBusyText = "Executing Metaflac, please wait";
} // namespace

void Sonvel::processFiles_AlbumGain() {
    // A start request while the album tool runs starts nothing and counts nothing.
    if (metaflacProcess->state() != QProcess::NotRunning) {
        ui.Statustext->setText(QString::fromLatin1(metaflacBusyText));
        return;
    }
    if (albumGainProcess->state() != QProcess::NotRunning || fileList.isEmpty())
        return;

    const Kind kind = GainTools::kindOf(fileList.first());
    if (kind == Kind::None)
        return;
    ui.FileFormatIcon->setPixmap(QPixmap(GainTools::iconFor(kind)));
    const QStringList arguments = GainTools::narrowAlbum(fileList, kind);
    albumSize = int(fileList.size());
    albumRunOutstanding = true;

    if (kind == Kind::Flac) {
        ui.Statustext->setText(QString::fromLatin1(metaflacBusyText));
        ui.progressBar->setMaximum(0);
        metaflacProcess->setProgram(GainTools::programFor(kind, gainToolPaths()));
        metaflacProcess->setArguments(arguments);
        metaflacProcess->start(QIODevice::ReadWrite);
        return;
    }

    albumGainProcess->setProgram(GainTools::programFor(kind, gainToolPaths()));
    albumGainProcess->setArguments(arguments);
    albumGainProcess->start(QIODevice::ReadWrite);
    processOutput_AlbumGain();
}

void Sonvel::processOutput_AlbumGain() {
    // Output that arrives after the run was ended here (while the tool is being closed) has
    // nothing left to count.
    if (!albumRunOutstanding)
        return;

    const QString chunk = GainTools::outputText(albumGainProcess->readAll());
    const int total = int(fileList.size());
    switch (GainTools::chunkEffect(chunk, albumPassText, currentIndex, total, albumSize)) {
    case ChunkEffect::Repeat:
        return;
    case ChunkEffect::AlreadyGained:
        albumRunOutstanding = false;
        setGUI_To(2, QStringLiteral("No need to update files"));
        return;
    case ChunkEffect::PastEnd:
        albumPassText = chunk;
        return;
    case ChunkEffect::CountsFile:
        ++currentIndex;
        ++totalFilesProcessed;
        ++totalFilesGained;
        break;
    case ChunkEffect::NoCount:
        break;
    }

    const bool pastEnd = currentIndex >= total;
    updateGUIInfos(ui.Statustext->text(),
                   pastEnd ? QString() : GainTools::folderLabel(fileList.at(currentIndex)),
                   GainTools::cutLabel(FilenameWithoutPath(currentIndex)),
                   qMax(0, total - currentIndex), errorCount, skippedCount,
                   qMax(0, currentIndex - skippedCount - errorCount), currentIndex, total, false);
    albumPassText = chunk;
}

void Sonvel::logAlbumToolExit(QProcess* process) {
    // A tool killed by Stop or by the end of the run is not a failure of the tool.
    if (cancelRequested || process->exitStatus() != QProcess::NormalExit ||
        process->exitCode() == 0)
        return;
    addToErrorlog(
        tr("<font color='red'>%1 ended with exit status %2</font><br>")
            .arg(process->program().toHtmlEscaped(), QString::number(process->exitCode())));
}

void Sonvel::albumToolFailedToStart(QProcess* process) {
    if (!albumRunOutstanding || process->state() != QProcess::NotRunning || cancelRequested)
        return;
    albumRunOutstanding = false;
    addToErrorlog(
        tr("<font color='red'>Cannot start %1</font><br>").arg(process->program().toHtmlEscaped()));
    // The FLAC album's busy indicator would go on turning under status 1.
    ui.progressBar->setMaximum(100);
    ui.progressBar->reset();
    setGUI_To(1, QString());
    resetVariables();
}

void Sonvel::processAlbumGain_Coverdownload() {
    if (albumRunOutstanding && albumGainProcess->state() == QProcess::NotRunning) {
        albumRunOutstanding = false;
        logAlbumToolExit(albumGainProcess);
    }
    // Stop killed the tool: its end must not hand the half-gained album to the renamer.
    if (cancelRequested) {
        setGUI_To(2, QString());
        return;
    }

    if (gainOnly) {
        setGUI_To(2, QString());
    } else if ((autorenameFiles || autorenameFolders || downloadCovers) && id3v2Found) {
        dropsAllowed = false;
        renamer->startRenaming(fileList, autorenameFiles, autorenameFolders, downloadCovers,
                               folderTemplate, fileTemplate, searchEngine);
        return;
    } else {
        setGUI_To(1, QString());
        resetVariables();
    }
    if (autoExit)
        Quit();
}
