#pragma once

#include "base/logentry.h"
#include "run/runpanel.h"
#include "run/runtally.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class SonvelRun;

/// The command-line program's side of one run: it starts the run, shows its progress and log
/// on stderr, and tells how it ended.
class CliRun : public QObject {
    Q_OBJECT
public:
    /// Exit statuses of the program.
    enum ExitStatus { Success = 0, Failures = 1, Usage = 2, Interrupted = 130 };

    CliRun(SonvelRun& run, bool quiet, QObject* parent = nullptr);

    /// Runs over paths until the run ends; returns the exit status.
    int exec(const QStringList& paths, bool gainOnly = false);
    /// Stop, from a signal: the run is stopped as the window's Stop does.
    void interrupt();

    /// The summary line printed on stdout at the end.
    QString summary() const;
    /// How the run ended.
    const RunSummary& result() const { return ending; }

private:
    void showFigures(const PanelFigures& figures);
    void showEnd(const RunSummary& summary);
    void showEntry(const LogEntry& entry);
    void drawProgress();
    void clearProgress();
    void printLine(const QString& line);

    SonvelRun& run;
    bool quiet = false;
    bool terminal = false;
    bool ended = false;
    bool interrupted = false;
    bool progressShown = false;
    RunSummary ending;
    PanelFigures figures;
    QString lastPlainProgress;
    QElapsedTimer clock;
    QTimer ticker;
};
