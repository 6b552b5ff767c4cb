#include "gain/trackpass.h"

#include "run/sonvelrun.h"

#include <QProcess>
#include <QTimer>

using GainTools::Kind;
using GainTools::Outcome;

TrackGainPass::TrackGainPass(SonvelRun& run)
    : QObject(&run)
    , run(run) {
    trackGainProcess = new QProcess(this);
    trackGainProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(trackGainProcess, &QProcess::finished, this, &TrackGainPass::processFiles_TrackGain);
    // A program that cannot be started gives errorOccurred(FailedToStart) and never
    // finished(), so without this the pass would wait until Stop.
    connect(trackGainProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !trackRunOutstanding)
            return;
        trackStartFailed = true;
        // Go on from the event loop, never from inside start().
        QTimer::singleShot(0, this, [this] { trackToolFailedToStart(); });
    });
}

TrackGainPass::~TrackGainPass() {
    // A tool still running is killed when its process object goes; its finished signal must
    // not reach the half-destroyed pass.
    trackGainProcess->disconnect(this);
}

void TrackGainPass::trackToolFailedToStart() {
    // Taken already by a step in between, or the run was stopped meanwhile.
    if (!trackStartFailed || !trackRunOutstanding || run.core.currentIndex == 0 ||
        trackGainProcess->state() != QProcess::NotRunning)
        return;
    processFiles_TrackGain();
}

void TrackGainPass::showRunningTrackFile() {
    // A new status 0 blanked the panel while a file is still being gained: show it again.
    Core& core = run.core;
    const int finished = core.currentIndex - 1;
    const int total = int(core.fileList.size());
    PanelFigures figures = run.panel();
    figures.folder = GainTools::folderLabel(core.currentFile);
    figures.file = GainTools::cutLabel(CoreRules::bareName(core.currentFile));
    figures.toDo = total - finished;
    figures.errors = core.errorCount;
    figures.skipped = core.skippedCount;
    figures.gained = qMax(0, finished - core.skippedCount - core.errorCount);
    figures.value = finished;
    figures.maximum = total;
    figures.download = false;
    run.showFigures(figures);
}

void TrackGainPass::processFiles_TrackGain() {
    Core& core = run.core;
    // A fresh run: nothing of an earlier one is outstanding.
    if (core.currentIndex == 0) {
        trackRunOutstanding = false;
        trackStartFailed = false;
    }
    // A start request while the tool still works on a file starts nothing: that file's end
    // carries the pass on, and takes the files added meanwhile.
    if (trackRunOutstanding && trackGainProcess->state() != QProcess::NotRunning) {
        showRunningTrackFile();
        return;
    }

    if (core.cancelRequested) {
        trackRunOutstanding = false;
        trackStartFailed = false;
        run.setGUI_To(2);
        core.resetVariables();
        return;
    }

    processOutput();

    const int total = int(core.fileList.size());
    PanelFigures figures = run.panel();
    if (core.currentIndex < total) {
        const QString entry = core.fileList.at(core.currentIndex);
        figures.folder = GainTools::folderLabel(entry);
        figures.file = GainTools::cutLabel(core.FilenameWithoutPath(core.currentIndex));
        const Kind kind = GainTools::kindOf(entry);
        if (kind != Kind::None) {
            run.showKind(kind);
            trackGainProcess->setProgram(GainTools::programFor(kind, run.gainToolPaths()));
            trackGainProcess->setArguments(
                GainTools::trackArguments(kind, core.targetVolume, entry));
            trackRunOutstanding = true;
            trackGainProcess->start(QIODevice::ReadWrite);
        }
    }

    figures.toDo = total - core.currentIndex;
    figures.errors = core.errorCount;
    figures.skipped = core.skippedCount;
    figures.gained = qMax(0, core.currentIndex - core.skippedCount - core.errorCount);
    figures.value = core.currentIndex;
    figures.maximum = total;
    figures.download = false;
    run.showFigures(figures);

    if (core.currentIndex < total) {
        core.currentFile = core.fileList.at(core.currentIndex);
        ++core.currentIndex;
        ++core.totalFilesProcessed;
        ++core.totalFilesGained;
        return;
    }

    // The end of the pass.
    if (core.autorenameFiles || core.autorenameFolders || core.downloadCovers) {
        if (!run.gainOnly) {
            run.startRenaming();
            return;
        }
        run.setGUI_To(2);
    } else {
        run.setGUI_To(1);
        core.resetVariables();
    }
    if (core.autoExit)
        run.requestQuit();
}

void TrackGainPass::processOutput() {
    // On the first step of a run nothing has run yet.
    if (!trackRunOutstanding)
        return;
    trackRunOutstanding = false;

    Core& core = run.core;
    LogEntry entry;
    entry.path = core.currentFile;
    auto fail = [&](LogEntry::Kind kind) {
        ++core.errorCount;
        --core.totalFilesGained;
        entry.kind = kind;
        run.log(entry);
    };

    if (trackStartFailed) {
        trackStartFailed = false;
        entry.detail = trackGainProcess->program();
        fail(LogEntry::CannotStartTrack);
        return;
    }

    const QString text = GainTools::outputText(trackGainProcess->readAll());
    GainTools::ToolEnd end;
    end.crashed = trackGainProcess->exitStatus() == QProcess::CrashExit;
    end.exitCode = trackGainProcess->exitCode();

    switch (GainTools::classify(text, end)) {
    case Outcome::NotValid:
        fail(LogEntry::NotValid);
        break;
    case Outcome::CannotRead:
        fail(LogEntry::CannotRead);
        break;
    case Outcome::CannotWrite:
        fail(LogEntry::CannotWrite);
        break;
    case Outcome::Skipped:
        ++core.skippedCount;
        --core.totalFilesGained;
        if (core.logSkippedFiles) {
            entry.kind = LogEntry::AlreadyGained;
            run.log(entry);
        }
        break;
    case Outcome::ToolFailed:
        entry.code = end.exitCode;
        fail(end.crashed ? LogEntry::ToolCrashed : LogEntry::ToolFailed);
        break;
    case Outcome::Gained:
        break;
    }
}
