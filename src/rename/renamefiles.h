#pragma once

#include "rename/id3tags.h"
#include "run/logentry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CoverDownload;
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
class renameFiles : public QObject {
    Q_OBJECT
public:
    explicit renameFiles(QObject* parent = nullptr);
    ~renameFiles() override;

    void startRenaming(QList<QString>& fileList, bool autorenameFiles, bool autorenameFolders,
                       bool downloadCovers, QString folderTemplate, QString fileTemplate,
                       int searchEngine);
    void cancelAllOperations();
    /// Who reviews the covers a run saved; without one every cover is kept.
    void setCoverReview(CoverReview* review);

    /// True for the kinds whose tags are read: .mp3, .ogg, .flac, .mp4 and .m4a, letter case
    /// ignored.
    static bool isTaggedKind(const QString& path);
    /// The folders never renamed whatever the templates say are judged against these: $HOME
    /// and the home folder the user database names, when they differ.
    static QStringList homeFolders();

    CoverDownload* coverDownloader = nullptr;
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
    void updateDownloadInfos();
    void allDownloadsFinished();

Q_SIGNALS:
    /// Each log entry, structured, and (signal_addToErrorlog) as the window shows it.
    void signal_logEntry(const LogEntry& entry);
    void signal_addToErrorlog(QString Error);
    void signal_allJobsFinished();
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

    // Counts the runs, so that a read queued for one run never reads in a later one.
    int runNumber = 0;
};
