#pragma once

#include "id3tags.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class CoverDownload;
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
/// the templates and queues the cover jobs. Never shown; it is a QWidget for its children.
class renameFiles : public QWidget {
    Q_OBJECT
public:
    explicit renameFiles(QWidget* parent = nullptr);
    ~renameFiles() override;

    void startRenaming(QList<QString>& fileList, bool autorenameFiles, bool autorenameFolders,
                       bool downloadCovers, QString folderTemplate, QString fileTemplate,
                       int searchEngine);
    void cancelAllOperations();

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
    void signal_addToErrorlog(QString Error);
    void signal_allJobsFinished();
    void signal_updateDownloadInfos(QString Statustext, QString Foldertext, QString Filetext,
                                    int ToDo, int Error, int Skipped, int Gained,
                                    int progressBarValue, int progressBarMax, bool setDownloadIcon);

private:
    void readID3Tags();
    QString searchRegExp(QString pattern, QString& text);
    void executeRenameFolders();

    // id3v2 could not be started: log it once and end the run.
    void tagToolFailedToStart();
    // Counts the runs, so that an end queued for one run never ends a later one.
    int runNumber = 0;
};
