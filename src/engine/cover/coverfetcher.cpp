#include "cover/coverfetcher.h"

#include "cover/albumpicture.h"
#include "cover/coverproviders.h"
#include "cover/coverrequests.h"
#include "cover/coverreview.h"
#include "cover/coverreviewsession.h"
#include "cover/coversave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

using namespace CoverPages;

namespace {

QString coverFile(const QString& folder) {
    return folder + QStringLiteral("/cover.jpg");
}

QString sameFolder(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

/// The service a cover came from, as the preferences name it.
QString sourceName(int service) {
    switch (service) {
    case StoreSearch:
        return QStringLiteral("Amazon.com");
    case ImageSearch:
        return QStringLiteral("Google Images Search");
    default:
        return CoverServices::serviceName(service);
    }
}

// What an answer that gives no picture to save holds instead: a web page (a shop's, a login's,
// an error's), something else, a picture that does not decode whole, or one too small.
LogEntry::PictureFault faultOf(const CoverAnswer& answer) {
    const QByteArray start = answer.body.left(512).trimmed().toLower();
    if (answer.contentType.startsWith(QLatin1String("text/html"), Qt::CaseInsensitive) ||
        start.startsWith("<!doctype html") || start.contains("<html") || start.contains("<head") ||
        start.contains("<body"))
        return LogEntry::WebPage;
    QBuffer buffer;
    buffer.setData(answer.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.format().isEmpty())
        return LogEntry::NoPicture;
    const QImage image = reader.read();
    if (!image.isNull() && (image.width() < CoverServices::minPictureSide ||
                            image.height() < CoverServices::minPictureSide))
        return LogEntry::SmallPicture;
    return LogEntry::DamagedPicture;
}

} // namespace

CoverFetcher::CoverFetcher(QObject* parent)
    : QObject(parent)
    , requests(new CoverRequests(this))
    , hosts(CoverHosts::fromSettings())
    , serviceHosts(CoverServices::Hosts::fromSettings()) {
    connect(requests, &CoverRequests::logEntry, this, &CoverFetcher::logEntry);
    setTimings(CoverTimings());
}

CoverFetcher::~CoverFetcher() {
    requests->cancelAll();
}

void CoverFetcher::setTimings(const CoverTimings& timings) {
    requests->setTimings(timings);
    requests->setPacedHosts(QUrl(serviceHosts.musicBrainz), QUrl(serviceHosts.coverArtArchive),
                            QUrl(serviceHosts.iTunes), QUrl(serviceHosts.deezer));
}

void CoverFetcher::setClock(CoverClock* clock) {
    requests->setClock(clock);
    // The paces start afresh on the new clock.
    setTimings(requests->timings());
}

const CoverTimings& CoverFetcher::timings() const {
    return requests->timings();
}

void CoverFetcher::addAlbum(const CoverAlbum& album) {
    // A folder holding files of two albums, or files listed apart, is still one album folder.
    const QString folder = sameFolder(album.folder);
    for (const Job& queued : std::as_const(jobs)) {
        if (sameFolder(queued.album.folder) == folder)
            return;
    }
    const QFileInfo cover(coverFile(album.folder));
    if (cover.isSymLink() && !cover.exists()) {
        // Writing the cover would create the link's target, somewhere outside the album.
        log(LogEntry::CoverIsLink, cover.filePath(), QString());
        return;
    }
    if (cover.exists() || album.hasPicture) {
        ++alreadyPresent;
        return;
    }
    Job job;
    job.album = album;
    jobs.append(job);
}

CoverProgress CoverFetcher::progress() const {
    CoverProgress figures;
    const int total = int(jobs.size());
    if (running && current >= 0 && current < total)
        figures.album = jobs.at(current).album.displayName;
    figures.total = total;
    figures.done = qMin(current, total);
    figures.toDo = total - figures.done;
    figures.notFound = notFound;
    figures.alreadyPresent = alreadyPresent;
    return figures;
}

void CoverFetcher::emitProgress() {
    Q_EMIT progressChanged(progress());
}

void CoverFetcher::start(const CoverSettings& runSettings) {
    if (running || session) {
        Q_EMIT finished();
        return;
    }
    settings = runSettings;
    stopped = false;
    if (jobs.isEmpty()) {
        endRun();
        return;
    }
    for (Job& job : jobs) {
        job.service = job.album.service >= 0 ? job.album.service : settings.service;
        job.servicesLeft.clear();
        if (JsonCoverProvider::forService(job.service) && settings.fallback) {
            for (const int other :
                 {CoverServices::MusicBrainz, CoverServices::ITunes, CoverServices::Deezer}) {
                if (other != job.service)
                    job.servicesLeft.append(other);
            }
        }
    }
    // alreadyPresent was counted while the albums were queued and stays for the run, so that
    // the status display shows how many albums were passed over.
    current = 0;
    notFound = 0;
    running = true;
    startJob();
    emitProgress();
}

void CoverFetcher::stop() {
    // A request left to end by itself would end a later run, and the covers found present
    // would count in the next run's figures.
    stopped = true;
    requests->cancelAll();
    runRequest = 0;
    reviewRequests.clear();
    running = false;
    jobs.clear();
    current = 0;
    notFound = 0;
    alreadyPresent = 0;
    if (session)
        Q_EMIT session->emptied();
}

CoverFetcher::Job* CoverFetcher::jobFor(const Target& target) {
    if (target.ofRun)
        return running && current >= 0 && current < jobs.size() ? &jobs[current] : nullptr;
    for (Job& job : jobs) {
        if (job.album.folder == target.folder)
            return &job;
    }
    return nullptr;
}

void CoverFetcher::startJob() {
    Job& job = jobs[current];
    const Target run;
    if (JsonCoverProvider::forService(job.service)) {
        searchService(run);
        return;
    }
    QString url;
    if (job.service == StoreSearch)
        url = StorePageProvider::searchUrl(hosts, job.album);
    else if (job.service == ImageSearch)
        url = ImageSearchProvider::searchUrl(hosts, job.album);
    sendPage(run, PageStep::Search, url, UrlForm::Text);
}

void CoverFetcher::advance() {
    ++current;
    if (current < jobs.size()) {
        startJob();
        emitProgress();
        return;
    }
    review();
}

void CoverFetcher::afterJob(const Target& target) {
    if (target.ofRun)
        advance();
    else if (session)
        Q_EMIT session->coversChanged();
}

void CoverFetcher::jobFailed(const Target& target, LogEntry::Kind kind) {
    if (const Job* job = jobFor(target))
        log(kind, QString(), job->album.displayName);
    ++notFound;
    afterJob(target);
}

void CoverFetcher::timedOut(const Target& target) {
    const int seconds = (requests->timings().requestTimeoutMs + 999) / 1000;
    if (const Job* job = jobFor(target))
        log(LogEntry::CoverTimedOut, QString(), job->album.displayName, seconds);
    if (target.ofRun) {
        // The album goes without a cover; the albums after it are still asked for.
        ++notFound;
        advance();
    } else if (session) {
        Q_EMIT session->coversChanged();
    }
}

// --- the page services -------------------------------------------------------------------------

void CoverFetcher::sendPage(const Target& target, PageStep step, const QString& url, UrlForm form) {
    CoverRequest request;
    request.url = form == UrlForm::Text ? urlFromText(url) : urlFromEncoded(url);
    request.redirects = CoverRequest::Redirects::AsAnswer;
    if (url.isEmpty())
        request.url = QUrl();
    const quint64 id = requests->send(request, [this, target, step](const CoverAnswer& answer) {
        if (target.ofRun)
            runRequest = 0;
        pageAnswered(target, step, answer);
    });
    if (target.ofRun)
        runRequest = id;
    else
        reviewRequests.insert(id);
}

bool CoverFetcher::nextPageCandidate(const Target& target) {
    Job* job = jobFor(target);
    if (!job || job->candidateUrls.isEmpty())
        return false;
    const QString url = job->candidateUrls.takeFirst();
    sendPage(target, job->service == ImageSearch ? PageStep::Picture : PageStep::ProductPage, url,
             UrlForm::Encoded);
    return true;
}

void CoverFetcher::pageAnswered(const Target& target, PageStep step, const CoverAnswer& answer) {
    Job* job = jobFor(target);
    if (!job)
        return;
    if (answer.timedOut) {
        if (!target.ofRun || !nextPageCandidate(target))
            timedOut(target);
        return;
    }
    switch (step) {
    case PageStep::Search: {
        const QString page = pageText(answer.body);
        const QList<QString> found = job->service == ImageSearch
                                         ? ImageSearchProvider::pictureUrls(hosts, page)
                                         : StorePageProvider::productPages(hosts, page);
        if (found.isEmpty()) {
            log(LogEntry::SearchFoundNothing, QString(), job->album.displayName);
            ++notFound;
            afterJob(target);
            return;
        }
        job->candidateUrls.append(found);
        // The first candidate comes percent-decoded, as text; the others as the page spells
        // them.
        const QString first = job->candidateUrls.takeFirst();
        sendPage(target, job->service == ImageSearch ? PageStep::Picture : PageStep::ProductPage,
                 first, UrlForm::Text);
        return;
    }
    case PageStep::ProductPage: {
        const QString picture = StorePageProvider::pictureUrl(hosts, pageText(answer.body));
        if (!picture.isEmpty() && !answer.refused) {
            sendPage(target, PageStep::Picture, picture, UrlForm::Text);
            return;
        }
        // The store job is given up after its first product page; the other product pages
        // are left for a time-out and for "Load another Cover".
        log(LogEntry::CoverNotFound, QString(), job->album.displayName);
        ++notFound;
        afterJob(target);
        return;
    }
    case PageStep::Picture:
        break;
    }

    const bool succeeded = answer.succeeded();
    // Whatever a picture address returns (a page, a redirect's body) must be a picture that
    // decodes whole and is large enough, as for the JSON services.
    const QByteArray content = succeeded ? CoverServices::pictureToSave(answer.body) : QByteArray();
    const bool accepted = pictureAccepted(succeeded, answer.contentLength) && !content.isEmpty();
    if (!accepted && job->service == ImageSearch && nextPageCandidate(target))
        return;
    if (!succeeded) {
        // A refused address and an answer cut at the limit are logged already.
        if (!answer.refused && !answer.tooLarge)
            log(LogEntry::DownloadError, QString(), answer.errorString);
    } else if (content.isEmpty()) {
        // The answer that ended the search is named in the log and counts as a failure, as
        // one too large does; one passed over for the next candidate is not, as a time-out.
        log(LogEntry::PictureRefused, QString(), answer.address.toString(), faultOf(answer));
        if (target.ofRun)
            ++notFound;
    } else {
        saveCover(*job, content, !target.ofRun);
    }
    afterJob(target);
}

// --- the JSON services -------------------------------------------------------------------------

void CoverFetcher::searchService(const Target& target) {
    Job* job = jobFor(target);
    if (!job)
        return;
    job->candidates.clear();
    const JsonCoverProvider* provider = JsonCoverProvider::forService(job->service);
    // Without an artist or an album there is no telling whose cover an answer holds.
    if (job->album.artist.trimmed().isEmpty() || job->album.album.trimmed().isEmpty()) {
        fetchNextCandidate(target);
        return;
    }
    sendJson(target, JsonStep::Search,
             provider->searchUrl(serviceHosts, job->album.artist, job->album.album), QUrl());
}

void CoverFetcher::fetchNextCandidate(const Target& target) {
    Job* job = jobFor(target);
    if (!job)
        return;
    if (job->candidates.isEmpty()) {
        if (!target.ofRun) {
            afterJob(target);
        } else if (!job->servicesLeft.isEmpty()) {
            job->service = job->servicesLeft.takeFirst();
            searchService(target);
        } else {
            jobFailed(target, LogEntry::CoverNotFound);
        }
        return;
    }
    const CoverServices::Candidate candidate = job->candidates.takeFirst();
    sendJson(target, JsonStep::Picture, candidate.picture, candidate.fallback);
}

void CoverFetcher::sendJson(const Target& target, JsonStep step, const QUrl& url,
                            const QUrl& fallback) {
    const Job* job = jobFor(target);
    const JsonCoverProvider* provider = job ? JsonCoverProvider::forService(job->service) : nullptr;
    CoverRequest request;
    request.url = url;
    request.redirects = CoverRequest::Redirects::Checked;
    request.retryBusy = true;
    if (step == JsonStep::Search && provider)
        request.busyBody = [provider](const QByteArray& body) {
            return provider->busyAnswer(body);
        };
    const quint64 id =
        requests->send(request, [this, target, step, fallback](const CoverAnswer& answer) {
            if (target.ofRun)
                runRequest = 0;
            jsonAnswered(target, step, fallback, answer);
        });
    if (target.ofRun)
        runRequest = id;
    else
        reviewRequests.insert(id);
}

void CoverFetcher::jsonAnswered(const Target& target, JsonStep step, const QUrl& fallback,
                                const CoverAnswer& answer) {
    Job* job = jobFor(target);
    if (!job)
        return;
    if (answer.timedOut) {
        timedOut(target);
        return;
    }
    if (answer.busy) {
        if (target.ofRun)
            jobFailed(target, LogEntry::CoverNotFound);
        else
            afterJob(target);
        return;
    }
    const bool succeeded = answer.succeeded();
    if (step == JsonStep::Search) {
        job->candidates.clear();
        // An answer that is no search result (an error, a page of another shape) finds
        // nothing, like an empty one.
        if (succeeded) {
            const JsonCoverProvider* provider = JsonCoverProvider::forService(job->service);
            job->candidates = CoverServices::ranked(
                provider->candidates(serviceHosts, answer.body, settings.size), job->album.artist,
                job->album.album);
        }
        fetchNextCandidate(target);
        return;
    }
    if (step == JsonStep::Picture && answer.status == 404 && !fallback.isEmpty()) {
        // A release without a picture of its own: its release group's front cover (or, for a
        // larger size that is missing, the standard one).
        sendJson(target, JsonStep::GroupPicture, fallback, QUrl());
        return;
    }
    const QByteArray content = succeeded ? CoverServices::pictureToSave(answer.body) : QByteArray();
    if (content.isEmpty()) {
        const bool lastChance =
            job->candidates.isEmpty() && (!target.ofRun || job->servicesLeft.isEmpty());
        if (succeeded && lastChance)
            log(LogEntry::PictureRefused, QString(), answer.address.toString(), faultOf(answer));
        fetchNextCandidate(target);
        return;
    }
    saveCover(*job, content, !target.ofRun);
    afterJob(target);
}

bool CoverFetcher::saveCover(Job& job, const QByteArray& content, bool replace) {
    // A picture larger than the size asked is kept at that size: a service may answer a
    // larger one than it was asked for.
    QByteArray kept = AlbumPicture::fitToSize(content, settings.size);
    if (kept.isEmpty())
        kept = content;
    const QPair<QByteArray, QString> shown{job.content, job.source};
    const bool replacing = replace && job.saved;
    if (!writeCover(job, kept, sourceName(job.service), replace))
        return false;
    if (replacing)
        job.earlier.append(shown);
    return true;
}

bool CoverFetcher::writeCover(Job& job, const QByteArray& content, const QString& source,
                              bool replace) {
    const QString path = coverFile(job.album.folder);
    if (replace && !QFileInfo(path).isSymLink() && QFileInfo::exists(path)) {
        // Another cover for the one the person is looking at: written aside and put over it.
        const QString aside = path + QStringLiteral(".new");
        QFile::remove(aside);
        QString error;
        if (CoverSave::save(aside, content, &error) == CoverSave::Result::Saved &&
            ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) ==
                0) {
            job.saved = true;
            job.content = content;
            job.source = source;
            Q_EMIT coverSaved(path, content);
            return true;
        }
        QFile::remove(aside);
        log(LogEntry::CannotSaveCover, path, error);
        return false;
    }
    QString error;
    switch (CoverSave::save(path, content, &error)) {
    case CoverSave::Result::Saved:
        job.saved = true;
        job.content = content;
        job.source = source;
        Q_EMIT coverSaved(path, content);
        return true;
    case CoverSave::Result::IsLink:
        // Saving would replace the file a link names, wherever that is: the album is left
        // alone.
        log(LogEntry::CoverIsLink, path, QString());
        return false;
    case CoverSave::Result::Taken:
        // A cover that came meanwhile (another program, the person) is theirs and stays.
        ++alreadyPresent;
        return false;
    case CoverSave::Result::Failed:
        break;
    }
    log(LogEntry::CannotSaveCover, path, error);
    return false;
}

// --- the end of a run and its review -------------------------------------------------------------

void CoverFetcher::review() {
    running = false;
    for (qsizetype i = jobs.size() - 1; i >= 0; --i) {
        if (!jobs[i].saved || !QFileInfo::exists(coverFile(jobs[i].album.folder)))
            jobs.removeAt(i);
    }
    if (jobs.isEmpty() || !coverReview) {
        endRun();
        return;
    }
    CoverReviewSession reviewSession(*this);
    session = &reviewSession;
    Q_EMIT reviewStarted();
    // A listener may have stopped the run as the review began: nothing is shown then.
    if (stopped) {
        session = nullptr;
        return;
    }
    coverReview->reviewCovers(reviewSession);
    session = nullptr;
    endReview();
    // A stop during the review has ended the run already.
    if (stopped)
        return;
    endRun();
}

void CoverFetcher::endReview() {
    // A cover still on its way belongs to a review that is gone.
    for (const quint64 id : std::as_const(reviewRequests))
        requests->cancel(id);
    reviewRequests.clear();
}

void CoverFetcher::endRun() {
    requests->cancelAll();
    runRequest = 0;
    running = false;
    jobs.clear();
    current = 0;
    notFound = 0;
    alreadyPresent = 0;
    Q_EMIT finished();
}

bool CoverFetcher::hasAnotherCover(int index) const {
    if (index < 0 || index >= jobs.size())
        return false;
    const Job& job = jobs.at(index);
    return !job.candidateUrls.isEmpty() || !job.candidates.isEmpty();
}

void CoverFetcher::loadAnotherCover(int index) {
    if (!session || index < 0 || index >= jobs.size())
        return;
    Job& job = jobs[index];
    Target target;
    target.ofRun = false;
    target.folder = job.album.folder;
    if (!job.candidates.isEmpty()) {
        // The next of the ranked candidates of the service that found the cover shown.
        fetchNextCandidate(target);
        return;
    }
    nextPageCandidate(target);
}

bool CoverFetcher::hasEarlierCover(int index) const {
    return index >= 0 && index < jobs.size() && !jobs.at(index).earlier.isEmpty();
}

void CoverFetcher::showEarlierCover(int index) {
    if (!session || !hasEarlierCover(index))
        return;
    Job& job = jobs[index];
    const QPair<QByteArray, QString> earlier = job.earlier.takeLast();
    if (!writeCover(job, earlier.first, earlier.second, true))
        job.earlier.append(earlier);
    Q_EMIT session->coversChanged();
}

void CoverFetcher::deleteCover(int index) {
    if (!session)
        return;
    if (index >= 0 && index < jobs.size()) {
        // A cover that cannot be deleted stays; its album leaves the review all the same.
        QFile::remove(coverFile(jobs[index].album.folder));
        jobs.removeAt(index);
    }
    if (jobs.isEmpty())
        Q_EMIT session->emptied();
}

void CoverFetcher::log(LogEntry::Kind kind, const QString& path, const QString& detail, int code) {
    Q_EMIT logEntry(LogEntry(kind, path, QString(), detail, code));
}
