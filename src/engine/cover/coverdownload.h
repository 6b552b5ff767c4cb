#pragma once

#include "base/logentry.h"
#include "cover/coverpages.h"
#include "cover/coverservices.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class CoverReview;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;
class RequestPacer;

/// One queued album.
class DownloadJobClass {
public:
    QString searchUrl;
    QString folderPath;
    QString displayName;
    /// The page services' candidates not tried yet.
    QList<QString> candidateUrls;
    /// The tags the JSON services search for and rank by.
    QString artist;
    QString album;
    /// The service asked now, or the one whose candidates are left.
    int service = 0;
    /// The JSON services still to ask when the present one finds no cover.
    QList<int> servicesLeft;
    /// The present JSON service's ranked candidates not tried yet.
    QList<CoverServices::Candidate> candidates;
};

/// Finds, downloads and saves a "cover.jpg" for each queued album folder, then lets a
/// CoverReview show the saved covers to the user.
///
/// One request of the run is in flight (or waiting for its turn) at a time, and each handler
/// acts only on the reply it waits for: a reply that was cut off, or that nobody waits for any
/// more, is released and ignored. Every request has a time limit of its own; one that runs out
/// fails its album, and the run goes on with the next one.
class CoverDownload : public QObject {
    Q_OBJECT
public:
    explicit CoverDownload(QObject* parent = nullptr);
    ~CoverDownload() override;

    /// Queues the album in folderPath unless it has a cover.jpg already or is queued already.
    /// The page services (0, 1) search for searchText, the JSON services (2 to 4) for artist
    /// and album apart. A cover.jpg that is a symbolic link to nothing is logged and the album
    /// is left alone: a cover is never written through a link.
    void addDownloadJob(QString displayName, QString searchText, QString folderPath,
                        int searchEngine, QString artist = QString(), QString album = QString());
    void startDownloads();
    /// Stop: the run's request is cut at once and the queue and the run's figures are reset,
    /// without signal_allDownloadsFinished (the run has ended already).
    void cancelRun();

    /// How long one request may go without its answer; 15000 ms unless a test shortens it.
    void setWatchdogInterval(int milliseconds) { watchdogInterval = milliseconds; }
    /// Whether the other JSON services are asked when the chosen one finds no cover.
    void setFallback(bool enabled) { fallback = enabled; }

    /// Who reviews the saved covers at the end of a run; none keeps every cover.
    void setReview(CoverReview* review) { coverReview = review; }
    /// The review of a run's covers is open.
    bool reviewing() const { return reviewOpen; }
    /// Whether "Load another Cover" has a candidate left for the job at index.
    bool hasAnotherCover(int index) const;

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
    /// A cover.jpg was written at path with content.
    void coverSaved(const QString& path, const QByteArray& content);
    /// The covers of the run are shown to a person now (the review returns when done).
    void reviewStarted();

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
    void replyFinishedService(QNetworkReply* reply);
    void Timeout();

private:
    enum class UrlForm { Text, Encoded };
    /// What a JSON service's request asks for.
    enum class Step { Search, Picture, GroupPicture };

    /// Who waits for a finished reply: the run (for the job at currentJob) or a "Load another
    /// Cover" request (for the album it was made for). job is -1 when that album is gone.
    struct ReplyOwner {
        bool expected = false;
        bool ofRun = false;
        int job = -1;
    };

    /// A JSON service's request, kept whole so that it can be sent again after a busy answer.
    struct ServiceRequest {
        Step step = Step::Search;
        QUrl url;
        /// The album of a "Load another Cover" request; empty for the run's.
        QString folderPath;
        /// A picture's fallback when it answers 404.
        QUrl fallback;
        int retries = 0;
    };

    void previewCovers();

    /// Sends a request of the run through a step's manager; it becomes currentReply. An
    /// address that is neither http nor https is refused and the step fails.
    void requestForRun(QNetworkAccessManager* manager, const QString& url, UrlForm form);
    /// Sends a "Load another Cover" request for the album in folderPath.
    void requestForAlbum(QNetworkAccessManager* manager, const QString& url, UrlForm form,
                         const QString& folderPath);
    static QNetworkRequest makeRequest(const QUrl& url);
    static QUrl urlOf(const QString& url, UrlForm form);
    /// Sends the next step's request for the same album and in the same way as the last one.
    void continueWith(const ReplyOwner& owner, QNetworkAccessManager* manager, const QString& url,
                      UrlForm form);
    /// A page service's request whose address is refused: logged, and the step goes on as if
    /// the request had failed.
    void refusePageRequest(QNetworkAccessManager* manager, const QString& url,
                           const QString& folderPath);
    /// The owner of a step that is not a reply: the run's present job (folderPath empty) or
    /// the album of a review; not expected when that run or review is over.
    ReplyOwner ownerFor(const QString& folderPath) const;
    /// Gives a "Load another Cover" request its own time limit.
    void startAlbumTimeLimit(QNetworkReply* reply);
    /// Claims a finished reply: a reply of the run also stops the watchdog, and a reply
    /// nobody waits for is claimed by nobody.
    ReplyOwner ownerOf(QNetworkReply* reply);
    /// The index of the queued album in folderPath; -1 when it is gone.
    int jobOf(const QString& folderPath) const;
    /// Whether a step goes on with a claimed reply; deals with a cancel and a vanished job.
    bool startStep(const ReplyOwner& owner);
    /// After a job's last step: the next album of the run, or the refreshed preview.
    void afterJob(const ReplyOwner& owner);
    /// The album of the run ends without a cover, with its log line.
    void jobFailed(const ReplyOwner& owner, LogEntry::Kind kind);
    void advanceToNextJob();
    /// Starts the job at currentJob.
    void startJob();
    void cancelHandling();
    /// Ends a run, with or without a preview: the queue and the run's figures are reset.
    void endRun();
    void dropRunRequest();
    void dropAnotherCoverRequests();
    static void dropRequest(QNetworkReply* reply);
    void log(LogEntry::Kind kind, const QString& path, const QString& detail, int code = 0);

    // The JSON services.
    /// Searches the job's present service, or the next one left, or ends the job.
    void searchService(const ReplyOwner& owner);
    /// Fetches the job's next candidate, or asks the next service.
    void fetchNextCandidate(const ReplyOwner& owner);
    /// Sends now or in MusicBrainz's turn; an address that is neither http nor https is
    /// refused and the step fails.
    void sendService(const ServiceRequest& request);
    void sendServiceNow(const ServiceRequest& request);
    /// Waits for a turn (MusicBrainz's pace or a retry) and then sends; the run's wait is
    /// watched for a cancel.
    void sendServiceLater(const ServiceRequest& request, int delayMs);
    bool pacedHost(const QUrl& url) const;
    /// Writes cover.jpg of job; false (with its log line) when it cannot be written.
    bool saveCover(const DownloadJobClass& job, const QByteArray& content);

    QNetworkAccessManager* searchManager = nullptr;
    QNetworkAccessManager* pictureManager = nullptr;
    QNetworkAccessManager* productPageManager = nullptr;
    QNetworkAccessManager* serviceManager = nullptr;
    QNetworkReply* currentReply = nullptr;
    QTimer* timeoutTimer = nullptr;
    /// Looks for a cancel while the run waits without a request in flight.
    QTimer* cancelWatch = nullptr;
    RequestPacer* musicBrainzPacer = nullptr;
    CoverReview* coverReview = nullptr;
    bool reviewOpen = false;
    bool fallback = true;
    /// Counts runs and reviews, so that a wait of one never sends in a later one.
    int generation = 0;

    CoverPages::CoverHosts hosts;
    CoverServices::Hosts serviceHosts;
    int watchdogInterval = 15000;
    /// "Load another Cover" requests in flight and the album folder each one is for.
    QHash<QNetworkReply*, QString> anotherCoverReplies;
    /// What each JSON service's reply in flight asked for.
    QHash<QNetworkReply*, ServiceRequest> serviceRequests;
};
