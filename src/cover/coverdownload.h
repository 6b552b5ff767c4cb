#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QDialog;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QSlider;
class QTimer;

/// One queued album.
class DownloadJobClass {
public:
    QString searchUrl;
    QString folderPath;
    QString displayName;
    QList<QString> candidateUrls;
};

/// Finds, downloads and saves a "cover.jpg" for each queued album folder, then lets the user
/// review the saved covers. Never shown itself; it is a QWidget for its children.
class CoverDownload : public QWidget {
    Q_OBJECT
public:
    explicit CoverDownload(QWidget* parent = nullptr);

    void addDownloadJob(QString displayName, QString searchText, QString folderPath,
                        int searchEngine);
    void startDownloads();

    QList<DownloadJobClass> downloadJobs;
    bool downloadsCancelled = false;
    bool downloadRunning = false;
    bool loadingAnotherCover = false;
    int currentJob = 0;
    int coversNotFound = 0;
    int coversAlreadyPresent = 0;
    int searchEngine = 0;

Q_SIGNALS:
    void signal_updateDownloadInfos();
    void signal_allDownloadsFinished();
    void signal_addToErrorlog(QString Error);

private:
    QNetworkAccessManager* searchManager = nullptr;
    QNetworkAccessManager* pictureManager = nullptr;
    QNetworkAccessManager* productPageManager = nullptr;
    QNetworkReply* currentReply = nullptr;
    QTimer* timeoutTimer = nullptr;
    QDialog* previewDialog = nullptr;
    QLabel* coverTitleLabel = nullptr;
    QLabel* coverPictureLabel = nullptr;
    QSlider* coverSlider = nullptr;
    QAction* loadAnotherAction = nullptr;
};
