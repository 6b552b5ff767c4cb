#pragma once

#include "base/job.h"
#include "base/logentry.h"
#include "gain/gainpass.h"
#include "gain/toolfiles.h"
#include "journal/journalfiles.h"
#include "run/runpanel.h"
#include "run/runtally.h"
#include "settings/runsettings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <memory>

class CoverEmbedder;
class CoverFetcher;
struct CoverProgress;
class CoverReview;
class JobThread;
class RenameJournal;
class ToolPool;
struct ID3Tags;
struct PlannedRename;
struct WalkFound;

/// One whole run over the files and folders given: the walk, the gain pass, the tags and the
/// file renames, the covers, the folder renames, the end. The order lives here alone: the run
/// is in one Phase at a time and moveTo() is the one place that changes it. The jobs of each
/// phase (the walk, a gain pass, the tag walk, the cover fetcher, the folder renames) get what
/// they need when they start and report by signals; the run counts, logs and shows what they
/// report. The walk, the tag walk and the folder renames run on threads of their own.
///
/// What the run needs of a person goes through CoverReview, which the window implements, and
/// the rename review, a request (renameReviewRequested) the run waits on until it is answered
/// (answerRenameReview); without them every cover is kept and every rename done as planned.
class SonvelRun : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,
        Walking,
        Gaining,
        ReadingTags,
        ReviewingRenames,
        FetchingCovers,
        ReviewingCovers,
        EmbeddingCovers,
        RenamingFolders,
        Ended,
    };
    Q_ENUM(Phase)

    explicit SonvelRun(QObject* parent = nullptr);
    ~SonvelRun() override;

    /// What the next run started does; a run under way keeps the settings it started with.
    void setSettings(const RunSettings& settings) { next = settings; }
    const RunSettings& settings() const { return next; }

    /// A whole run over these file system paths, as if they were dropped. While a run walks or
    /// gains, the paths join it; later than that they are ignored. gainOnly: no renaming and
    /// no covers, whatever the settings say.
    void start(const QStringList& paths, bool gainOnly = false);
    /// The same for dropped URLs; those that are not local files are ignored.
    void startUrls(const QList<QUrl>& urls, bool gainOnly = false);
    /// Stop: every job is ended, nothing more is renamed or fetched, the run ends.
    void stop();

    Phase phase() const { return current; }
    bool isRunning() const { return current != Phase::Idle && current != Phase::Ended; }
    /// Whether a drop joins the run: not once the renamer has started.
    bool acceptsDrops() const;
    /// Time since the run started, in ms.
    qint64 elapsedMs() const { return clock.isValid() ? clock.elapsed() : 0; }

    void setCoverReview(CoverReview* review);
    /// Someone answers renameReviewRequested() (the window's preview, the command line's
    /// --preview): a run started with the preview asked for shows its plan and waits for the
    /// answer. Without (the default) every rename is done as planned.
    void setRenamesReviewed(bool reviewed) { renamesReviewed = reviewed; }
    /// The answer to renameReviewRequested(): the plan with the renames left ticked (chosen);
    /// accepted false is Cancel, which ends the run as Stop does. An answer the run no longer
    /// waits for is ignored.
    void answerRenameReview(const QList<PlannedRename>& plan, bool accepted);

    /// Seams for tests: the JobHook of the walk, the tag walk and the folder renames in the
    /// runs started after.
    void setWalkHook(JobHook hook) { walkHook = std::move(hook); }
    void setTagHook(JobHook hook) { tagHook = std::move(hook); }
    void setFolderHook(JobHook hook) { folderHook = std::move(hook); }

    /// The tool processes of the gain passes (for a look from outside).
    ToolPool* tools() const { return pool; }
    CoverFetcher* covers() const { return coverFetcher; }

    /// The phase that follows current for a run with these settings; pure, so that the order
    /// can be read (and tested) in one place.
    static Phase nextPhase(Phase current, const RunSettings& settings, bool gainOnly);

Q_SIGNALS:
    void phaseChanged(SonvelRun::Phase phase);
    void figuresChanged(const PanelFigures& figures);
    void logEntry(const LogEntry& entry);
    /// One file's gain has ended (the scanner's report is made of these).
    void gainFileEnded(const GainFileEnd& end);
    /// The planned renames wait for a person: the run goes on with answerRenameReview().
    void renameReviewRequested(const QList<PlannedRename>& plan);
    /// The run has ended; summary holds its counts.
    void ended(const RunSummary& summary);
    /// The run ended and the settings ask for the program to end with it.
    void quitRequested();

private:
    /// The one place the phase changes: leaves the present phase and starts the next one.
    void moveTo(Phase next);
    /// Leaves the present phase for the one after it, skipping phases the run does not have.
    void advance();
    void end(bool stopped, const QString& status = QString(), bool keepFigures = false);

    /// One of the run's jobs on its thread, and the object its reports reach the run through:
    /// what a stopped job reported before it ended is delivered from there before the end.
    struct JobSlot {
        QObject* relay = nullptr;
        JobThread* thread = nullptr;
    };
    /// Makes the slot's relay for a job about to start.
    QObject* prepare(JobSlot& slot);
    /// Starts job, whose signals reach the run through the slot's relay.
    void launch(JobSlot& slot, Job* job);
    /// Stops the slot's job and waits for it, delivers what it reported and lets it go.
    void retire(JobSlot& slot);

    /// Walks paths into the run's list, on the walk's thread.
    void startWalk(const QStringList& paths);
    void walked(const WalkFound& found);
    void walkEnded();
    /// The walk has found every file: what it could not take is logged, the run goes on.
    void finishWalking();
    /// The figures of the walk's and the tag walk's progress.
    void showJobProgress(const JobProgress& progress);
    void renameFolders();
    void journalCover(const QString& path, const QByteArray& content);
    void startGain();
    /// Splits files into those the tools gain and those the scanner gains.
    void splitForPasses(const QStringList& list, QStringList& toolFiles, QStringList& scanFiles);
    /// Albums by tags: reads the tags of list's files and keeps the album each names.
    void keepTagAlbums(const QStringList& list);
    void addPassJob(bool scanner, const QStringList& list);
    /// Files dropped during the gain join the pass of their kind.
    void addToPasses(const QStringList& list);
    void reportSkippedBefore();
    void startNextPass();
    void clearPasses();
    void startTags();
    void startCovers();

    void log(const LogEntry& entry);
    void fileEnded(const GainFileEnd& end);
    void showGainProgress(const GainProgress& progress);
    void showFigures(const PanelFigures& figures);
    void showCoverFigures(const CoverProgress& progress);
    void albumFound(const QString& folder, const ID3Tags& tags);
    QString gainStatus() const;

    RunSettings next;
    // The settings of the run under way.
    RunSettings run;
    bool gainOnly = false;
    Phase current = Phase::Idle;
    QElapsedTimer clock;
    RunTally tally;

    // The run's files, in the order found, and an index beside them for the duplicate check.
    QStringList files;
    QSet<QString> listed;
    // Entries the walk found but cannot name (not valid UTF-8); each counts as failed.
    QStringList unnamed;
    // Media files and folders whose paths are longer than the system allows; each counts as
    // failed.
    QStringList tooLong;
    // Paths dropped while a walk runs: walked after it.
    QStringList pendingPaths;

    ToolPool* pool = nullptr;
    /// The gain passes of the run, one after another: the tools' pass, then the scanner's
    /// for the files no tool takes (or all files, when the scanner is chosen).
    struct PassJob {
        GainPass* pass = nullptr;
        bool scanner = false;
        QStringList files;
        bool started = false;
        bool done = false;
    };
    QList<PassJob> passes;
    // The kinds the scanner gains in a run of the tools, for the one line that says so.
    QSet<QString> standIns;
    // Files that need no pass (a FLAC file that carries its gain), reported as skipped.
    QList<GainFileEnd> skippedBefore;
    /// What each of the run's files is, fixed in the walk: two names of one file are told by
    /// it, never by their strings.
    FileIdentities identities;
    /// Albums by tags: the album each file's tags name, for the passes (none without).
    std::shared_ptr<QHash<QString, QString>> tagAlbums;
    /// The files given to a gain pass in this run, each under one of its names.
    ToolFiles::Taken given;
    JobSlot walking;
    JobSlot tagging;
    JobSlot folderRenames;
    JobHook walkHook;
    JobHook tagHook;
    JobHook folderHook;
    bool renamesReviewed = false;
    /// The gain ended while a drop was still walked: the run goes on when the walk has.
    bool advanceAfterWalk = false;
    /// The album folders to rename at the end, as the tag walk planned them.
    QHash<QString, QString> plannedFolders;
    CoverFetcher* coverFetcher = nullptr;
    CoverEmbedder* coverEmbedder = nullptr;
    /// The album folders the renamer found, in its order: the covers go into their files.
    QStringList albumFolders;
    /// The run's files by the album folder they belong to, made when first asked for.
    QHash<QString, QStringList> albumFiles;
    const QStringList& filesOfAlbum(const QString& folder);
    void startEmbedding();
    GainProgress lastProgress;
    /// The run's journal: renames, what the run writes into files and what the gain tools
    /// change, in the order they happen, so that undo reverses the whole run.
    std::shared_ptr<RenameJournal> journal;
    /// The tools' files written down before their tool runs, by path: the number of the record.
    QHash<QString, int> toolRecords;
    bool journalBroken = false;
    /// The files and folders the run works on, claimed from other runs.
    RunTreeLock trees;
    /// Every path given was another run's: the run ends at once.
    bool treesBusy = false;
    /// Leaves out of paths those another live run works on, each with its line, and claims
    /// the rest.
    QStringList claimTrees(const QStringList& paths);
    /// Writes down that the tools are about to gain files; the ones it could not write down
    /// are failed instead of gained, and left out of what it returns.
    QStringList journalTools(const QStringList& files);
    void journalFailed();
};
