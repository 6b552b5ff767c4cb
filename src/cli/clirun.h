#pragma once

#include "base/logentry.h"
#include "rename/renameplan.h"
#include "run/runpanel.h"
#include "run/runtally.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class SonvelRun;
struct GainFileEnd;

/// The command line's side of the plan: the dry run prints every planned rename and what the
/// gain would write, and does nothing; --preview prints the plan and asks on the terminal.
/// With json the lines are kept for the summary's object instead of printed.
class CliPlan {
public:
    enum class Mode { DryRun, Ask };
    CliPlan(Mode mode, bool json, FILE* answers = stdin)
        : mode(mode)
        , json(json)
        , answers(answers) {}

    /// Prints plan (a dry run unticks every entry) and, with Ask, asks whether to rename as
    /// shown; false for no.
    bool reviewRenames(QList<PlannedRename>& plan);
    /// A file's gain as a dry run measured it: the line of what would be written.
    void measured(const GainFileEnd& end);

    /// The plan was shown, and how many of its renames cannot be done as planned.
    bool shown = false;
    int conflicts = 0;
    /// The person said no to the plan.
    bool declined = false;
    /// For the JSON summary: the planned renames and the measured gains.
    QJsonArray renames;
    QJsonArray gains;

private:
    Mode mode;
    bool json;
    FILE* answers;
};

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

    /// The summary line printed on stdout at the end: what the run did, and its time.
    QString summary() const;
    /// The summary as one JSON object's members, with stable keys (the README lists them).
    QJsonObject summaryJson() const;
    /// Prints the end on stdout: the summary line and how to undo, or with json the one
    /// object (the exit status, and a dry run's plan and measurements, with it).
    void printSummary(int status, const CliPlan* dryRun, bool json) const;
    /// Whether the run changed anything that --undo takes back.
    bool changedAnything() const;

    /// text with its control characters shown as \xNN, so that a name with an escape
    /// sequence or a newline in it prints as one harmless line.
    static QString printable(const QString& text);
    /// How the run ended.
    const RunSummary& result() const { return ending; }

private:
    void showFigures(const PanelFigures& shown);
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
