#pragma once

#include "gain/gainpass.h"
#include "gain/toolfiles.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

struct ToolRunEnd;

/// The track pass: one tool run per file, up to parallelJobs at once through the run's tool
/// pool, started in list order. Each file is reported when its own run ends; with one job
/// the files go one after another. A file whose tool would write its temporary copy where a
/// running tool writes its own waits until that tool has ended. A file given under a second
/// name (a link beside it, another spelling of its folder) is gained once: the second name is
/// told by the identity the walk fixed and reported Skipped before anything of it is looked at.
class TrackGainPass : public GainPass {
    Q_OBJECT
public:
    using GainPass::GainPass;
    ~TrackGainPass() override;

    void start(const GainPassSetup& given, const QStringList& list) override;
    void add(const QStringList& more, const FileIdentities& given = FileIdentities()) override;
    void stop() override;

private:
    /// Starts as many files as there is room for; reports the end when none is left.
    void startMore();
    /// The next file that may start now, if any.
    std::optional<QString> takeNext();
    void fileRan(const QString& path, const QString& tool, MediaKind::Kind kind,
                 const ToolRunEnd& end, const FileIdentity& before);
    void reportProgress();

    GainPassSetup setup;
    QStringList files;
    // Files started so far, in the order of files.
    int started = 0;
    QStringList underWay;
    // What each file given is, as the walk fixed it (or the pass, for a file given without).
    FileIdentities identities;
    // The path each file under way was given to its tool as (FileIdentity::path).
    QHash<QString, QString> toolPaths;
    // Files passed over because a running tool writes its temporary copy under their copy's
    // name, in the order they were passed over.
    QStringList deferred;
    // The temporary copies of the tools running now (ToolFiles::copyKey()).
    QSet<QString> copiesInUse;
    // The files this pass has judged: each goes to a tool once, under the first of its names.
    ToolFiles::Taken taken;
    bool running = false;
};
