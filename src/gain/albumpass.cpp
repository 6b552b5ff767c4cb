#include "gain/albumpass.h"

#include "gain/gaintools.h"
#include "run/sonvelrun.h"

#include <QProcess>
#include <QTimer>

using GainTools::ChunkEffect;
using GainTools::Kind;

namespace {
// Not translated: shown as the tools' own words.
const char* const metaflacBusyText = "Executing Metaflac, please wait";
} // namespace

AlbumGainPass::AlbumGainPass(SonvelRun& run)
    : QObject(&run)
    , run(run) {
    albumGainProcess = new QProcess(this);
    albumGainProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(albumGainProcess, &QProcess::readyRead, this, &AlbumGainPass::processOutput_AlbumGain);
    connect(albumGainProcess, &QProcess::finished, this,
            &AlbumGainPass::processAlbumGain_Coverdownload);

    metaflacProcess = new QProcess(this);
    connect(metaflacProcess, &QProcess::finished, this, [this] { this->run.setGUI_To(2); });

    for (QProcess* process : {albumGainProcess, metaflacProcess}) {
        connect(process, &QProcess::errorOccurred, this,
                [this, process](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart)
                        QTimer::singleShot(0, this,
                                           [this, process] { albumToolFailedToStart(process); });
                });
    }
    // metaflac's end goes straight to the end of the run; its exit status is looked at just
    // before, when the process has ended and its read channel closes.
    connect(metaflacProcess, &QProcess::readChannelFinished, this, [this] {
        if (albumRunOutstanding && metaflacProcess->state() == QProcess::NotRunning) {
            albumRunOutstanding = false;
            logAlbumToolExit(metaflacProcess);
        }
    });
}

AlbumGainPass::~AlbumGainPass() {
    for (QProcess* process : {albumGainProcess, metaflacProcess})
        process->disconnect(this);
}

void AlbumGainPass::closeTools() {
    metaflacProcess->close();
    albumGainProcess->close();
}

void AlbumGainPass::processFiles_AlbumGain() {
    Core& core = run.core;
    // A start request while the album tool runs starts nothing and counts nothing.
    if (metaflacProcess->state() != QProcess::NotRunning) {
        run.showStatusText(QString::fromLatin1(metaflacBusyText));
        return;
    }
    if (albumGainProcess->state() != QProcess::NotRunning || core.fileList.isEmpty())
        return;

    const Kind kind = GainTools::kindOf(core.fileList.first());
    if (kind == Kind::None)
        return;
    run.showKind(kind);
    const QStringList arguments = GainTools::narrowAlbum(core.fileList, kind);
    albumSize = int(core.fileList.size());
    albumRunOutstanding = true;

    if (kind == Kind::Flac) {
        run.showStatusText(QString::fromLatin1(metaflacBusyText));
        run.setBusy(true);
        metaflacProcess->setProgram(GainTools::programFor(kind, run.gainToolPaths()));
        metaflacProcess->setArguments(arguments);
        metaflacProcess->start(QIODevice::ReadWrite);
        return;
    }

    albumGainProcess->setProgram(GainTools::programFor(kind, run.gainToolPaths()));
    albumGainProcess->setArguments(arguments);
    albumGainProcess->start(QIODevice::ReadWrite);
    processOutput_AlbumGain();
}

void AlbumGainPass::processOutput_AlbumGain() {
    // Output that arrives after the run was ended here (while the tool is being closed) has
    // nothing left to count.
    if (!albumRunOutstanding)
        return;

    Core& core = run.core;
    const QString chunk = GainTools::outputText(albumGainProcess->readAll());
    const int total = int(core.fileList.size());
    switch (GainTools::chunkEffect(chunk, albumPassText, core.currentIndex, total, albumSize)) {
    case ChunkEffect::Repeat:
        return;
    case ChunkEffect::AlreadyGained:
        albumRunOutstanding = false;
        run.setGUI_To(2, QStringLiteral("No need to update files"));
        return;
    case ChunkEffect::PastEnd:
        albumPassText = chunk;
        return;
    case ChunkEffect::CountsFile:
        ++core.currentIndex;
        ++core.totalFilesProcessed;
        ++core.totalFilesGained;
        break;
    case ChunkEffect::NoCount:
        break;
    }

    const bool pastEnd = core.currentIndex >= total;
    PanelFigures figures = run.panel();
    figures.folder =
        pastEnd ? QString() : GainTools::folderLabel(core.fileList.at(core.currentIndex));
    figures.file = GainTools::cutLabel(core.FilenameWithoutPath(core.currentIndex));
    figures.toDo = qMax(0, total - core.currentIndex);
    figures.errors = core.errorCount;
    figures.skipped = core.skippedCount;
    figures.gained = qMax(0, core.currentIndex - core.skippedCount - core.errorCount);
    figures.value = core.currentIndex;
    figures.maximum = total;
    figures.download = false;
    run.showFigures(figures);
    albumPassText = chunk;
}

void AlbumGainPass::logAlbumToolExit(QProcess* process) {
    // A tool killed by Stop or by the end of the run is not a failure of the tool.
    if (run.core.cancelRequested || process->exitStatus() != QProcess::NormalExit ||
        process->exitCode() == 0)
        return;
    LogEntry entry;
    entry.kind = LogEntry::AlbumToolExit;
    entry.detail = process->program();
    entry.code = process->exitCode();
    run.log(entry);
}

void AlbumGainPass::albumToolFailedToStart(QProcess* process) {
    if (!albumRunOutstanding || process->state() != QProcess::NotRunning ||
        run.core.cancelRequested)
        return;
    albumRunOutstanding = false;
    LogEntry entry;
    entry.kind = LogEntry::CannotStartAlbum;
    entry.detail = process->program();
    run.log(entry);
    // The FLAC album's busy indicator would go on turning under status 1.
    run.setBusy(false);
    run.setGUI_To(1);
    run.core.resetVariables();
}

void AlbumGainPass::processAlbumGain_Coverdownload() {
    Core& core = run.core;
    if (albumRunOutstanding && albumGainProcess->state() == QProcess::NotRunning) {
        albumRunOutstanding = false;
        logAlbumToolExit(albumGainProcess);
    }
    // Stop killed the tool: its end must not hand the half-gained album to the renamer.
    if (core.cancelRequested) {
        run.setGUI_To(2);
        return;
    }

    if (run.gainOnly) {
        run.setGUI_To(2);
    } else if (core.autorenameFiles || core.autorenameFolders || core.downloadCovers) {
        run.startRenaming();
        return;
    } else {
        run.setGUI_To(1);
        core.resetVariables();
    }
    if (core.autoExit)
        run.requestQuit();
}
