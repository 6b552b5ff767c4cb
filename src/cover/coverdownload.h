#pragma once

#include "cover/coverpages.h"
#include "run/logentry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class CoverReview;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

/// One queued album.
class DownloadJobClass {
public:
    QString searchUrl;
    QString folderPath;
    QString displayName;
    QList<QString> candidateUrls;
};

/// Finds, downloads and saves a "cover.jpg" for each queued album folder, then lets a
/// CoverReview show the saved covers to the user.
///
/// One request is in flight during a run, and each handler acts only on the reply it waits
/// for: a reply that was cut off, or that nobody waits for any more, is released and ignored.
class CoverDownload : public QObject {
    Q_OBJECT
public:
    explicit CoverDownload(QObject* parent = nullptr);
    ~CoverDownload() override;

    void addDownloadJob(QString displayName, QString searchText, QString folderPath,
                        int searchEngine);
    void startDownloads();
    /// Stop: the run's request is cut at once and the queue and the run's figures are reset,
    /// without signal_allDownloadsFinished (the run has ended already).
    void cancelRun();

    /// How long a request of a run may go without a reply; 15000 ms unless a test shortens it.
    void setWatchdogInterval(int milliseconds) { watchdogInterval = milliseconds; }

    /// Who reviews the saved covers at the end of a run; none keeps every cover.
    void setReview(CoverReview* review) { coverReview = review; }
    /// The review of a run's covers is open.
    bool reviewing() const { return reviewOpen; }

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
    /// Each log entry, structured, and (signal_addToErrorlog) as the window shows it.
    void signal_logEntry(const LogEntry& entry);
    void signal_allDownloadsFinished();
    void signal_addToErrorlog(QString Error);

public Q_SLOTS:
    // What the review asks for, always about the album at position Nummer (1-based) that it
    // shows last.
    /// The review shows the album at position Nummer now.
    void setCoverPicture(int Nummer);
    /// Deletes the cover of the album shown and takes that album out of the review.
    void deleteCover();
    /// Fetches the next candidate for the album shown.
    void LoadAnotherCover();

private Q_SLOTS:
    void replyFinished(QNetworkReply* reply);
    void replyGetPictureURLfromAmazon(QNetworkReply* reply);
    void replyFinishedPicture(QNetworkReply* reply);
    void Timeout();

private:
    enum class UrlForm { Text, Encoded };

    /// Who waits for a finished reply: the run (for the job at currentJob) or a "Load another
    /// Cover" request (for the album it was made for). job is -1 when that album is gone.
    struct ReplyOwner {
        bool expected = false;
        bool ofRun = false;
        int job = -1;
    };

    void previewCovers();

    /// Sends a request of the run through a step's manager; it becomes currentReply.
    void requestForRun(QNetworkAccessManager* manager, const QString& url, UrlForm form);
    /// Sends a "Load another Cover" request for the album in folderPath.
    void requestForAlbum(QNetworkAccessManager* manager, const QString& url, UrlForm form,
                         const QString& folderPath);
    static QNetworkRequest makeRequest(const QString& url, UrlForm form);
    /// Sends the next step's request for the same album and in the same way as the last one.
    void continueWith(const ReplyOwner& owner, QNetworkAccessManager* manager, const QString& url,
                      UrlForm form);
    /// Claims a finished reply: a reply of the run also stops the watchdog, and a reply
    /// nobody waits for is claimed by nobody.
    ReplyOwner ownerOf(QNetworkReply* reply);
    /// Whether a step goes on with a claimed reply; deals with a cancel and a vanished job.
    bool startStep(const ReplyOwner& owner);
    /// After a job's last step: the next album of the run, or the refreshed preview.
    void afterJob(const ReplyOwner& owner);
    void advanceToNextJob();
    void cancelHandling();
    /// Ends a run, with or without a preview: the queue and the run's figures are reset.
    void endRun();
    void dropRunRequest();
    void dropAnotherCoverRequests();
    static void dropRequest(QNetworkReply* reply);
    void log(LogEntry::Kind kind, const QString& path, const QString& detail);

    QNetworkAccessManager* searchManager = nullptr;
    QNetworkAccessManager* pictureManager = nullptr;
    QNetworkAccessManager* productPageManager = nullptr;
    QNetworkReply* currentReply = nullptr;
    QTimer* timeoutTimer = nullptr;
    CoverReview* coverReview = nullptr;
    bool reviewOpen = false;

    CoverPages::CoverHosts hosts;
    int watchdogInterval = 15000;
    /// "Load another Cover" requests in flight and the album folder each one is for.
    QHash<QNetworkReply*, QString> anotherCoverReplies;
};
