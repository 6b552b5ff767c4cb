#include "cli/clirun.h"

#include "run/runclock.h"
#include "run/sonvelrun.h"

#include <QCoreApplication>

#include <unistd.h>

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

int CliRun::exec(const QStringList& paths, bool gainOnly) {
    clock.start();
    if (terminal && !quiet)
        ticker.start();
    // Started from the event loop, so that a quick end finds the loop there to leave.
    QTimer::singleShot(0, this, [this, paths, gainOnly] { run.start(paths, gainOnly); });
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

void CliRun::interrupt() {
    if (ended || interrupted)
        return;
    interrupted = true;
    // The stop waits for the tools: each finishes the file (or album) it is on, so that none
    // is left gained without its undo data. Said first, so the wait is not taken for a hang.
    printLine(tr("Stopping: the gain tools finish the files they are on..."));
    run.stop();
}

QString CliRun::summary() const {
    return QStringLiteral("Gained: %1  Skipped: %2  Errors: %3  Time: %4")
        .arg(ending.gained)
        .arg(ending.skipped)
        .arg(ending.errors)
        .arg(RunClock::elapsedText(ending.elapsedMs / 1000));
}

void CliRun::showFigures(const PanelFigures& shown) {
    figures = shown;
    drawProgress();
}

void CliRun::showEnd(const RunSummary& summary) {
    ended = true;
    ending = summary;
    clearProgress();
    if (!quiet || summary.noMediaFound)
        printLine(summary.status);
    QCoreApplication::exit(0);
}

void CliRun::showEntry(const LogEntry& entry) {
    if (quiet && !entry.isFailure())
        return;
    printLine(LogFormat::plain(entry));
}

void CliRun::drawProgress() {
    if (quiet || ended)
        return;
    // A stage that has counted nothing yet (the walk, say) shows no count: its 0 of 100 is
    // only the empty bar.
    const bool counting = figures.maximum > 0 && figures.value <= figures.maximum &&
                          (figures.value > 0 || figures.toDo > 0);
    const QString count =
        counting ? QStringLiteral("%1/%2").arg(figures.value).arg(figures.maximum) : QString();
    const QString current = figures.file.isEmpty() ? figures.folder : figures.file;
    if (!terminal) {
        // A log file or a pipe gets a plain line whenever the work moves on.
        const QString line =
            QStringLiteral("%1 %2 %3").arg(figures.status, count, current).simplified();
        if (line != lastPlainProgress) {
            lastPlainProgress = line;
            printLine(line);
        }
        return;
    }
    const QString time = RunClock::elapsedText(clock.elapsed() / 1000);
    QString line = QStringLiteral("%1  %2  %3  %4").arg(time, count, figures.status, current);
    // One line, redrawn in place: cut to the usual width of a terminal.
    if (line.size() > 79)
        line = line.left(78) + QChar(0x2026);
    std::fprintf(stderr, "\r\033[K%s", line.toLocal8Bit().constData());
    std::fflush(stderr);
    progressShown = true;
}

void CliRun::clearProgress() {
    if (!progressShown)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    progressShown = false;
}

void CliRun::printLine(const QString& line) {
    clearProgress();
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (terminal && !ended)
        drawProgress();
}
