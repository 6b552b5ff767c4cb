#pragma once

#include "rename/id3tags.h"
#include "run/logentry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class CoverDownload;
class CoverReview;
class QProcess;

/// Folder bookkeeping of one renaming run.
class folderRenamingClass {
public:
    /// Absolute path of the folder whose once-per-folder step ran last.
    QString lastFolder;
    /// Present absolute path of an album folder -> its new absolute path.
    QHash<QString, QString> foldersToRename;
};

/// Reads the ID3 tags of a run's MP3 files with id3v2, renames files and album folders from
/// the templates and queues the cover jobs.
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

    CoverDownload* coverDownloader = nullptr;
    folderRenamingClass folderRenaming;
    QProcess* tagProcess = nullptr;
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
    void readID3Tags();
    QString searchRegExp(QString pattern, QString& text);
    void executeRenameFolders();

    // id3v2 could not be started: log it once and end the run.
    void tagToolFailedToStart();
    // Counts the runs, so that an end queued for one run never ends a later one.
    int runNumber = 0;
};
