#pragma once

#include "base/job.h"
#include "base/logentry.h"
#include "gain/gainpass.h"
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

class CoverClock;
class CoverEmbedder;
class CoverFetcher;
struct CoverProgress;
class CoverReview;
struct CoverReviewAnswer;
struct CoverReviewRequest;
class GainJob;
class GainJobDrops;
class JobThread;
class RenameJournal;
struct ID3Tags;
struct PlannedRename;
struct WalkFound;

/// One whole run over the files and folders given: the walk, the gain, the tags and the file
/// renames, the covers, the folder renames, the end. The order lives here alone: the run is in
/// one Phase at a time and moveTo() is the one place that changes it. The jobs of each phase
/// (the walk, the gain job, the tag walk, the cover fetch, the embedding, the folder renames)
/// get what they need when they start and report by signals; the run counts, logs and shows
/// what they report. Each runs on a thread of its own: Stop asks them to end, and the run ends
/// when they have.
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
    /// gains, the paths join it; later than that they are ignored. onlyGain: no renaming and
    /// no covers, whatever the settings say.
    void start(const QStringList& paths, bool onlyGain = false);
    /// The same for dropped URLs; those that are not local files are ignored.
    void startUrls(const QList<QUrl>& urls, bool onlyGain = false);
    /// Stop: every job is ended, nothing more is renamed or fetched, the run ends. The gain
    /// tools finish the file (or album) they are on first, off the caller's thread: the run
    /// ends (ended()) once they have.
    void stop();

    Phase phase() const { return current; }
    bool isRunning() const { return current != Phase::Idle && current != Phase::Ended; }
    /// Whether a drop joins the run (not once the renamer has started, nor while the run is
    /// stopping), or starts one.
    bool acceptsDrops() const;
    /// Time since the run started, in ms.
    qint64 elapsedMs() const { return clock.isValid() ? clock.elapsed() : 0; }

    /// Who reviews the saved covers; none keeps every cover. The review is shown without the
    /// run waiting in it: the run waits for its answer (answerCoverReview()).
    void setCoverReview(CoverReview* review) { coverReview = review; }
    /// A step of the person in the cover review, or its end (Done); ignored once the review is
    /// over.
    void answerCoverReview(const CoverReviewAnswer& answer);
    /// What the cover fetch of the next runs is timed by (its time limits, paces and waits): the
    /// machine's clock unless a test gives its own, which must outlive the run.
    void setCoverClock(CoverClock* clock) { coverClock = clock; }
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

    /// The gain job while it works, else none (for a look from outside while its tools are at
    /// work).
    GainJob* gainJob() const { return gain; }

    /// The phase that follows phase for a run with these settings; pure, so that the order
    /// can be read (and tested) in one place.
    static Phase nextPhase(Phase phase, const RunSettings& settings, bool gainOnly);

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
    /// What the person answered the cover review, on its way to the fetcher's thread.
    void coverReviewAnswered(const CoverReviewAnswer& answer);

private:
    /// The one place the phase changes: leaves the present phase and starts the next one.
    void moveTo(Phase phase);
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
    /// Starts a gain job over list; givenBefore are the files earlier jobs of the run were given.
    void startGainJob(const QStringList& list, const QStringList& givenBefore);
    /// Files dropped during the gain join the job's passes (or a job after it, when it has
    /// just ended).
    void joinGain(const QStringList& list);
    void gainEnded(bool stopped);
    void startTags();
    void startCovers();
    /// The cover fetch of this run, made as the run starts so that the albums can be queued
    /// while the tags are read.
    void makeCoverJob();
    /// Ends the cover fetch and takes in what it said before it ended (the covers it saved are
    /// written down in the journal).
    void endCoverJob();
    void coverReviewRequested(const CoverReviewRequest& request);
    void closeCoverReview();

    void log(const LogEntry& entry);
    void fileEnded(const GainFileEnd& end);
    void showGainProgress(const JobProgress& progress);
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
    bool stopRequested = false;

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

    /// The gain job on its thread, while it works; gain is valid until its end reaches the
    /// run, drops the way files dropped on it go in.
    JobThread* gainThread = nullptr;
    GainJob* gain = nullptr;
    std::shared_ptr<GainJobDrops> drops;
    /// Files dropped as the gain job ended: a job of their own gains them after it.
    QStringList lateDrops;
    /// The gain job's end, when it came while a drop was still walked: taken in after the walk.
    bool gainEndWaits = false;
    bool gainEndStopped = false;
    /// The run's files that ended before the gain job under way started, for the bar.
    int endedBefore = 0;
    /// The scanner's pass is the one running: the status says so.
    bool scanning = false;
    JobProgress lastProgress;
    /// What each of the run's files is, fixed in the walk: two names of one file are told by
    /// it, never by their strings.
    FileIdentities identities;
    /// The run's cover fetch before it starts; then it runs in covering, on its own thread.
    CoverFetcher* coverJob = nullptr;
    CoverReview* coverReview = nullptr;
    bool coverReviewOpen = false;
    CoverClock* coverClock = nullptr;
    /// The embedding of the covers on its thread, while it works.
    JobThread* embedThread = nullptr;
    void embedEnded(bool stopped);
    JobSlot walking;
    JobSlot tagging;
    JobSlot folderRenames;
    JobSlot covering;
    JobHook walkHook;
    JobHook tagHook;
    JobHook folderHook;
    bool renamesReviewed = false;
    /// The gain ended while a drop was still walked: the run goes on when the walk has.
    bool advanceAfterWalk = false;
    /// The album folders to rename at the end, as the tag walk planned them.
    QHash<QString, QString> plannedFolders;
    /// The album folders the renamer found, in its order: the covers go into their files.
    QStringList albumFolders;
    /// The run's files by the album folder they belong to, made when first asked for.
    QHash<QString, QStringList> albumFiles;
    const QStringList& filesOfAlbum(const QString& folder);
    void startEmbedding();
    /// The run's journal: renames, what the run writes into files and what the gain tools
    /// change, in the order they happen, so that undo reverses the whole run.
    std::shared_ptr<RenameJournal> journal;
    bool journalBroken = false;
    /// The files and folders the run works on, claimed from other runs.
    RunTreeLock trees;
    /// Every path given was another run's: the run ends at once.
    bool treesBusy = false;
    /// Leaves out of paths those another live run works on, each with its line, and claims
    /// the rest.
    QStringList claimTrees(const QStringList& paths);
    void journalFailed();
};
