#pragma once

#include "base/logentry.h"
#include "cover/coveralbum.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class CoverClock;
class CoverTimer;
class QNetworkAccessManager;
class RequestPacer;

/// What came back for one request of the cover fetcher.
struct CoverAnswer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QByteArray body;
    QVariant contentLength;
    /// Where the answer came from, after the redirects followed; and the type it says it is.
    QUrl address;
    QString contentType;
    /// Nothing came within the time limit.
    bool timedOut = false;
    /// The answer was larger than CoverRequests::maxAnswerBytes: reading stopped (logged).
    bool tooLarge = false;
    /// The address is neither http nor https and was never asked for (logged when not empty).
    bool refused = false;
    /// Still busy after every retry.
    bool busy = false;

    bool succeeded() const {
        return error == QNetworkReply::NoError && !timedOut && !tooLarge && !refused && !busy;
    }
};

/// What one request of the cover fetcher asks for and how.
struct CoverRequest {
    enum class Redirects {
        /// A redirection is the answer itself, with its own body (the page services).
        AsAnswer,
        /// Followed while redirectFollowable() allows it, else refused and logged.
        Checked,
    };
    QUrl url;
    Redirects redirects = Redirects::Checked;
    /// A 503 or 429 (or an answer busyBody() says is busy) is asked again after the wait the
    /// service names, up to CoverServices::maxRetries times.
    bool retryBusy = false;
    std::function<bool(const QByteArray&)> busyBody;
};

/// The cover fetcher's requests: each one with its own time limit, paced per service, retried
/// while the service says it is busy, read up to maxAnswerBytes. A request's handler runs
/// exactly once, always from the event loop, unless the request is cancelled first; a reply
/// nobody waits for any more is cut off (disconnected, aborted, released) and never reaches a
/// handler.
class CoverRequests : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const CoverAnswer&)>;

    /// No answer is read beyond this; a cover is never anywhere near it.
    static constexpr qint64 maxAnswerBytes = qint64(20) * 1024 * 1024;

    explicit CoverRequests(QObject* parent = nullptr);
    ~CoverRequests() override;

    /// What the time limits, the paces and the waits after a busy answer are timed by: the
    /// machine's clock unless a test gives its own. Set before setPaces().
    void setClock(CoverClock* clock);
    /// The time limit and the services' paces; takes effect for the requests sent after.
    void setTimings(const CoverTimings& timings);
    const CoverTimings& timings() const { return times; }
    /// The paced hosts, each with its service's pace (their hosts and ports are what is paced;
    /// where two services share one, the first one's pace holds). Replaces the paces set before.
    void setPaces(const QList<QPair<QUrl, CoverPace>>& paces);

    /// Sends request now or in its service's turn; returns its id for cancel().
    quint64 send(const CoverRequest& request, Handler handler);
    /// The request's handler never runs; a reply in flight is cut off.
    void cancel(quint64 id);
    /// Every request is cancelled, and every turn not taken yet is given up.
    void cancelAll();
    bool pending(quint64 id) const { return requests.contains(id); }

Q_SIGNALS:
    /// An address refused, an answer cut at the size limit.
    void logEntry(const LogEntry& entry);

private:
    struct Pending {
        CoverRequest request;
        Handler handler;
        QNetworkReply* reply = nullptr;
        CoverTimer* limit = nullptr;
        /// The wait before a retry, while it runs.
        CoverTimer* retryWait = nullptr;
        QByteArray body;
        int retries = 0;
        /// Where the reply stands: a redirect's target once it is followed.
        QUrl address;
    };

    RequestPacer* pacerFor(const QUrl& url) const;
    /// Sends in the service's turn, or now when it has none.
    void schedule(quint64 id);
    void start(quint64 id);
    void onFinished(quint64 id);
    void onReadyRead(quint64 id);
    /// Ends a request with answer: its reply is cut off and its handler runs.
    void finish(quint64 id, const CoverAnswer& answer);
    void answerLater(quint64 id, const CoverAnswer& answer);
    static void dropReply(QNetworkReply* reply);
    /// Stops and releases what a request holds: its reply, its time limit, its wait.
    static void release(Pending& pending);
    void tooLarge(quint64 id);
    void log(LogEntry::Kind kind, const QString& detail, int code = 0);

    QNetworkAccessManager* manager = nullptr;
    CoverClock* clock;
    CoverTimings times;
    quint64 nextId = 1;
    QHash<quint64, Pending> requests;
    /// host:port -> its service's pacer.
    QHash<QString, RequestPacer*> pacers;
};
