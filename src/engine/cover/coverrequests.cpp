#include "cover/coverrequests.h"

#include "cover/coverclock.h"
#include "cover/coverservices.h"
#include "cover/requestpacer.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

/// Redirects one request may follow; the Cover Art Archive needs one or two.
const int maxRedirects = 5;

QString hostKey(const QUrl& url) {
    const int port = url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    return url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

CoverRequests::CoverRequests(QObject* parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this))
    , clock(CoverClock::system()) {}

CoverRequests::~CoverRequests() {
    // Replies the manager drops after this part of the object is gone must not reach it.
    for (const Pending& pending : std::as_const(requests)) {
        if (pending.reply)
            pending.reply->disconnect(this);
    }
}

void CoverRequests::setClock(CoverClock* newClock) {
    clock = newClock ? newClock : CoverClock::system();
}

void CoverRequests::setTimings(const CoverTimings& timings) {
    times = timings;
}

void CoverRequests::setPaces(const QList<QPair<QUrl, CoverPace>>& paces) {
    qDeleteAll(pacers);
    pacers.clear();
    for (const auto& [url, pace] : paces) {
        if (url.host().isEmpty() || pace.count <= 0)
            continue;
        // Two services on one host (a test's loopback server) share the first one's pace.
        const QString key = hostKey(url);
        if (pacers.contains(key))
            continue;
        pacers.insert(key, new RequestPacer(pace.count, pace.windowMs, clock, this));
    }
}

RequestPacer* CoverRequests::pacerFor(const QUrl& url) const {
    return pacers.value(hostKey(url), nullptr);
}

quint64 CoverRequests::send(const CoverRequest& request, Handler handler) {
    const quint64 id = nextId++;
    Pending pending;
    pending.request = request;
    pending.handler = std::move(handler);
    pending.address = request.url;
    requests.insert(id, pending);
    if (!CoverServices::fetchable(request.url)) {
        // An empty address is no service's (an unknown index): that step simply finds nothing.
        if (!request.url.isEmpty())
            log(LogEntry::AddressRefused, request.url.toString());
        CoverAnswer answer;
        answer.refused = true;
        answerLater(id, answer);
        return id;
    }
    schedule(id);
    return id;
}

void CoverRequests::schedule(quint64 id) {
    RequestPacer* pacer = pacerFor(requests.value(id).address);
    if (!pacer) {
        start(id);
        return;
    }
    pacer->enqueue([this, id] {
        if (requests.contains(id))
            start(id);
    });
}

void CoverRequests::start(quint64 id) {
    auto it = requests.find(id);
    if (it == requests.end())
        return;
    Pending& pending = it.value();
    pending.body.clear();
    pending.address = pending.request.url;
    QNetworkRequest request(pending.request.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, CoverServices::userAgent());
    const bool checked = pending.request.redirects == CoverRequest::Redirects::Checked;
    // The Cover Art Archive answers with a redirect to the picture; each one is looked at
    // before it is followed. For the page services a redirection is the answer itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         checked ? QNetworkRequest::UserVerifiedRedirectPolicy
                                 : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply* reply = manager->get(request);
    pending.reply = reply;

    connect(reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
    connect(reply, &QIODevice::readyRead, this, [this, id] { onReadyRead(id); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id, reply] {
        // A size announced beyond the limit is not waited for.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxAnswerBytes)
            tooLarge(id);
    });
    if (checked) {
        connect(reply, &QNetworkReply::redirected, this, [this, id, reply](const QUrl& target) {
            auto found = requests.find(id);
            if (found == requests.end())
                return;
            const QUrl from = found->address;
            const QUrl to = from.resolved(target);
            if (CoverServices::redirectFollowable(from, to)) {
                found->address = to;
                Q_EMIT reply->redirectAllowed();
                return;
            }
            log(LogEntry::AddressRefused, to.toString());
            // Cut off from the event loop, so that its end reaches the handler as any failure.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }

    CoverTimer* limit = clock->makeTimer(this);
    limit->setObjectName(QStringLiteral("coverRequestLimit"));
    connect(limit, &CoverTimer::timeout, this, [this, id] {
        CoverAnswer answer;
        answer.timedOut = true;
        answer.error = QNetworkReply::TimeoutError;
        finish(id, answer);
    });
    limit->start(times.requestTimeoutMs);
    pending.limit = limit;
}

void CoverRequests::onReadyRead(quint64 id) {
    auto it = requests.find(id);
    if (it == requests.end() || !it->reply)
        return;
    // Read as it comes, so that the limit holds however the answer is sent.
    it->body += it->reply->read(maxAnswerBytes + 1 - it->body.size());
    if (it->body.size() > maxAnswerBytes)
        tooLarge(id);
}

void CoverRequests::tooLarge(quint64 id) {
    auto it = requests.find(id);
    if (it == requests.end())
        return;
    log(LogEntry::DownloadTooLarge, it->address.toString(),
        int(maxAnswerBytes / (qint64(1024) * 1024)));
    CoverAnswer answer;
    answer.tooLarge = true;
    answer.error = QNetworkReply::OperationCanceledError;
    finish(id, answer);
}

void CoverRequests::onFinished(quint64 id) {
    auto it = requests.find(id);
    if (it == requests.end() || !it->reply)
        return;
    QNetworkReply* reply = it->reply;
    CoverAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.errorString = reply->errorString();
    answer.contentLength = reply->header(QNetworkRequest::ContentLengthHeader);
    answer.address = it->address;
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // A reply cut off (a refused redirect) is no longer open for reading.
    if (reply->isOpen())
        it->body += reply->read(maxAnswerBytes + 1 - it->body.size());
    if (it->body.size() > maxAnswerBytes) {
        tooLarge(id);
        return;
    }
    answer.body = it->body;

    const CoverRequest& request = it->request;
    const bool busy = request.retryBusy && (CoverServices::retryable(answer.status) ||
                                            (request.busyBody && request.busyBody(answer.body)));
    if (!busy) {
        finish(id, answer);
        return;
    }
    if (it->retries >= CoverServices::maxRetries) {
        // A service still busy after its retries is not asked for this album any more.
        answer.busy = true;
        finish(id, answer);
        return;
    }
    ++it->retries;
    const QByteArray retryAfter = reply->rawHeader("Retry-After");
    // The time limit starts again with the retry's own request.
    release(*it);
    const int wait = int(CoverServices::retryDelayMs(retryAfter, QDateTime::currentDateTimeUtc()) *
                         times.retryScale);
    // A retry still waits for its service's turn after the wait.
    CoverTimer* retryWait = clock->makeTimer(this);
    retryWait->setObjectName(QStringLiteral("coverRetryWait"));
    connect(retryWait, &CoverTimer::timeout, this, [this, id] {
        const auto found = requests.find(id);
        if (found == requests.end())
            return;
        release(*found);
        schedule(id);
    });
    retryWait->start(wait);
    it->retryWait = retryWait;
}

void CoverRequests::finish(quint64 id, const CoverAnswer& answer) {
    const auto it = requests.find(id);
    if (it == requests.end())
        return;
    const Handler handler = std::move(it->handler);
    release(*it);
    requests.erase(it);
    if (handler)
        handler(answer);
}

void CoverRequests::answerLater(quint64 id, const CoverAnswer& answer) {
    // Answered from the event loop, as a real request would be, so that no step runs inside
    // the one before it.
    QMetaObject::invokeMethod(
        this, [this, id, answer] { finish(id, answer); }, Qt::QueuedConnection);
}

void CoverRequests::cancel(quint64 id) {
    const auto it = requests.find(id);
    if (it == requests.end())
        return;
    release(*it);
    requests.erase(it);
}

void CoverRequests::cancelAll() {
    const QList<quint64> ids = requests.keys();
    for (const quint64 id : ids)
        cancel(id);
    for (RequestPacer* pacer : std::as_const(pacers))
        pacer->clear();
}

void CoverRequests::release(Pending& pending) {
    if (pending.reply)
        dropReply(pending.reply);
    // A timer may be the one whose timeout is being handled: it goes from the event loop.
    for (CoverTimer* timer : {pending.limit, pending.retryWait}) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
    pending.reply = nullptr;
    pending.limit = nullptr;
    pending.retryWait = nullptr;
}

void CoverRequests::dropReply(QNetworkReply* reply) {
    // Aborting reports the reply as finished at once; it is cut from every handler first.
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
}

void CoverRequests::log(LogEntry::Kind kind, const QString& detail, int code) {
    Q_EMIT logEntry(LogEntry(kind, QString(), QString(), detail, code));
}
