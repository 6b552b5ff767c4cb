#pragma once

#include "gain/gaintools.h"

#include <QObject>

class QProcess;
class SonvelRun;

/// The track pass: one tool run per file of the run's list, in list order. Each file's end
/// classifies its output, counts it and starts the next file; the pass's end hands the list
/// to the renamer or ends the run.
class TrackGainPass : public QObject {
    Q_OBJECT
public:
    explicit TrackGainPass(SonvelRun& run);
    ~TrackGainPass() override;

    QProcess* process() const { return trackGainProcess; }

    /// Takes the end of the file under way (if any) and starts the next one; also the start of
    /// the pass, and the way a drop during the pass joins it.
    void processFiles_TrackGain();

private:
    void processOutput();
    void trackToolFailedToStart();
    void showRunningTrackFile();

    SonvelRun& run;
    QProcess* trackGainProcess = nullptr;
    // A file handed to the tool whose end has not been taken yet, and whether that run failed
    // to start (there is no finished() then).
    bool trackRunOutstanding = false;
    bool trackStartFailed = false;
};
