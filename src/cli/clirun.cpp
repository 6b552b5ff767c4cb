/*
 * Drives one run from the command line and turns its signals into terminal output. exec() starts
 * the run and waits in the event loop; the run's signals fill the figures, print log entries and
 * at last set ended and ending, from which the exit status and both forms of the summary are
 * built. Progress and messages go to stderr and summaries to stdout, so the result can be piped on
 * its own. CliPlan serves the same run beside it: it shows the planned renames, answers for them
 * and reports measured gains, either printing at once or collecting JSON that printSummary() puts
 * into its object.
 */
#include "clirun.h"

#include "gain/gainpass.h"
#include "rename/planconflicts.h"
#include "run/runclock.h"
#include "run/sonvelrun.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>

#include <utility>

#include <QJsonObject>

#include <cstdio>

#include <unistd.h>

// Whether there is a terminal is decided once, from stderr, because progress goes there: piping
// stdout keeps the redrawn line, while sending stderr to a file gives plain lines instead.
CliRun::CliRun(SonvelRun& run, bool quiet, QObject* parent)
    : QObject(parent)
    , run(run)
    , quiet(quiet)
    , terminal(isatty(STDERR_FILENO) == 1) {
    connect(&run, &SonvelRun::figuresChanged, this, &CliRun::showFigures);
    connect(&run, &SonvelRun::ended, this, &CliRun::showEnd);
    connect(&run, &SonvelRun::logEntry, this, &CliRun::showEntry);
    ticker.setInterval(1000);
    connect(&ticker, &QTimer::timeout, this, &CliRun::drawProgress);
}

// Blocks until showEnd() leaves the event loop, then works out the status. The order of the checks
// matters: an interrupted run gives 130 even if files failed too, and a run without media gives 2
// before failures are looked at.
int CliRun::exec(const QStringList& paths, bool gainOnly) {
    clock.start();
    // The tick redraws the line each second, so the elapsed time moves on while the figures stand
    // still. Plain output shows no time and needs no tick.
    if (terminal && !quiet)
        ticker.start();
    // Started from the event loop, so that a quick end finds the loop there to leave.
    QTimer::singleShot(0, this, [this, paths, gainOnly] { run.start(paths, gainOnly); });
    // QCoreApplication::exit() does nothing for a loop not yet entered, so after an end that came
    // early nothing would leave the loop again.
    if (!ended)
        QCoreApplication::exec();
    ticker.stop();
    clearProgress();
    if (interrupted)
        return Interrupted;
    if (ending.noMediaFound)
        return Usage;
    return ending.failures > 0 ? Failures : Success;
}

// Repeated signals do nothing, nor does one after the end. ended stays false here: exec() goes on
// waiting until the run reports its end through showEnd().
void CliRun::interrupt() {
    if (ended || interrupted)
        return;
    interrupted = true;
    // The stop waits for the tools: each finishes the file (or album) it is on, so that none
    // is left gained without its undo data. Said first, so the wait is not taken for a hang.
    printLine(tr("Stopping: the gain tools finish the files they are on..."));
    run.stop();
}

// ESC becomes the four characters \x1b and a newline \x0a; from 0xa0 up, accented letters
// included, text passes unchanged. A backslash is not doubled, so the result is for display only
// and cannot be turned back into the name.
QString CliRun::printable(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // C0, DEL and C1: a terminal acts on each of them (ESC, CSI, a newline).
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// A measuring run counts in gained what it would gain, so it is ruled out first; otherwise a dry
// run would offer an undo.
bool CliRun::changedAnything() const {
    return !ending.measureOnly &&
           (ending.gained > 0 || ending.filesRenamed > 0 || ending.foldersRenamed > 0 ||
            ending.coversSaved > 0 || ending.coversEmbedded > 0);
}

// With 12 gained, 3 skipped, no errors and 2 covers saved, the line reads "Gained: 12  Skipped: 3
// Errors: 0  Covers saved: 2" and then the time.
QString CliRun::summary() const {
    QString line =
        QStringLiteral("%1: %2  Skipped: %3  Errors: %4")
            .arg(ending.measureOnly ? QStringLiteral("Would gain") : QStringLiteral("Gained"))
            .arg(ending.gained)
            .arg(ending.skipped)
            .arg(ending.errors);
    // The rest only when there is something to tell: a run that only gained reads as ever.
    const std::pair<const char*, int> counts[] = {
        {"Lowered against clipping", ending.lowered}, {"Files renamed", ending.filesRenamed},
        {"Folders renamed", ending.foldersRenamed},   {"Covers saved", ending.coversSaved},
        {"Covers embedded", ending.coversEmbedded},
    };
    for (const auto& [name, count] : counts) {
        if (count > 0)
            line += QStringLiteral("  %1: %2").arg(QLatin1String(name)).arg(count);
    }
    return line + QStringLiteral("  Time: %1").arg(RunClock::elapsedText(ending.elapsedMs / 1000));
}

// The status is passed in because the caller may still raise it after exec(). dryRun is null for a
// real run; the pointer alone decides the dryRun member and whether the two arrays are there.
void CliRun::printSummary(int status, const CliPlan* dryRun, bool json) const {
    if (json) {
        QJsonObject object = summaryJson();
        object.insert(QStringLiteral("exitStatus"), status);
        object.insert(QStringLiteral("dryRun"), dryRun != nullptr);
        if (dryRun) {
            object.insert(QStringLiteral("plannedRenames"), dryRun->renames);
            object.insert(QStringLiteral("measured"), dryRun->gains);
        }
        std::fprintf(stdout, "%s\n",
                     QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    } else {
        std::fprintf(stdout, "%s\n", summary().toLocal8Bit().constData());
        if (changedAnything())
            std::fprintf(stdout, "%s\n", qPrintable(tr("Undo: sonvel-cli --undo")));
    }
    std::fflush(stdout);
}

// Unlike in summary(), counts of 0 are kept, so a script finds the same keys after each run. The
// time keeps its fraction: 2500 ms gives 2.5.
QJsonObject CliRun::summaryJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("gained"), ending.gained);
    object.insert(QStringLiteral("skipped"), ending.skipped);
    object.insert(QStringLiteral("failed"), ending.errors);
    object.insert(QStringLiteral("lowered"), ending.lowered);
    object.insert(QStringLiteral("filesRenamed"), ending.filesRenamed);
    object.insert(QStringLiteral("foldersRenamed"), ending.foldersRenamed);
    object.insert(QStringLiteral("coversSaved"), ending.coversSaved);
    object.insert(QStringLiteral("coversEmbedded"), ending.coversEmbedded);
    object.insert(QStringLiteral("seconds"), double(ending.elapsedMs) / 1000.0);
    object.insert(QStringLiteral("stopped"), ending.stopped || interrupted);
    // A null value keeps the key in the object; an undefined one would remove it.
    object.insert(QStringLiteral("undo"), changedAnything()
                                              ? QJsonValue(QStringLiteral("sonvel-cli --undo"))
                                              : QJsonValue());
    return object;
}

void CliRun::showFigures(const PanelFigures& shown) {
    figures = shown;
    drawProgress();
}

// ended is set before anything is printed, so that printLine() does not draw the progress again
// below the final status. A run without media says so even when quiet.
void CliRun::showEnd(const RunSummary& summary) {
    ended = true;
    ending = summary;
    clearProgress();
    if (!quiet || summary.noMediaFound)
        printLine(printable(summary.status));
    // The 0 only ends the loop; exec() ignores it and takes the status from ending.
    QCoreApplication::exit(0);
}

void CliRun::showEntry(const LogEntry& entry) {
    if (quiet && !entry.isFailure())
        return;
    printLine(printable(LogFormat::plain(entry)));
}

// Reached from new figures, the ticker and printLine(). The plain branch calls printLine() itself,
// which calls back only on a terminal, so the two cannot go round in a circle.
void CliRun::drawProgress() {
    if (quiet || ended)
        return;
    // A stage that has counted nothing yet (the walk, say) shows no count: its 0 of 100 is
    // only the empty bar.
    const bool counting = figures.maximum > 0 && figures.value <= figures.maximum &&
                          (figures.value > 0 || figures.toDo > 0);
    const QString count =
        counting ? QStringLiteral("%1/%2").arg(figures.value).arg(figures.maximum) : QString();
    const QString current = printable(figures.file.isEmpty() ? figures.folder : figures.file);
    const QString status = printable(figures.status);
    if (!terminal) {
        // A log file or a pipe gets a plain line whenever the work moves on.
        const QString line = QStringLiteral("%1 %2 %3").arg(status, count, current).simplified();
        // New figures often give the same text, which is not repeated. simplified() has already
        // closed the gap that an empty count leaves.
        if (line != lastPlainProgress) {
            lastPlainProgress = line;
            printLine(line);
        }
        return;
    }
    const QString time = RunClock::elapsedText(clock.elapsed() / 1000);
    // One arg() call fills all four places, so a "%1" in a file name is not taken for a
    // placeholder. A line of 100 characters keeps its first 78 plus the ellipsis; a wrapped line
    // could not be wiped by the single-row erase below.
    QString line = QStringLiteral("%1  %2  %3  %4").arg(time, count, status, current);
    // One line, redrawn in place: cut to the usual width of a terminal.
    if (line.size() > 79)
        line = line.left(78) + QChar(0x2026);
    // The carriage return goes back to the first column and ESC [K erases to the end of the row,
    // so a shorter line leaves no rest of a longer one.
    std::fprintf(stderr, "\r\033[K%s", line.toLocal8Bit().constData());
    std::fflush(stderr);
    progressShown = true;
}

// progressShown keeps the escape codes out of a stream on which no progress line was drawn, such
// as a log file.
void CliRun::clearProgress() {
    if (!progressShown)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    progressShown = false;
}

// The line takes the row of the progress, which is then drawn again beneath it.
void CliRun::printLine(const QString& line) {
    clearProgress();
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (terminal && !ended)
        drawProgress();
}

namespace {

void printOut(const QString& line, FILE* stream = stdout) {
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

// QString::number() ignores the locale, so -7.256 gives "-7.26 dB" with a point in every language.
QString decibels(double value) {
    return QString::number(value, 'f', 2) + QStringLiteral(" dB");
}

} // namespace

// Prints or collects each entry, then answers for the whole plan. conflicts is counted in both
// modes; for a dry run main() turns it into a failing exit status.
bool CliPlan::reviewRenames(QList<PlannedRename>& plan) {
    shown = true;
    for (PlannedRename& rename : plan) {
        QString line =
            QStringLiteral("%1 -> %2")
                .arg(CliRun::printable(rename.oldPath), CliRun::printable(rename.newPath));
        QJsonObject entry{{QStringLiteral("from"), rename.oldPath},
                          {QStringLiteral("to"), rename.newPath},
                          {QStringLiteral("folder"), rename.kind == PlannedRename::Folder}};
        if (rename.conflict != PlannedRename::Conflict::None) {
            ++conflicts;
            const QString why = PlanConflicts::conflictText(rename);
            line += QStringLiteral("  [%1: %2]").arg(why, CliRun::printable(rename.conflictPath));
            entry.insert(QStringLiteral("conflict"), why);
            entry.insert(QStringLiteral("conflictPath"), rename.conflictPath);
        }
        // The plan a person is asked about is always shown; with json, stdout is the object's.
        if (mode == Mode::Ask)
            printOut(line, json ? stderr : stdout);
        else if (json)
            renames.append(entry);
        else
            printOut(line);
        // The dry run accepts the plan by returning true, but with no entry left chosen.
        if (mode == Mode::DryRun)
            rename.chosen = false;
    }
    // The listing may still sit in stdout's buffer, while the question below goes to stderr;
    // without the flush it could appear before the plan.
    std::fflush(stdout);
    if (mode == Mode::DryRun)
        return true;
    // Asked on stderr, answered on stdin; no answer (the end of the input) is a no.
    std::fprintf(stderr, "%s ", qPrintable(CliRun::tr("Rename as shown? [y/N]")));
    std::fflush(stderr);
    // Only a lowercase "y" or "yes" agrees, with the newline or, when the input ends right after
    // it, without. An empty line is a no.
    char answer[64] = {};
    const bool yes = std::fgets(answer, sizeof answer, answers) != nullptr &&
                     (qstrcmp(answer, "y\n") == 0 || qstrcmp(answer, "yes\n") == 0 ||
                      qstrcmp(answer, "y") == 0 || qstrcmp(answer, "yes") == 0);
    declined = !yes;
    return yes;
}

// A failed file gets neither a line nor an entry. One that ended without a loudness is reported as
// skipped, which also guards the dereference below.
void CliPlan::measured(const GainFileEnd& end) {
    if (end.outcome == GainFileEnd::Outcome::Failed)
        return;
    QJsonObject entry{{QStringLiteral("path"), end.path}};
    QString line;
    if (end.outcome == GainFileEnd::Outcome::Skipped || !end.loudness) {
        entry.insert(QStringLiteral("result"), QStringLiteral("skipped"));
        line = CliRun::tr("%1: skipped, nothing to write").arg(CliRun::printable(end.path));
    } else {
        const GainFileEnd::Loudness& l = *end.loudness;
        entry.insert(QStringLiteral("result"), QStringLiteral("would gain"));
        entry.insert(QStringLiteral("lufs"), l.lufs);
        entry.insert(QStringLiteral("peak"), l.peak);
        entry.insert(QStringLiteral("trackGain"), l.trackGain);
        if (l.albumGain)
            entry.insert(QStringLiteral("albumGain"), *l.albumGain);
        entry.insert(QStringLiteral("lowered"), l.lowered || l.albumLowered);
        line = CliRun::tr("%1: would write track gain %2")
                   .arg(CliRun::printable(end.path), decibels(l.trackGain));
        if (l.albumGain)
            line += CliRun::tr(", album gain %1").arg(decibels(*l.albumGain));
        line += CliRun::tr(" (%1 LUFS, peak %2)")
                    .arg(QString::number(l.lufs, 'f', 2), QString::number(l.peak, 'f', 6));
        if (l.lowered || l.albumLowered)
            line += CliRun::tr(", lowered against clipping");
    }
    // The collected entries are printed later, as the "measured" array of the summary's object.
    if (json) {
        gains.append(entry);
        return;
    }
    printOut(line);
    std::fflush(stdout);
}
