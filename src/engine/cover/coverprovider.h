#pragma once

#include "base/logentry.h"
#include "cover/coveralbum.h"
#include "cover/coverrequests.h"
#include "cover/coverservices.h"
#include "settings/runsettings.h"

#include <QByteArray>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

/// What one step of a cover service ended with, for the fetcher to act on.
struct CoverStep {
    enum class Kind {
        /// The search is done: candidates holds what it offered, in the service's order.
        Candidates,
        /// A picture to save: picture holds the bytes for cover.jpg.
        Picture,
        /// This candidate gave nothing: the next one is tried, then the other services; entry
        /// is logged only where the album ends without a cover.
        Exhausted,
        /// The album ends here without a cover: entry is logged, and it counts as not found
        /// where notFound says so.
        Ended,
        /// The time limit ran out.
        TimedOut,
        /// The service was still busy after every retry.
        Busy,
    };
    /// Whether the next candidate, where there is one, is tried instead of what kind says:
    /// never, always, or only while the run asks (not for the review's "Load another Cover").
    enum class Next { Never, Always, InRun };

    Kind kind = Kind::Ended;
    Next next = Next::Never;
    QList<CoverServices::Candidate> candidates;
    QByteArray picture;
    std::optional<LogEntry> entry;
    bool notFound = false;
};

/// One cover service: its addresses, the reading of its answers (pure functions of the service's
/// class, fed canned answers by the tests), its request steps, its pace and its host. The
/// fetcher asks it to search an album and to fetch a candidate's picture, and acts on the step
/// each ends with; it never asks which service it is.
///
/// Every request is sent for a key of the fetcher's choosing, so that cancel() cuts those of
/// one search (the run's, the review's) and no report comes for them any more.
class CoverProvider : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(const CoverStep&)>;

    CoverProvider(CoverRequests& requests, const CoverHosts& hosts, CoverSize size,
                  QObject* parent = nullptr);

    /// The service's name, as the preferences list it and the review tells where a cover came
    /// from.
    virtual QString name() const = 0;
    /// The hosts the service is asked at, each with its pace out of timings; none where the
    /// service asks for none.
    virtual QList<QPair<QUrl, CoverPace>> paces(const CoverTimings& timings) const;
    /// Its candidates name their albums: the fetcher keeps those that match the tags, best
    /// first. Otherwise they are tried in the service's order.
    virtual bool namesAlbums() const { return false; }
    /// When the service chosen finds no cover and the person asked for the others, this one is
    /// asked in its turn (and it asks the others when it is the one chosen).
    virtual bool joinsFallback() const { return false; }

    /// Searches for album's cover; report gets Candidates, or the album's end.
    virtual void search(quint64 key, const CoverAlbum& album, Report report) = 0;
    /// Fetches a candidate's picture; report gets the Picture, or why there is none.
    virtual void fetch(quint64 key, const CoverAlbum& album,
                       const CoverServices::Candidate& candidate, Report report) = 0;
    /// Cuts every request sent for key: no report comes for them.
    void cancel(quint64 key);

protected:
    /// Sends request for key; handler gets its answer unless the key is cancelled first.
    void send(quint64 key, const CoverRequest& request,
              std::function<void(const CoverAnswer&)> handler);

    const CoverHosts hosts;
    const CoverSize size;

private:
    CoverRequests& requests;
    QMultiHash<quint64, quint64> sent;
};

/// A service whose answers are web pages: a search page names candidates, each fetched as the
/// page spells it, and a redirection is an answer of its own.
class PageCoverProvider : public CoverProvider {
    Q_OBJECT
public:
    using CoverProvider::CoverProvider;

protected:
    /// Sends a request for a page or a picture at url.
    void sendPage(quint64 key, const QUrl& url, std::function<void(const CoverAnswer&)> handler);
    /// The step a search page ends with: its candidates (first percent-decoded and taken as
    /// text, the others as the page spells them), or "found nothing" for the album.
    static CoverStep searched(const CoverAlbum& album, const CoverAnswer& answer,
                              const QList<QString>& found, bool pictures);
    /// The step a picture answer ends with. nextWhenRefused: a picture refused (or too small by
    /// its Content-Length) gives way to the next candidate where there is one.
    static CoverStep pictureStep(const CoverAnswer& answer, bool nextWhenRefused);
    /// The step of an answer that never came: the run tries the next candidate.
    static CoverStep timedOut();
};

/// A JSON search whose answer lists albums, each with its picture and, where the service has
/// one, a picture to fetch when the first is missing.
class JsonCoverProvider : public CoverProvider {
    Q_OBJECT
public:
    using CoverProvider::CoverProvider;

    bool namesAlbums() const override { return true; }
    bool joinsFallback() const override { return true; }
    void search(quint64 key, const CoverAlbum& album, Report report) override;
    void fetch(quint64 key, const CoverAlbum& album, const CoverServices::Candidate& candidate,
               Report report) override;

protected:
    virtual QUrl searchAddress(const QString& artist, const QString& album) const = 0;
    /// The albums of a search answer in answer order, each with the picture of the size asked
    /// for first.
    virtual QList<CoverServices::Candidate> offered(const QByteArray& json) const = 0;
    /// Whether a search answer with status 200 says the service is busy.
    virtual bool busyAnswer(const QByteArray& json) const;

private:
    void sendJson(quint64 key, const QUrl& url, bool search,
                  std::function<void(const CoverAnswer&)> handler);
    void fetchPicture(quint64 key, const QUrl& url, const QUrl& fallback, const Report& report);
};
