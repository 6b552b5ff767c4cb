#include "cover/coverprovider.h"

#include "cover/coverpages.h"

#include <QStringList>

namespace {

LogEntry entryOf(LogEntry::Kind kind, const QString& detail, int code = 0) {
    return LogEntry(kind, QString(), QString(), detail, code);
}

CoverStep stepOf(CoverStep::Kind kind) {
    CoverStep step;
    step.kind = kind;
    return step;
}

} // namespace

QString CoverAlbum::searchText() const {
    QStringList parts;
    for (const QString& part : {album, artist}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

CoverProvider::CoverProvider(CoverRequests& requests, const CoverHosts& hosts, CoverSize size,
                             QObject* parent)
    : QObject(parent)
    , hosts(hosts)
    , size(size)
    , requests(requests) {}

QList<QPair<QUrl, CoverPace>> CoverProvider::paces(const CoverTimings&) const {
    return {};
}

void CoverProvider::send(quint64 key, const CoverRequest& request,
                         std::function<void(const CoverAnswer&)> handler) {
    // The requests of a key that have ended are forgotten as the next one goes.
    const QList<quint64> earlier = sent.values(key);
    for (const quint64 id : earlier) {
        if (!requests.pending(id))
            sent.remove(key, id);
    }
    sent.insert(key, requests.send(request, std::move(handler)));
}

void CoverProvider::cancel(quint64 key) {
    const QList<quint64> ids = sent.values(key);
    for (const quint64 id : ids)
        requests.cancel(id);
    sent.remove(key);
}

// --- the page services -------------------------------------------------------------------------

void PageCoverProvider::sendPage(quint64 key, const QUrl& url,
                                 std::function<void(const CoverAnswer&)> handler) {
    CoverRequest request;
    request.url = url;
    request.redirects = CoverRequest::Redirects::AsAnswer;
    send(key, request, std::move(handler));
}

CoverStep PageCoverProvider::searched(const CoverAlbum& album, const CoverAnswer& answer,
                                      const QList<QString>& found, bool pictures) {
    if (answer.timedOut)
        return timedOut();
    if (found.isEmpty()) {
        CoverStep step = stepOf(CoverStep::Kind::Ended);
        step.entry = entryOf(LogEntry::SearchFoundNothing, album.displayName);
        step.notFound = true;
        return step;
    }
    CoverStep step = stepOf(CoverStep::Kind::Candidates);
    for (qsizetype i = 0; i < found.size(); ++i) {
        // The first candidate comes percent-decoded, as text; the others as the page spells
        // them.
        const QUrl url =
            i == 0 ? CoverPages::urlFromText(found[i]) : CoverPages::urlFromEncoded(found[i]);
        CoverServices::Candidate candidate;
        (pictures ? candidate.picture : candidate.page) = url;
        step.candidates.append(candidate);
    }
    return step;
}

CoverStep PageCoverProvider::pictureStep(const CoverAnswer& answer, bool nextWhenRefused) {
    if (answer.timedOut)
        return timedOut();
    const bool succeeded = answer.succeeded();
    // Whatever a picture address returns (a page, a redirect's body) must be a picture that
    // decodes whole and is large enough, as for the JSON services.
    const QByteArray content = succeeded ? CoverServices::pictureToSave(answer.body) : QByteArray();
    const bool accepted =
        CoverPages::pictureAccepted(succeeded, answer.contentLength) && !content.isEmpty();
    CoverStep step = stepOf(CoverStep::Kind::Ended);
    if (!accepted && nextWhenRefused)
        step.next = CoverStep::Next::Always;
    if (!succeeded) {
        // A refused address and an answer cut at the limit are logged already.
        if (!answer.refused && !answer.tooLarge)
            step.entry = entryOf(LogEntry::DownloadError, answer.errorString);
    } else if (content.isEmpty()) {
        // The answer that ended the search is named in the log and counts as a failure, as
        // one too large does; one passed over for the next candidate is not, as a time-out.
        step.entry = entryOf(LogEntry::PictureRefused, answer.address.toString(),
                             CoverServices::faultOf(answer.body, answer.contentType));
        step.notFound = true;
    } else {
        step.kind = CoverStep::Kind::Picture;
        step.picture = content;
    }
    return step;
}

CoverStep PageCoverProvider::timedOut() {
    CoverStep step = stepOf(CoverStep::Kind::TimedOut);
    step.next = CoverStep::Next::InRun;
    return step;
}

// --- the JSON services -------------------------------------------------------------------------

bool JsonCoverProvider::busyAnswer(const QByteArray&) const {
    return false;
}

void JsonCoverProvider::sendJson(quint64 key, const QUrl& url, bool search,
                                 std::function<void(const CoverAnswer&)> handler) {
    CoverRequest request;
    request.url = url;
    request.redirects = CoverRequest::Redirects::Checked;
    request.retryBusy = true;
    if (search)
        request.busyBody = [this](const QByteArray& body) { return busyAnswer(body); };
    send(key, request, std::move(handler));
}

void JsonCoverProvider::search(quint64 key, const CoverAlbum& album, Report report) {
    // Without an artist or an album there is no telling whose cover an answer holds.
    if (album.artist.trimmed().isEmpty() || album.album.trimmed().isEmpty()) {
        report(stepOf(CoverStep::Kind::Candidates));
        return;
    }
    sendJson(key, searchAddress(album.artist, album.album), true,
             [this, report](const CoverAnswer& answer) {
                 if (answer.timedOut) {
                     report(stepOf(CoverStep::Kind::TimedOut));
                     return;
                 }
                 if (answer.busy) {
                     report(stepOf(CoverStep::Kind::Busy));
                     return;
                 }
                 CoverStep step = stepOf(CoverStep::Kind::Candidates);
                 // An answer that is no search result (an error, a page of another shape)
                 // finds nothing, like an empty one.
                 if (answer.succeeded())
                     step.candidates = offered(answer.body);
                 report(step);
             });
}

void JsonCoverProvider::fetch(quint64 key, const CoverAlbum&,
                              const CoverServices::Candidate& candidate, Report report) {
    fetchPicture(key, candidate.picture, candidate.fallback, report);
}

void JsonCoverProvider::fetchPicture(quint64 key, const QUrl& url, const QUrl& fallback,
                                     const Report& report) {
    sendJson(key, url, false, [this, key, fallback, report](const CoverAnswer& answer) {
        if (answer.timedOut) {
            report(stepOf(CoverStep::Kind::TimedOut));
            return;
        }
        if (answer.busy) {
            report(stepOf(CoverStep::Kind::Busy));
            return;
        }
        if (answer.status == 404 && !fallback.isEmpty()) {
            // A release without a picture of its own: its release group's front cover (or,
            // for a larger size that is missing, the standard one).
            fetchPicture(key, fallback, QUrl(), report);
            return;
        }
        const bool succeeded = answer.succeeded();
        const QByteArray content =
            succeeded ? CoverServices::pictureToSave(answer.body) : QByteArray();
        if (content.isEmpty()) {
            CoverStep step = stepOf(CoverStep::Kind::Exhausted);
            if (succeeded)
                step.entry = entryOf(LogEntry::PictureRefused, answer.address.toString(),
                                     CoverServices::faultOf(answer.body, answer.contentType));
            report(step);
            return;
        }
        CoverStep step = stepOf(CoverStep::Kind::Picture);
        step.picture = content;
        report(step);
    });
}
