/*
 * Keeps the counts of one run and turns them into what the panel and the end of the run show. Each
 * file's end goes through count, whose returned entry the caller logs and hands to noteEntry, so a
 * failure reaches the file count and the entry count by separate steps. The counts last until the
 * next reset, and gainFigures, summary and loweredEntry read them without changing them.
 */
#include "run/runtally.h"

#include "run/runclock.h"

#include <QCoreApplication>
#include <QStringList>

void RunTally::reset(bool logSkippedFiles) {
    *this = RunTally();
    // Set after the assignment, which puts every field back to its default, the file total
    // included.
    logSkipped = logSkippedFiles;
}

std::optional<LogEntry> RunTally::count(const GainFileEnd& end) {
    // Files that failed before their pass go through countFailedFile and are not in this number.
    ++ended;
    switch (end.outcome) {
    case GainFileEnd::Outcome::Gained:
        ++gained;
        // A file lowered for both its track and its album gain counts once.
        if (end.loudness && (end.loudness->lowered || end.loudness->albumLowered))
            ++lowered;
        return end.entry;
    case GainFileEnd::Outcome::Skipped:
        ++skipped;
        // A pass's own word on a skipped file (too quiet to measure) is always logged; that
        // it carried its gain already only when asked for.
        if (end.entry && end.entry->kind != LogEntry::AlreadyGained)
            return end.entry;
        if (!logSkipped)
            return std::nullopt;
        // An AlreadyGained entry from the pass is replaced by this one, built from the path alone.
        return LogEntry(LogEntry::AlreadyGained, end.path);
    case GainFileEnd::Outcome::Failed:
        break;
    }
    ++fileErrors;
    if (end.entry)
        return end.entry;
    return LogEntry(LogEntry::NotValid, end.path);
}

void RunTally::noteEntry(const LogEntry& entry) {
    if (!entry.isFailure())
        return;
    ++failureEntries;
    // Files count once however many lines their failure took (an album tool's exit status
    // comes on top of its files'); renames and covers count by their entries.
    if (entry.area != LogEntry::Area::Gain)
        ++otherFailures;
}

PanelFigures RunTally::gainFigures(const QString& status, const JobProgress& progress,
                                   int endedBefore) const {
    PanelFigures figures;
    figures.status = status;
    const QString& file = progress.file;
    // Whole names: the labels fade what does not fit.
    const QString folder = file.left(qMax<qsizetype>(0, file.lastIndexOf(QLatin1Char('/'))));
    // "/music/Album/CD 1/a.mp3" gives "CD 1". Without a slash the qMax above makes the folder
    // empty, since left(-1) would return the whole name.
    figures.folder = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    figures.file = file.isEmpty() ? QString() : RunClock::bareName(file);
    figures.kind = progress.kind;
    figures.toDo = qMax(0, files - ended);
    figures.errors = fileErrors;
    figures.skipped = skipped;
    figures.gained = gained;
    // The job counts its ends and the files past their analysis.
    figures.value = qMin(files, endedBefore + progress.done);
    // The whole run's total, not the current job's: with 10 files and a job started after 6 had
    // ended, 3 done puts the bar at 9 of 10.
    figures.maximum = files;
    figures.busy = progress.busy;
    return figures;
}

RunSummary RunTally::summary() const {
    RunSummary summary;
    summary.gained = gained;
    summary.skipped = skipped;
    // A gain failure logged in two lines adds 1 here and 2 to failures.
    summary.errors = fileErrors + otherFailures;
    summary.failures = failureEntries;
    summary.processed = ended;
    summary.lowered = lowered;
    summary.filesRenamed = filesRenamed;
    summary.foldersRenamed = foldersRenamed;
    summary.coversSaved = coversSaved;
    summary.coversEmbedded = coversEmbedded;
    return summary;
}

QString runDoneText(const RunSummary& summary) {
    const auto part = [](const char* text, int count) {
        return QCoreApplication::translate("RunTally", text).arg(count);
    };
    QStringList parts;
    // These three parts are present even at zero; the later ones need a count above it.
    parts << (summary.measureOnly
                  ? part(QT_TRANSLATE_NOOP("RunTally", "Measured: %1"), summary.gained)
                  : part(QT_TRANSLATE_NOOP("RunTally", "Gained: %1"), summary.gained))
          << part(QT_TRANSLATE_NOOP("RunTally", "skipped: %1"), summary.skipped)
          << part(QT_TRANSLATE_NOOP("RunTally", "failed: %1"), summary.errors);
    if (summary.lowered > 0)
        parts << part(QT_TRANSLATE_NOOP("RunTally", "lowered against clipping: %1"),
                      summary.lowered);
    QStringList changes;
    if (summary.filesRenamed > 0)
        changes << part(QT_TRANSLATE_NOOP("RunTally", "Files renamed: %1"), summary.filesRenamed);
    if (summary.foldersRenamed > 0)
        changes << part(QT_TRANSLATE_NOOP("RunTally", "folders renamed: %1"),
                        summary.foldersRenamed);
    if (summary.coversSaved > 0)
        changes << part(QT_TRANSLATE_NOOP("RunTally", "covers saved: %1"), summary.coversSaved);
    if (summary.coversEmbedded > 0)
        changes << part(QT_TRANSLATE_NOOP("RunTally", "files given their cover: %1"),
                        summary.coversEmbedded);
    QString text = parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    // With 12 gained, 3 skipped and 2 folders renamed, the untranslated text is "Gained: 12,
    // skipped: 3, failed: 0. Folders renamed: 2."
    if (!changes.isEmpty()) {
        // A sentence of its own starts with a capital.
        QString rest = changes.join(QStringLiteral(", "));
        rest[0] = rest.at(0).toUpper();
        text += QLatin1Char(' ') + rest + QLatin1Char('.');
    }
    return text;
}

std::optional<LogEntry> RunTally::loweredEntry() const {
    if (lowered == 0)
        return std::nullopt;
    return LogEntry(LogEntry::ClippingLowered, QString(), QString(), QString(), lowered);
}
