#pragma once

#include "base/job.h"
#include "base/logentry.h"
#include "cover/coveralbum.h"
#include "cover/coverreview.h"
#include "cover/coverservices.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CoverClock;
class CoverProvider;
class CoverRequests;
struct CoverStep;

/// Finds, downloads and saves a cover.jpg for each queued album folder, one album after the
/// other, then asks for a review of the saved covers when the settings want one.
///
/// A job: albums are queued with addAlbum() and the settings given before start(); it reports
/// by signals and ends once with ended(). It asks each album's service (a CoverProvider) and,
/// where the person asked for it, the others in their turn; it ranks what they offer, saves the
/// cover and keeps each request to its time limit. A request whose time runs out fails its
/// album, and the run goes on with the next one. The review is a request (reviewRequested())
/// the fetcher waits on without blocking: answerReview() gives it the person's steps and the
/// answer Done that ends it. Its requests, timers and providers live on the fetcher's thread.
class CoverFetcher : public Job {
    Q_OBJECT
public:
    explicit CoverFetcher(QObject* parent = nullptr);
    ~CoverFetcher() override;

    /// What the next run does: the service asked first, the fallback, the size, the hosts and
    /// whether there is a review.
    void setSettings(const CoverSettings& settings) { next = settings; }
    /// The time limit of a request, the services' paces and the waits after a busy answer;
    /// tests shorten them. Set before start(): the paces start afresh.
    void setTimings(const CoverTimings& timings);
    const CoverTimings& timings() const;
    /// What the time limits, the paces and the waits are timed by: the machine's clock unless
    /// a test gives its own, which must outlive the fetcher. Set before start().
    void setClock(CoverClock* clock);

    /// Queues the album unless its folder has a cover.jpg already or the album a picture of its
    /// own (both counted as present), or it is queued already. A cover.jpg that is a symbolic link
    /// to nothing is logged and the album is left alone: a cover is never written through a link.
    void addAlbum(const CoverAlbum& album);
    /// Fetches the queued albums. Ignored while a run or its review is under way.
    void start() override;
    /// Ends the run at once, on the fetcher's thread: its requests are cut, the queue and the
    /// figures forgotten, an open review is closed (reviewClosed()), and ended(true) comes.
    void stopNow();
    /// A step of the person in the review, or its end (Done); on the fetcher's thread.
    void answerReview(const CoverReviewAnswer& answer);

    bool isRunning() const { return running; }
    bool reviewing() const { return underReview; }
    /// Albums queued (during a run: of this run, the ones done included).
    int albumCount() const { return int(jobs.size()); }
    CoverProgress progress() const;
    /// The albums under review and their covers, as a review shows them.
    CoverReviewRequest reviewState() const;

Q_SIGNALS:
    void progressChanged(const CoverProgress& progress);
    /// A cover.jpg was written at path with content.
    void coverSaved(const QString& path, const QByteArray& content);
    /// The saved covers wait for the person: the fetcher waits for answerReview(Done).
    void reviewRequested(const CoverReviewRequest& request);
    /// A cover under review changed (another one was loaded, one was deleted, a request ended).
    void reviewChanged(const CoverReviewRequest& request);
    /// The review ends without the person: every album under review is gone, or the run was
    /// stopped.
    void reviewClosed();

protected:
    void stopping() override { stopNow(); }

private:
    struct Album {
        CoverAlbum album;
        int service = 0;
        /// The services still to ask when the present one finds no cover.
        QList<int> servicesLeft;
        /// The present service's candidates not tried yet (ranked where they name albums).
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

    CoverProvider* providerOf(const Album& album) const;
    Album* albumFor(const Target& target);
    void startAlbum();
    void advance();
    void afterAlbum(const Target& target);
    void albumFailed(const Target& target, LogEntry::Kind kind);
    void timedOut(const Target& target);
    void endRun(bool stopped);
    void review();
    void emitProgress();
    void log(LogEntry::Kind kind, const QString& path, const QString& detail, int code = 0);

    /// Asks the album's present service.
    void search(const Target& target);
    /// The next candidate of the album's service; with none left, the next service, or the
    /// album's end (unfound is logged then).
    void fetchNext(const Target& target, const std::optional<LogEntry>& unfound = {});
    /// Acts on what a provider's step ended with.
    void stepEnded(const Target& target, const CoverStep& step);

    /// Writes cover.jpg of album, scaled down to the size asked (replacing one only in the
    /// review); false, with its log line, when it cannot be written.
    bool saveCover(Album& job, const QByteArray& content, bool replace);
    /// Writes content as cover.jpg of album; the review's replacements are written aside and
    /// renamed over the cover shown.
    bool writeCover(Album& job, const QByteArray& content, const QString& source, bool replace);

    // What the review's answers ask for.
    Album* reviewed(const QString& folder);
    void deleteCover(const QString& folder);
    void loadAnotherCover(const QString& folder);
    void showEarlierCover(const QString& folder);
    void endReview();

    CoverRequests* requests = nullptr;
    CoverSettings next;
    CoverSettings settings;
    /// The services by their number, made for each run with its hosts and size.
    std::vector<std::unique_ptr<CoverProvider>> providers;
    QList<Album> jobs;
    int current = 0;
    int notFound = 0;
    int alreadyPresent = 0;
    bool running = false;
    bool underReview = false;
    /// The paces the requests keep, as last set: kept from one run to the next while they
    /// stay the same, so that a service's turn holds across runs.
    QString paced;
};
