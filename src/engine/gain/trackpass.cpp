/*
 * Feeds a list of files to their gain tools through the pool given in the setup. start() and add()
 * fill the list, startMore() draws from it through takeNext() while the pool has room, and
 * fileRan() books a finished tool out, reports its file and calls startMore() again until nothing
 * is left. underWay, toolPaths and copiesInUse follow the running tools, while taken lasts for the
 * whole pass.
 */
#include "gain/trackpass.h"

#include "gain/gainrules.h"
#include "gain/toolfiles.h"
#include "gain/toolpool.h"

using GainTools::Kind;

TrackGainPass::~TrackGainPass() = default;

void TrackGainPass::start(const GainPassSetup& given, const QStringList& list) {
    // Must come before the new setup is stored, since it stops the tools in the old setup's pool.
    stop();
    setup = given;
    files = list;
    started = 0;
    deferred.clear();
    copiesInUse.clear();
    taken.clear();
    running = true;
    setup.pool->setLimit(setup.settings.parallelJobs);
    startMore();
}

void TrackGainPass::add(const QStringList& more) {
    if (!running)
        return;
    // A drop during the pass makes the list longer; its files start as room comes free.
    files += more;
    startMore();
}

void TrackGainPass::stop() {
    if (!running)
        return;
    running = false;
    setup.pool->stopAll();
    // Comes after the kill, as a living tool could still be writing its copy, and before
    // toolPaths, which holds the names to look beside, is cleared.
    ToolFiles::removeLeftoverCopies(toolPaths.values());
    underWay.clear();
    toolPaths.clear();
    deferred.clear();
    copiesInUse.clear();
}

void TrackGainPass::reportProgress() {
    // The newest file under way: with several tools running, the labels follow the starts.
    GainProgress progress;
    if (!underWay.isEmpty()) {
        progress.file = underWay.last();
        progress.kind = GainTools::kindOf(progress.file);
    }
    Q_EMIT progressChanged(progress);
}

std::optional<QString> TrackGainPass::takeNext() {
    // A file passed over earlier goes first once its temporary copy's name is free again.
    for (qsizetype i = 0; i < deferred.size(); ++i) {
        if (!copiesInUse.contains(ToolFiles::temporaryCopyOf(ToolFiles::toolPath(deferred.at(i)))))
            return deferred.takeAt(i);
    }
    // With a.mp3 running, a.m4a would share its temporary copy, so it moves to deferred and the
    // loop goes on to, say, b.flac, whose copy name is empty and cannot clash.
    while (started < files.size()) {
        const QString path = files.at(started++);
        const QString copy = ToolFiles::temporaryCopyOf(ToolFiles::toolPath(path));
        if (!copy.isEmpty() && copiesInUse.contains(copy)) {
            deferred.append(path);
            continue;
        }
        return path;
    }
    return std::nullopt;
}

void TrackGainPass::startMore() {
    const GainTools::ToolPaths paths = GainTools::pathsOf(setup.settings.tools);
    // running is asked anew each round because a slot connected to fileEnded may call stop().
    while (running && setup.pool->hasRoom()) {
        const std::optional<QString> next = takeNext();
        if (!next)
            break;
        const QString path = *next;
        const Kind kind = GainTools::kindOf(path);
        if (std::optional<LogEntry> refused = ToolFiles::refusal(path)) {
            Q_EMIT fileEnded({path, GainFileEnd::Outcome::Failed, refused, std::nullopt});
            continue;
        }
        if (kind == Kind::None) {
            LogEntry entry;
            entry.kind = LogEntry::NotValid;
            entry.path = path;
            Q_EMIT fileEnded({path, GainFileEnd::Outcome::Failed, entry, std::nullopt});
            continue;
        }
        // A link is gained through the file it points to; the results name that file. A file
        // reached twice (by its name and through a link) is gained once.
        const QString tool = ToolFiles::toolPath(path);
        // With two jobs, an mp3 listed twice meets the copy check first: the second entry is
        // deferred while the first runs, then ends here.
        if (taken.contains(tool)) {
            Q_EMIT fileEnded({path, GainFileEnd::Outcome::Skipped, std::nullopt, std::nullopt});
            continue;
        }
        taken.insert(tool);
        underWay.append(path);
        toolPaths.insert(path, tool);
        const QString copy = ToolFiles::temporaryCopyOf(tool);
        if (!copy.isEmpty())
            copiesInUse.insert(copy);
        // The returned slot needs no check for -1: hasRoom() held at the top of this round, and
        // each emit above ends its round.
        setup.pool->start(
            GainTools::programFor(kind, paths),
            GainTools::trackArguments(kind, setup.settings.targetVolume, tool),
            [this, path, tool, kind](const ToolRunEnd& end) { fileRan(path, tool, kind, end); });
    }
    if (!running)
        return;
    reportProgress();
    if (underWay.isEmpty() && deferred.isEmpty() && started >= files.size()) {
        // Cleared before the signal, so that a slot may start() the next pass at once: the stop()
        // in it then returns early.
        running = false;
        Q_EMIT finished();
    }
}

void TrackGainPass::fileRan(const QString& path, const QString& tool, Kind kind,
                            const ToolRunEnd& end) {
    underWay.removeOne(path);
    toolPaths.remove(path);
    // Must be freed before startMore() below, or a file deferred for this copy would stay
    // deferred, and with no other tool running the pass would not finish.
    copiesInUse.remove(ToolFiles::temporaryCopyOf(tool));
    if (end.failedToStart)
        Q_EMIT fileEnded(GainRules::notStarted(path, end.program));
    else
        Q_EMIT fileEnded(GainRules::fileEnd(
            path, GainRules::trackResult(kind, tool, GainTools::outputText(end.output), end.end)));
    startMore();
}
