#pragma once

#include "base/logentry.h"
#include "cover/coveralbum.h"
#include "cover/coverpages.h"
#include "cover/coverservices.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class CoverClock;
class CoverRequests;
class CoverReview;
class CoverReviewSession;
struct CoverAnswer;

/// Finds, downloads and saves a cover.jpg for each queued album folder, one album after the
/// other, then gives the saved covers to a CoverReview.
///
/// Albums are queued with addAlbum() while the tags are read; start() fetches them. Each
/// request has a time limit of its own: one that runs out fails its album, and the run goes
/// on with the next one. finished() comes once per start(), after the review (or at once when
/// there is nothing to review); never after stop().
class CoverFetcher : public QObject {
    Q_OBJECT
public:
    explicit CoverFetcher(QObject* parent = nullptr);
    ~CoverFetcher() override;

    /// The time limit of a request, the services' paces and the waits after a busy answer;
    /// tests shorten them. Set before start(): the paces start afresh.
    void setTimings(const CoverTimings& timings);
    const CoverTimings& timings() const;
    /// What the time limits, the paces and the waits are timed by: the machine's clock unless
    /// a test gives its own, which must outlive the fetcher. Set before start().
    void setClock(CoverClock* clock);
    /// Who reviews the saved covers at the end of a run; none keeps every cover.
    void setReview(CoverReview* review) { coverReview = review; }

    /// Queues the album unless its folder has a cover.jpg already or the album a picture of its
    /// own (both counted as present), or it is queued already. A cover.jpg that is a symbolic link
    /// to nothing is logged and the album is left alone: a cover is never written through a link.
    void addAlbum(const CoverAlbum& album);
    /// Fetches the queued albums. Refused (finished() at once) while a run or its review is
    /// under way.
    void start(const CoverSettings& settings = CoverSettings());
    /// Cuts the run's requests at once and forgets the queue and the figures, without
    /// finished(): the run that asked has ended already. An open review is closed.
    void stop();

    bool isRunning() const { return running; }
    bool reviewing() const { return session != nullptr; }
    /// Albums queued (during a run: of this run, the ones done included).
    int albumCount() const { return int(jobs.size()); }
    CoverProgress progress() const;

Q_SIGNALS:
    void progressChanged(const CoverProgress& progress);
    void logEntry(const LogEntry& entry);
    /// A cover.jpg was written at path with content.
    void coverSaved(const QString& path, const QByteArray& content);
    /// The saved covers go to the review now.
    void reviewStarted();
    void finished();

private:
    friend class CoverReviewSession;

    struct Job {
        CoverAlbum album;
        int service = 0;
        /// The JSON services still to ask when the present one finds no cover.
        QList<int> servicesLeft;
        /// The page services' candidates not tried yet.
        QList<QString> candidateUrls;
        /// The present JSON service's ranked candidates not tried yet.
        QList<CoverServices::Candidate> candidates;
        bool saved = false;
        /// The cover saved last, and the service it came from.
        QByteArray content;
        QString source;
        /// The covers the review replaced, oldest first, to go back to.
        QList<QPair<QByteArray, QString>> earlier;
    };

    /// Whom a step works for: the run's present album, or an album of the review.
    struct Target {
        bool ofRun = true;
        QString folder;
    };
    enum class PageStep { Search, ProductPage, Picture };
    enum class UrlForm { Text, Encoded };

    Job* jobFor(const Target& target);
    void startJob();
    void advance();
    void afterJob(const Target& target);
    void jobFailed(const Target& target, LogEntry::Kind kind);
    void timedOut(const Target& target);
    void endRun();
    void review();
    void emitProgress();
    void log(LogEntry::Kind kind, const QString& path, const QString& detail, int code = 0);

    // The page services.
    void sendPage(const Target& target, PageStep step, const QString& url, UrlForm form);
    void pageAnswered(const Target& target, PageStep step, const CoverAnswer& answer);
    /// The next candidate of a page service after one that failed or timed out; false when
    /// there is none.
    bool nextPageCandidate(const Target& target);

    // The JSON services.
    void searchService(const Target& target);
    void fetchNextCandidate(const Target& target);
    enum class JsonStep { Search, Picture, GroupPicture };
    void sendJson(const Target& target, JsonStep step, const QUrl& url, const QUrl& fallback);
    void jsonAnswered(const Target& target, JsonStep step, const QUrl& fallback,
                      const CoverAnswer& answer);

    /// Writes cover.jpg of job, scaled down to the size asked (replacing one only in the
    /// review); false, with its log line, when it cannot be written.
    bool saveCover(Job& job, const QByteArray& content, bool replace);
    /// Writes content as cover.jpg of job; the review's replacements are written aside and
    /// renamed over the cover shown.
    bool writeCover(Job& job, const QByteArray& content, const QString& source, bool replace);

    // What the review session asks for.
    bool hasAnotherCover(int index) const;
    void loadAnotherCover(int index);
    bool hasEarlierCover(int index) const;
    void showEarlierCover(int index);
    void deleteCover(int index);
    void endReview();

    CoverRequests* requests = nullptr;
    CoverReview* coverReview = nullptr;
    CoverReviewSession* session = nullptr;
    CoverSettings settings;
    CoverPages::CoverHosts hosts;
    CoverServices::Hosts serviceHosts;
    QList<Job> jobs;
    int current = 0;
    int notFound = 0;
    int alreadyPresent = 0;
    bool running = false;
    bool stopped = false;
    /// The run's request in flight, 0 when none.
    quint64 runRequest = 0;
    /// The review's requests in flight.
    QSet<quint64> reviewRequests;
};
