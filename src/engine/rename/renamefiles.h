#pragma once

#include "base/logentry.h"
#include "cover/coveralbum.h"
#include "journal/renamejournal.h"
#include "rename/id3tags.h"
#include "rename/renameplan.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class CoverFetcher;
class CoverReview;

/// Folder bookkeeping of one renaming run.
class folderRenamingClass {
public:
    /// Absolute path of the folder whose once-per-folder step ran last.
    QString lastFolder;
    /// Present absolute path of an album folder -> its new absolute path.
    QHash<QString, QString> foldersToRename;
};

/// Reads the tags of a run's MP3, Ogg Vorbis, FLAC and MP4/M4A files in-process, renames files
/// and album folders from the templates and queues the cover jobs.
///
/// One file is read per turn of the event loop, so a Stop is seen between any two files of a
/// large collection. After cancelAllOperations nothing more is renamed in that run, whatever
/// still arrives from the cover downloads.
///
/// Without a preview each file is renamed as soon as its tags are read, and the folders after
/// the covers. With a preview (a RenameReview set and preview asked for) every tag is read
/// first, the whole plan goes to the review, and only then are the chosen files renamed; the
/// chosen folders still follow the covers.
///
/// Every rename is written to the run's RenameJournal before it is done; when the journal
/// cannot be written nothing more is renamed in that run. The covers saved in a run that
/// renames anything are written to the journal as files the run created.
class renameFiles : public QObject {
    Q_OBJECT
public:
    explicit renameFiles(QObject* parent = nullptr);
    ~renameFiles() override;

    void startRenaming(QList<QString>& fileList, bool autorenameFiles, bool autorenameFolders,
                       bool downloadCovers, QString folderTemplate, QString fileTemplate,
                       int searchEngine, bool preview = false);
    void cancelAllOperations();
    /// Who reviews the covers a run saved; without one every cover is kept.
    void setCoverReview(CoverReview* review);
    /// Who is shown the planned renames of a run started with preview; without one the
    /// renames are done as planned.
    void setRenameReview(RenameReview* review) { renameReview = review; }
    /// The journal of the run under way (or of the last one); its path() is empty while it
    /// holds nothing.
    const RenameJournal* runJournal() const { return journal.get(); }

    /// True for the kinds whose tags are read: .mp3, .ogg, .flac, .mp4 and .m4a, letter case
    /// ignored.
    static bool isTaggedKind(const QString& path);
    /// The folders never renamed whatever the templates say are judged against these: $HOME
    /// and the home folder the user database names, when they differ.
    static QStringList homeFolders();

    CoverFetcher* coverFetcher = nullptr;
    /// The cover run's settings; the service is the one startRenaming() is given.
    CoverSettings coverSettings;
    folderRenamingClass folderRenaming;
    QList<QString> files;
    QString tagFile;
    QString folderTemplate;
    QString fileTemplate;
    bool autorenameFiles = false;
    bool autorenameFolders = false;
    bool downloadCovers = false;
    bool cancelled = false;
    int searchEngine = 0;
    int fileIndex = 0;
    int skippedFiles = 0;

public Q_SLOTS:
    void processID3Tags();
    void updateDownloadInfos(const CoverProgress& progress);
    void allDownloadsFinished();

Q_SIGNALS:
    /// Each log entry, structured, and (signal_addToErrorlog) as the window shows it.
    void signal_logEntry(const LogEntry& entry);
    void signal_addToErrorlog(QString Error);
    void signal_allJobsFinished();
    /// The person cancelled the preview: the run must end as a Stop ends it.
    void signal_renamesCancelled();
    void signal_updateDownloadInfos(QString Statustext, QString Foldertext, QString Filetext,
                                    int ToDo, int Error, int Skipped, int Gained,
                                    int progressBarValue, int progressBarMax, bool setDownloadIcon);

private:
    void log(const LogEntry& entry);
    void log(LogEntry::Kind kind, const QString& path, const QString& target = QString());
    /// Finds the next file to read and reads it on the next turn of the event loop; with none
    /// left, starts the cover downloads or ends the run.
    void readID3Tags();
    void executeRenameFolders();
    /// The folders to rename, deeper ones first.
    QStringList folderOrder() const;
    static bool isProtected(const QString& folder, const QStringList& homes);
    /// Shows the plan to the review and renames the chosen files; false when the person
    /// cancelled (the run is ending then).
    bool reviewAndRenameFiles();
    /// Renames a file the run read, logging a failure.
    void renameFile(const QString& oldPath, const QString& newName);

    enum class Renamed { Done, Failed, Stopped };
    /// Writes the rename to the journal and does it. Stopped: the journal could not be
    /// written, nothing was renamed and nothing more will be in this run.
    Renamed renameJournaled(const QString& from, const QString& to, RenameJournal::EntryKind kind);
    void journalCover(const QString& path, const QByteArray& content);
    void journalFailed();

    RenameReview* renameReview = nullptr;
    // The run shows its plan before it renames.
    bool planning = false;
    QList<PlannedRename> plannedFiles;
    std::unique_ptr<RenameJournal> journal;
    bool journalBroken = false;
    // Covers saved before the run's first rename: written to the journal with that rename,
    // so a run that renames nothing leaves no journal behind.
    QList<QPair<QString, QByteArray>> pendingCovers;

    // Counts the runs, so that a read queued for one run never reads in a later one.
    int runNumber = 0;
};
