#pragma once

#include "gain/gainpass.h"
#include "gain/gainrules.h"
#include "gain/toolfiles.h"

#include <QList>
#include <QSet>
#include <QString>

struct ToolRunEnd;

/// The album pass: the files split into album groups (GainRules::albumGroups), each group one
/// run of its kind's album tool, up to parallelJobs groups at once through the run's tool pool.
/// Each file is reported from what the tool said of it when its group ends; files added while
/// the pass runs make groups of their own. An album with a file whose temporary copy a running
/// album's tool may write waits until that tool has ended. A file given under a second name
/// (a link beside it, another spelling of its folder) is gained once and counts once in its
/// album: the second name is told by the identity the walk fixed and reported Skipped.
class AlbumGainPass : public GainPass {
    Q_OBJECT
public:
    using GainPass::GainPass;
    ~AlbumGainPass() override;

    void start(const GainPassSetup& given, const QStringList& files) override;
    void add(const QStringList& files, const FileIdentities& given = FileIdentities()) override;
    void stop() override;

private:
    struct Running {
        int id = 0;
        GainRules::AlbumGroup group;
        // The same files as their tool is given them (FileIdentity::path).
        GainRules::AlbumGroup tools;
        // Files of the group the tool's progress lines have passed, for the bar.
        int analysed = 0;
        // How much of the tool's output the progress has looked at already.
        qsizetype scanned = 0;
        // vorbisgain's files whose analysis has ended, by the names it printed.
        QSet<QString> oggAnalysed;
        // The temporary copies its tool writes (one after another; ToolFiles::copyKey()).
        QStringList copies;
        // The tool's files as they were when it started, in the order of tools.files: a file
        // it replaced was changed, whatever its exit status says.
        QList<FileIdentity> before;
        // The files as the run found them, held open: what the tool leaves gets their owner,
        // mode and attributes.
        ToolFiles::Originals originals;
    };

    void startMore();
    void startGroup(GainRules::AlbumGroup group);
    /// Starts the tool over the album of id, which is among the running ones.
    void startTool(int id, const QString& program);
    void groupEnded(int id, const ToolRunEnd& end);
    void progress(int id, const QByteArray& output);
    void reportProgress();

    GainPassSetup setup;
    QList<GainRules::AlbumGroup> waiting;
    QList<Running> running;
    // What each file given is, as the walk fixed it (or the pass, for a file given without).
    FileIdentities identities;
    // The temporary copies of the running albums' tools.
    QSet<QString> copiesInUse;
    // The files this pass has judged: each goes to a tool once, under the first of its names.
    ToolFiles::Taken taken;
    int nextId = 0;
    bool active = false;
};
