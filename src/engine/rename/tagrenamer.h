#pragma once

#include "base/job.h"
#include "base/logentry.h"
#include "media/id3tags.h"
#include "media/writelog.h"
#include "rename/journaledrename.h"
#include "rename/renameplan.h"
#include "settings/runsettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

/// Reads the tags of a run's files in-process and renames the files from the file template,
/// off the window's thread; at the end it names each album folder from the folder template
/// and reports each album folder it met (albumFound) so that its cover can be fetched. The
/// folders themselves are renamed later, by a FolderRenamer given foldersPlanned().
///
/// Its figures come every few milliseconds and after the last file. Stopped, it ends between
/// two files: nothing after the stop is renamed.
///
/// Without a review each file is renamed as soon as its tags are read. With one (review given
/// to the constructor) every tag is read first, the whole plan goes out with
/// reviewRequested(), and the job waits for answerReview(): only then are the chosen files
/// renamed, and the folders left ticked planned. A person's Cancel is the run's to handle: it
/// stops the job.
///
/// Every rename is written to the run's journal (a WriteLog) before it is done; when the journal
/// cannot be written nothing more is renamed in that run, folders neither. The covers saved in
/// a run that renames anything are written to the journal as files the run created.
class TagRenamer : public Job {
    Q_OBJECT
public:
    /// runJournal: the run's, shared with its other jobs and closed by the run; without one
    /// the renames are written down nowhere.
    TagRenamer(const RunSettings& given, const QStringList& list,
               std::shared_ptr<WriteLog> runJournal = nullptr, bool review = false);
    ~TagRenamer() override;

    /// Called before each file's tags are read, with its path; the figures of the files read
    /// before it have been told by then.
    void setHook(JobHook hook) { this->hook = std::move(hook); }

    void start() override;
    /// The answer to reviewRequested(): the plan, with the renames the person left ticked
    /// (chosen). From any thread; the job goes on on its own.
    void answerReview(const QList<PlannedRename>& plan);

    /// True for the kinds whose tags are read: every kind the program knows.
    static bool isTaggedKind(const QString& path);
    /// The folders never renamed whatever the templates say are judged against these: $HOME
    /// and the home folder the user database names, when they differ.
    static QStringList homeFolders();
    /// True for a folder never renamed (NameTemplate::isProtectedFolder) against any of homes.
    static bool isProtected(const QString& folder, const QStringList& homes);
    /// The folders of a plan (old path -> new path) in the order they are renamed: deeper
    /// ones first.
    static QStringList folderOrder(const QHash<QString, QString>& folders);

Q_SIGNALS:
    /// An album folder (a disc folder's parent) and the tags its files share.
    void albumFound(const QString& folder, const ID3Tags& tags);
    /// Every tag was read: the plan waits for answerReview().
    void reviewRequested(const QList<PlannedRename>& plan);
    /// A file of the run has its new name now.
    void fileRenamed(const QString& from, const QString& to);
    /// Every file was read and, as asked, renamed: the album folders to rename (present
    /// absolute path -> new absolute path). Just before ended(false).
    void foldersPlanned(const QHash<QString, QString>& folders);

protected:
    void stopping() override;

private:
    void log(LogEntry::Kind kind, const QString& path, const QString& target = QString());
    void readTags(const QString& path);
    /// The progress after done files, path the last one read.
    void showReading(const QString& path, int done);
    /// Names each album folder and asks for its cover, from what its files share.
    void planAlbums();
    /// The plan the review is shown: the files planned and the folders, conflicts unticked.
    QList<PlannedRename> reviewPlan() const;
    /// Renames what the review left ticked; false when a stop came between two of them.
    bool renameChosen(QList<PlannedRename> plan);
    /// The end of the work: the folders planned, then ended(false).
    void finish();
    /// Renames a file the run read, logging a failure.
    void renameFile(const QString& oldPath, const QString& newName);
    /// Whether folder is one the run keeps by name (RunSettings::keptFolders) or lies above
    /// one.
    bool isKept(const QString& folder) const;
    void end(bool stopped);

    RunSettings settings;
    QStringList files;
    JobHook hook;
    int fileIndex = 0;
    int skippedFiles = 0;
    // The tags of each album folder's files, and the album folders in the order met.
    QHash<QString, QList<ID3Tags>> albums;
    QStringList albumOrder;
    // Present absolute path of an album folder -> its new absolute path.
    QHash<QString, QString> foldersToRename;

    // The run shows its plan before it renames.
    bool planning = false;
    bool waiting = false;
    bool over = false;
    QList<PlannedRename> plannedFiles;
    std::shared_ptr<WriteLog> journal;
    JournaledRenames renames;
};
