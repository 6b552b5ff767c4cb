#pragma once

#include "gain/gaintools.h"

#include <QObject>
#include <QStringList>

class SonvelRun;
struct ToolRunEnd;

/// The track pass: one tool run per file of the run's list, up to core.parallelJobs at once,
/// started in list order. Each file is counted when its own run ends; the pass's end hands
/// the list to the renamer or ends the run. With one job the files go one after another.
class TrackGainPass : public QObject {
    Q_OBJECT
public:
    explicit TrackGainPass(SonvelRun& run);
    ~TrackGainPass() override;

    /// Starts as many files as there is room for and ends the pass when none is left; also
    /// the start of the pass, and the way a drop during the pass joins it.
    void processFiles_TrackGain();
    /// Ends every tool under way; none of their files is counted.
    void stopTools();
    /// The files whose tool runs now, in the order they were started.
    const QStringList& filesUnderWay() const { return underWay; }

private:
    void fileEnded(const QString& path, GainTools::Kind kind, const ToolRunEnd& end);
    void showFigures();

    SonvelRun& run;
    QStringList underWay;
};
