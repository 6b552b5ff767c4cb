#pragma once

#include "base/logentry.h"
#include "run/core.h"
#include "run/runpanel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>

class SonvelRun;

/// The command-line program's side of one run: it starts the run, shows its progress and log
/// on stderr, and tells how it ended.
class CliRun : public QObject {
    Q_OBJECT
public:
    /// Exit statuses of the program.
    enum ExitStatus { Success = 0, Failures = 1, Usage = 2, Interrupted = 130 };

    CliRun(SonvelRun& run, Core& core, bool quiet, QObject* parent = nullptr);

    /// Runs over paths until the run ends; returns the exit status.
    int exec(const QStringList& paths);
    /// Stop, from a signal: the run is stopped as the window's Stop does.
    void interrupt();

    /// The summary line printed on stdout at the end.
    QString summary() const;

private:
    void showFigures(const PanelFigures& figures);
    void showStatus(int status, const QString& text);
    void showEntry(const LogEntry& entry);
    void drawProgress();
    void clearProgress();
    void printLine(const QString& line);

    SonvelRun& run;
    Core& core;
    bool quiet = false;
    bool terminal = false;
    bool ended = false;
    bool interrupted = false;
    bool progressShown = false;
    int gained = 0;
    int skipped = 0;
    int failures = 0;
    int otherFailures = 0;
    int errors = 0;
    QString elapsed = QStringLiteral("00:00:00");
    PanelFigures figures;
    QString lastPlainProgress;
    QElapsedTimer clock;
    QTimer ticker;
};
