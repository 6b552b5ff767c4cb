#include "gain/trackpass.h"

#include "gain/gainrules.h"
#include "gain/toolpool.h"
#include "run/sonvelrun.h"

using GainTools::Kind;

TrackGainPass::TrackGainPass(SonvelRun& run)
    : QObject(&run)
    , run(run) {}

TrackGainPass::~TrackGainPass() = default;

void TrackGainPass::stopTools() {
    run.stopTools(underWay);
    underWay.clear();
}

void TrackGainPass::showFigures() {
    // The newest file under way: with several tools running, the labels follow the starts.
    run.showFigures(run.passFigures(underWay.isEmpty() ? QString() : underWay.last()));
}

void TrackGainPass::processFiles_TrackGain() {
    Core& core = run.core;
    ToolPool& pool = *run.tools();
    // A fresh run: nothing of an earlier one is under way.
    if (core.currentIndex == 0 && !underWay.isEmpty())
        stopTools();

    if (core.cancelRequested) {
        stopTools();
        run.setGUI_To(2);
        return;
    }

    pool.setLimit(core.parallelJobs);
    // core.currentIndex counts the files started; a drop during the pass has made the list
    // longer, and its files start as room comes free.
    while (pool.hasRoom() && core.currentIndex < core.fileList.size()) {
        const QString entry = core.fileList.at(core.currentIndex);
        ++core.currentIndex;
        core.currentFile = entry;
        const Kind kind = GainTools::kindOf(entry);
        if (const std::optional<LogEntry> refused = run.refusal(entry)) {
            run.fileFailed(*refused);
            continue;
        }
        if (kind == Kind::None) {
            LogEntry entryLog;
            entryLog.kind = LogEntry::NotValid;
            entryLog.path = entry;
            run.fileFailed(entryLog);
            continue;
        }
        run.showKind(kind);
        underWay.append(entry);
        pool.start(GainTools::programFor(kind, run.gainToolPaths()),
                   GainTools::trackArguments(kind, core.targetVolume, entry),
                   [this, entry, kind](const ToolRunEnd& end) { fileEnded(entry, kind, end); });
    }

    showFigures();
    if (underWay.isEmpty() && core.currentIndex >= core.fileList.size())
        run.endGainPass();
}

void TrackGainPass::fileEnded(const QString& path, Kind kind, const ToolRunEnd& end) {
    underWay.removeOne(path);
    if (end.failedToStart) {
        run.toolNotStarted(path, end.program);
    } else {
        run.fileEnded(
            path, GainRules::trackResult(kind, path, GainTools::outputText(end.output), end.end));
    }
    processFiles_TrackGain();
}
