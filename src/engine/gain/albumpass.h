#pragma once

#include "gain/gainrules.h"

#include <QList>
#include <QObject>
#include <QString>

class SonvelRun;
struct ToolRunEnd;

/// The album pass: the run's files split into album groups (GainRules::albumGroups), each
/// group one run of its kind's album tool, up to core.parallelJobs groups at once through the
/// run's tool pool. Each file is counted from what the tool said of it when its group ends;
/// files dropped while the pass runs make groups of their own. The pass's end hands the list
/// to the renamer.
class AlbumGainPass : public QObject {
    Q_OBJECT
public:
    explicit AlbumGainPass(SonvelRun& run);
    ~AlbumGainPass() override;

    /// Starts the pass, or takes the files dropped meanwhile into new groups and starts
    /// groups as room comes free.
    void processFiles_AlbumGain();
    /// Shows the figures of the groups under way again (the progress of their tools).
    void processOutput_AlbumGain() { showFigures(); }
    /// The run without gain: hands the list to the renamer or ends the run.
    void processAlbumGain_Coverdownload();
    /// Ends every album tool under way; none of their files is counted.
    void closeTools();

    /// The groups waiting for a tool and those under way, for a look from outside.
    const QList<GainRules::AlbumGroup>& waitingGroups() const { return waiting; }
    QStringList filesUnderWay() const;

private:
    struct Running {
        int id = 0;
        GainRules::AlbumGroup group;
        // Files of the group the tool's progress lines have passed, for the bar.
        int analysed = 0;
    };

    void startGroup(GainRules::AlbumGroup group);
    void groupEnded(int id, const ToolRunEnd& end);
    void progress(int id, const QByteArray& output);
    void showFigures();

    SonvelRun& run;
    QList<GainRules::AlbumGroup> waiting;
    QList<Running> running;
    // Entries of the run's list already put into groups.
    int grouped = 0;
    int nextId = 0;
};
