#pragma once

#include "base/job.h"
#include "gain/gainpass.h"
#include "gain/toolfiles.h"
#include "intake/fileidentity.h"
#include "settings/runsettings.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <memory>

class GainJob;
class RenameJournal;
class ToolPool;

/// What a gain job is given before it starts.
struct GainJobSetup {
    RunSettings settings;
    /// The files to gain, in the run's order.
    QStringList files;
    /// What each of the run's files is, as the walk fixed it: two names of one file are told
    /// by it, never by their strings.
    FileIdentities identities;
    /// The run's journal: what the tools are about to change is written down in it first.
    std::shared_ptr<RenameJournal> journal;
    /// The journal failed earlier in the run (and said so): no tool is given a file.
    bool journalBroken = false;
    /// Files an earlier gain job of the run was given already: a second name of one of them
    /// counts as done.
    QStringList givenBefore;
};

/// The door through which files dropped during the gain reach a gain job: safe from any
/// thread, and still there when the job has gone.
class GainJobDrops {
public:
    /// Hands more files (with their identities, known) to the job, which adds them to the pass of
    /// their kind; false when the job has ended its work and takes no more.
    bool add(const QStringList& more, const FileIdentities& known);

private:
    friend class GainJob;
    QMutex mutex;
    GainJob* job = nullptr;
    bool closed = false;
    QStringList files;
    FileIdentities identities;
};

/// The gain work of a run, on a thread of its own: splits the files between the tools' pass
/// (track or album) and the scanner's (every file when the scanner is chosen, else the kinds
/// no tool takes here and, in album mode, every album whose files need two tools or a tool
/// and the scanner), runs the passes one after the other, writes down in the journal each
/// file it hands to a tool before the tool runs and each tool's end after, and reports every
/// file's end. The tool processes and the scanner's workers are made on the job's thread.
///
/// Stop: the tools finish the file (or album) they are on; ended(true) comes once they have.
class GainJob : public Job {
    Q_OBJECT
public:
    explicit GainJob(const GainJobSetup& given);
    ~GainJob() override;

    void start() override;

    /// Where the files dropped while the job runs go in.
    std::shared_ptr<GainJobDrops> drops() const { return inbox; }

    /// The tool processes of the job, made when it starts (for a look from outside while its
    /// tools work).
    ToolPool* tools() const { return pool; }

Q_SIGNALS:
    /// One file's gain has ended: gained, skipped or failed. Every file given is reported
    /// once, unless the job is stopped first.
    void fileEnded(const GainFileEnd& end);
    /// A pass starts: the scanner's, or the tools'.
    void passStarted(bool scanner);

protected:
    void stopping() override;

private:
    friend class GainJobDrops;

    struct PassJob {
        GainPass* pass = nullptr;
        bool scanner = false;
        QStringList files;
        bool started = false;
        bool done = false;
    };

    /// Splits files into those the tools gain and those the scanner gains.
    void splitForPasses(const QStringList& list, QStringList& toolFiles, QStringList& scanFiles);
    /// Albums by tags: reads the tags of list's files and keeps the album each names.
    void keepTagAlbums(const QStringList& list);
    void addPassJob(bool scanner, const QStringList& list);
    /// Takes what was dropped since the last look; false when nothing was.
    bool takeDrops();
    void addToPasses(const QStringList& list);
    void reportSkippedBefore();
    void startNextPass();
    /// Writes down that the tools are about to gain files; the ones it could not write down
    /// are failed instead of gained, and left out of what it returns.
    QStringList journalTools(const QStringList& list);
    void journalFailed();
    void passFileEnded(const GainFileEnd& end);
    void showProgress(const GainProgress& progress);
    void finish(bool stopped);

    GainJobSetup setup;
    std::shared_ptr<GainJobDrops> inbox;
    ToolPool* pool = nullptr;
    /// The passes, one after another: the tools' pass, then the scanner's for the files no
    /// tool takes (or all files, when the scanner is chosen).
    QList<PassJob> passes;
    // The kinds the scanner gains in a run of the tools, for the one line that says so.
    QSet<QString> standIns;
    // Files that need no pass (a FLAC file that carries its gain), reported as skipped.
    QList<GainFileEnd> skippedBefore;
    /// Albums by tags: the album each file's tags name, for the passes (none without).
    std::shared_ptr<QHash<QString, QString>> tagAlbums;
    /// The files given to a pass, each under one of its names.
    ToolFiles::Taken given;
    /// The tools' files written down before their tool runs, by path: the number of the record.
    QHash<QString, int> toolRecords;
    bool journalBroken = false;
    GainProgress lastProgress;
    /// Files the job has reported, for the bar.
    int reported = 0;
    int total = 0;
    bool over = false;
};
