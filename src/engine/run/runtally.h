#pragma once

#include "base/job.h"
#include "base/logentry.h"
#include "gain/gainpass.h"
#include "run/runpanel.h"

#include <QMetaType>
#include <QString>

#include <optional>

/// How a run ended, as a value: what a listener reads at the end, after which the run may
/// start again.
struct RunSummary {
    int gained = 0;
    int skipped = 0;
    /// Files that failed, and the renames and covers that failed.
    int errors = 0;
    /// Log entries that tell of a failure: a run with any ends with an error status.
    int failures = 0;
    /// Files whose gain run ended (for the statistics), and of those the ones gained.
    int processed = 0;
    /// Files whose gain was lowered so that their loudest peak does not clip.
    int lowered = 0;
    int filesRenamed = 0;
    int foldersRenamed = 0;
    /// cover.jpg files saved in album folders, and files the album's cover went into.
    int coversSaved = 0;
    int coversEmbedded = 0;
    /// The files were only measured: nothing was written.
    bool measureOnly = false;
    qint64 elapsedMs = 0;
    bool stopped = false;
    /// The paths given held no media file.
    bool noMediaFound = false;
    /// The final status text.
    QString status;
    /// The panel keeps the run's last figures (a run that only gained), rather than being
    /// reset to nothing.
    bool keepFigures = false;
};

Q_DECLARE_METATYPE(RunSummary)

/// The counts of one run: each file's end is counted once, every log entry that tells of a
/// failure is counted, and the panel's figures of the gain pass come from here.
class RunTally {
public:
    /// A fresh run: nothing counted.
    void reset(bool logSkippedFiles);
    /// The run's list now holds total files.
    void setTotal(int total) { files = total; }

    /// Counts a file's end; returns the entry to log for it, if any (a failure, or a skipped
    /// file when those are logged).
    std::optional<LogEntry> count(const GainFileEnd& end);
    /// A file that failed before its pass (an entry the intake could not name).
    void countFailedFile() { ++fileErrors; }
    /// Every entry the run logs passes here.
    void noteEntry(const LogEntry& entry);
    void countFileRenamed() { ++filesRenamed; }
    void countFolderRenamed() { ++foldersRenamed; }
    void countCoverSaved() { ++coversSaved; }
    void countCoverEmbedded() { ++coversEmbedded; }

    /// The figures of the gain: the counts with the gain job's progress, of a job started
    /// when endedBefore files had ended.
    PanelFigures gainFigures(const QString& status, const JobProgress& progress,
                             int endedBefore = 0) const;
    /// The run's counts as the end reports them.
    RunSummary summary() const;
    /// The line the end logs when the clipping prevention lowered any file's gain.
    std::optional<LogEntry> loweredEntry() const;

    int finished() const { return ended; }

private:
    bool logSkipped = false;
    int files = 0;
    int ended = 0;
    int gained = 0;
    int skipped = 0;
    int lowered = 0;
    int fileErrors = 0;
    int otherFailures = 0;
    int failureEntries = 0;
    int filesRenamed = 0;
    int foldersRenamed = 0;
    int coversSaved = 0;
    int coversEmbedded = 0;
};

/// What the run did, in a line or two of plain words: gained, skipped, failed, renamed, the
/// covers, the gains clipping protection lowered; empty parts are left out. The window's log
/// ends with it and the command line prints it.
QString runDoneText(const RunSummary& summary);
