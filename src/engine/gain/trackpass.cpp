#include "gain/trackpass.h"

#include "gain/gainrules.h"
#include "gain/toolfiles.h"
#include "gain/toolpool.h"

using GainTools::Kind;

TrackGainPass::~TrackGainPass() = default;

void TrackGainPass::start(const GainPassSetup& given, const QStringList& list) {
    stop();
    setup = given;
    started = 0;
    identities.clear();
    deferred.clear();
    copiesInUse.clear();
    taken.clear();
    keepIdentities(identities, list, setup.identities);
    files = list;
    running = true;
    setup.pool->setLimit(setup.settings.parallelJobs);
    startMore();
}

void TrackGainPass::add(const QStringList& more, const FileIdentities& given) {
    if (!running)
        return;
    // A drop during the pass makes the list longer; its files start as room comes free.
    keepIdentities(identities, more, given);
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
        const QString& path = deferred.at(i);
        if (!copiesInUse.contains(ToolFiles::copyKey(path, identities.value(path))))
            return deferred.takeAt(i);
    }
    while (started < files.size()) {
        const QString path = files.at(started++);
        const FileIdentity identity = identities.value(path);
        // A second name of a file is reported at once; it never waits for a copy's name.
        if (taken.contains(identity))
            return path;
        const QString copy = ToolFiles::copyKey(path, identity);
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
    while (running && setup.pool->hasRoom()) {
        const std::optional<QString> next = takeNext();
        if (!next)
            break;
        const QString& path = *next;
        const FileIdentity identity = identities.value(path);
        // A file reached twice (by its name and through a link, or by two spellings of its
        // folder) is gained once; its second name counts as done. That is decided first:
        // while the first name's tool replaces the file, the second name may lead nowhere
        // or to half a file.
        if (!taken.take(identity)) {
            Q_EMIT fileEnded({path, GainFileEnd::Outcome::Skipped, std::nullopt, std::nullopt});
            continue;
        }
        const Kind kind = GainTools::kindOf(path);
        if (std::optional<LogEntry> refused = ToolFiles::refusal(path, identity)) {
            Q_EMIT fileEnded({path, GainFileEnd::Outcome::Failed, refused, std::nullopt});
            continue;
        }
        if (kind == Kind::None) {
            Q_EMIT fileEnded({path, GainFileEnd::Outcome::Failed,
                              LogEntry(LogEntry::NotValid, path), std::nullopt});
            continue;
        }
        // A link is gained through the file it points to; the results name that file.
        const QString tool = identity.path;
        ToolFiles::removeAbandonedCopies(tool);
        underWay.append(path);
        toolPaths.insert(path, tool);
        const QString copy = ToolFiles::copyKey(path, identity);
        if (!copy.isEmpty())
            copiesInUse.insert(copy);
        // The file as it is when its tool starts: one the tool replaced was changed.
        const FileIdentity before = FileIdentity::of(tool);
        auto original = std::make_shared<const ToolFiles::Original>(tool);
        setup.pool->start(GainTools::programFor(kind, paths),
                          GainTools::trackArguments(kind, setup.settings.targetVolume, tool),
                          [this, path, tool, kind, copy, before, original](const ToolRunEnd& end) {
                              copiesInUse.remove(copy);
                              // What a stop leaves is kept as what a run's end leaves.
                              original->giveTo(tool);
                              fileRan(path, tool, kind, end, before);
                          });
    }
    if (!running)
        return;
    reportProgress();
    if (underWay.isEmpty() && deferred.isEmpty() && started >= files.size()) {
        running = false;
        Q_EMIT finished();
    }
}

void TrackGainPass::fileRan(const QString& path, const QString& tool, Kind kind,
                            const ToolRunEnd& end, const FileIdentity& before) {
    const bool replaced = ToolFiles::replacedSince(before, tool);
    underWay.removeOne(path);
    toolPaths.remove(path);
    taken.keepReplaced(tool);
    if (end.failedToStart)
        Q_EMIT fileEnded(GainRules::notStarted(path, end.program));
    else
        Q_EMIT fileEnded(GainRules::fileEnd(
            path, GainRules::trackResult(kind, tool, GainTools::outputText(end.output), end.end,
                                         replaced)));
    startMore();
}
