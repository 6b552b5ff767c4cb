#include "cover/coverdownload.h"

#include "cover/coverreview.h"
#include "cover/requestpacer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

using namespace CoverPages;

namespace {

/// Redirects one request may follow; the Cover Art Archive needs one or two.
const int maxRedirects = 5;

bool jsonService(int service) {
    return !CoverServices::serviceName(service).isEmpty();
}

QString coverFile(const DownloadJobClass& job) {
    return job.folderPath + QStringLiteral("/cover.jpg");
}

QString sameFolder(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

CoverDownload::CoverDownload(QObject* parent)
    : QObject(parent)
    , hosts(CoverHosts::fromSettings())
    , serviceHosts(CoverServices::Hosts::fromSettings()) {
    searchManager = new QNetworkAccessManager(this);
    pictureManager = new QNetworkAccessManager(this);
    productPageManager = new QNetworkAccessManager(this);
    serviceManager = new QNetworkAccessManager(this);
    // For the page services a redirection is taken as the answer itself, with its own body.
    for (QNetworkAccessManager* manager : {searchManager, pictureManager, productPageManager})
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The Cover Art Archive answers with a redirect to the picture; each one is looked at
    // before it is followed (see sendServiceNow).
    serviceManager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(searchManager, &QNetworkAccessManager::finished, this, &CoverDownload::replyFinished);
    connect(pictureManager, &QNetworkAccessManager::finished, this,
            &CoverDownload::replyFinishedPicture);
    connect(productPageManager, &QNetworkAccessManager::finished, this,
            &CoverDownload::replyGetPictureURLfromAmazon);
    connect(serviceManager, &QNetworkAccessManager::finished, this,
            &CoverDownload::replyFinishedService);

    timeoutTimer = new QTimer(this);
    timeoutTimer->setSingleShot(true);
    connect(timeoutTimer, &QTimer::timeout, this, &CoverDownload::Timeout);

    // The renamer cancels by setting downloadsCancelled; while the run waits for its turn with
    // no reply to bring the news, this looks for it.
    cancelWatch = new QTimer(this);
    cancelWatch->setInterval(200);
    connect(cancelWatch, &QTimer::timeout, this, [this] {
        if (!downloadRunning) {
            cancelWatch->stop();
        } else if (downloadsCancelled && !currentReply) {
            cancelWatch->stop();
            cancelHandling();
        }
    });

    // The interval holds where the requests are sent; a little more keeps it where they
    // arrive, whatever the network's jitter.
    musicBrainzPacer = new RequestPacer(CoverServices::musicBrainzIntervalMs + 50, this);
}

CoverDownload::~CoverDownload() {
    // The managers go after this part of the object; replies they drop must not reach it.
    for (QNetworkAccessManager* manager :
         {searchManager, pictureManager, productPageManager, serviceManager})
        manager->disconnect(this);
}

void CoverDownload::addDownloadJob(QString displayName, QString searchText, QString folderPath,
                                   int searchEngine, QString artist, QString album) {
    // A folder holding files of two albums, or files listed apart, is still one album folder.
    const QString folder = sameFolder(folderPath);
    for (const DownloadJobClass& queued : std::as_const(downloadJobs)) {
        if (sameFolder(queued.folderPath) == folder)
            return;
    }
    const QFileInfo cover(folderPath + QStringLiteral("/cover.jpg"));
    if (cover.isSymLink() && !cover.exists()) {
        // Writing the cover would create the link's target, somewhere outside the album.
        log(LogEntry::CoverIsLink, cover.filePath(), QString());
        return;
    }
    if (cover.exists()) {
        ++coversAlreadyPresent;
        return;
    }
    this->searchEngine = searchEngine;
    DownloadJobClass job;
    if (!jsonService(searchEngine))
        job.searchUrl = CoverPages::searchUrl(searchEngine, hosts, cleanSearchText(searchText));
    job.folderPath = folderPath;
    job.displayName = displayName;
    job.artist = artist;
    job.album = album;
    job.service = searchEngine;
    if (jsonService(searchEngine) && fallback) {
        for (const int other :
             {CoverServices::MusicBrainz, CoverServices::ITunes, CoverServices::Deezer}) {
            if (other != searchEngine)
                job.servicesLeft.append(other);
        }
    }
    downloadJobs.append(job);
}

void CoverDownload::startDownloads() {
    // Refused while a run or its preview is under way; the caller is told at once.
    if (downloadRunning || reviewOpen) {
        Q_EMIT signal_allDownloadsFinished();
        return;
    }
    if (downloadJobs.isEmpty()) {
        endRun();
        return;
    }
    // coversAlreadyPresent was counted while the albums were queued and stays for the run, so
    // that the status display shows how many albums were passed over.
    currentJob = 0;
    coversNotFound = 0;
    downloadsCancelled = false;
    downloadRunning = true;
    startJob();
    Q_EMIT signal_updateDownloadInfos();
}

bool CoverDownload::hasAnotherCover(int index) const {
    if (index < 0 || index >= downloadJobs.size())
        return false;
    const DownloadJobClass& job = downloadJobs.at(index);
    return !job.candidateUrls.isEmpty() || !job.candidates.isEmpty();
}

void CoverDownload::startJob() {
    ReplyOwner owner;
    owner.expected = true;
    owner.ofRun = true;
    owner.job = currentJob;
    if (jsonService(downloadJobs[currentJob].service))
        searchService(owner);
    else
        requestForRun(searchManager, downloadJobs[currentJob].searchUrl, UrlForm::Text);
}

void CoverDownload::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    const ReplyOwner owner = ownerOf(reply);
    if (!startStep(owner))
        return;

    DownloadJobClass& job = downloadJobs[owner.job];
    const QList<QString> candidates =
        searchCandidates(job.service, hosts, pageText(reply->readAll()));
    if (candidates.isEmpty()) {
        log(LogEntry::SearchFoundNothing, QString(), job.displayName);
        ++coversNotFound;
        afterJob(owner);
        return;
    }
    job.candidateUrls.append(candidates);
    // The first candidate comes percent-decoded, as text; the others as the page spells them.
    const QString first = job.candidateUrls.takeFirst();
    if (job.service == ImageSearch)
        continueWith(owner, pictureManager, first, UrlForm::Text);
    else
        continueWith(owner, productPageManager, first, UrlForm::Text);
}

void CoverDownload::replyGetPictureURLfromAmazon(QNetworkReply* reply) {
    reply->deleteLater();
    const ReplyOwner owner = ownerOf(reply);
    if (!startStep(owner))
        return;

    const QString pictureUrl = productPictureUrl(hosts, pageText(reply->readAll()));
    if (!pictureUrl.isEmpty()) {
        continueWith(owner, pictureManager, pictureUrl, UrlForm::Text);
        return;
    }
    // The store job is given up after its first product page; the other product pages are
    // left for the watchdog and for "Load another Cover".
    log(LogEntry::CoverNotFound, QString(), downloadJobs[owner.job].displayName);
    ++coversNotFound;
    afterJob(owner);
}

void CoverDownload::replyFinishedPicture(QNetworkReply* reply) {
    reply->deleteLater();
    const ReplyOwner owner = ownerOf(reply);
    if (!startStep(owner))
        return;

    DownloadJobClass& job = downloadJobs[owner.job];
    const bool succeeded = reply->error() == QNetworkReply::NoError;
    const bool accepted =
        pictureAccepted(succeeded, reply->header(QNetworkRequest::ContentLengthHeader));
    if (!accepted && job.service == ImageSearch && !job.candidateUrls.isEmpty()) {
        continueWith(owner, pictureManager, job.candidateUrls.takeFirst(), UrlForm::Encoded);
        return;
    }
    if (!succeeded)
        log(LogEntry::DownloadError, QString(), reply->errorString());
    else
        saveCover(job, reply->readAll());
    afterJob(owner);
}

void CoverDownload::replyFinishedService(QNetworkReply* reply) {
    reply->deleteLater();
    const ServiceRequest request = serviceRequests.take(reply);
    const ReplyOwner owner = ownerOf(reply);
    if (!startStep(owner))
        return;

    DownloadJobClass& job = downloadJobs[owner.job];
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply cut off (a refused redirect) is no longer open for reading.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const bool busy = CoverServices::retryable(status) ||
                      (request.step == Step::Search && job.service == CoverServices::Deezer &&
                       CoverServices::deezerQuotaExceeded(body));
    if (busy) {
        if (request.retries < CoverServices::maxRetries) {
            ServiceRequest again = request;
            ++again.retries;
            sendServiceLater(again, CoverServices::retryDelayMs(reply->rawHeader("Retry-After"),
                                                                QDateTime::currentDateTimeUtc()));
            return;
        }
        // A service still busy after its retries is not asked for this album any more.
        if (owner.ofRun)
            jobFailed(owner, LogEntry::CoverNotFound);
        else
            afterJob(owner);
        return;
    }

    const bool succeeded = reply->error() == QNetworkReply::NoError;
    if (request.step == Step::Search) {
        job.candidates.clear();
        // An answer that is no search result (an error, a page of another shape) finds
        // nothing, like an empty one.
        if (succeeded)
            job.candidates = CoverServices::ranked(
                CoverServices::candidates(job.service, serviceHosts, body), job.artist, job.album);
        fetchNextCandidate(owner);
        return;
    }
    if (request.step == Step::Picture && status == 404 && !request.fallback.isEmpty()) {
        // A release without a picture of its own: its release group's front cover.
        ServiceRequest group;
        group.step = Step::GroupPicture;
        group.url = request.fallback;
        group.folderPath = request.folderPath;
        sendService(group);
        return;
    }
    const QByteArray content = succeeded ? CoverServices::pictureToSave(body) : QByteArray();
    if (content.isEmpty()) {
        fetchNextCandidate(owner);
        return;
    }
    saveCover(job, content);
    afterJob(owner);
}

void CoverDownload::searchService(const ReplyOwner& owner) {
    DownloadJobClass& job = downloadJobs[owner.job];
    ServiceRequest request;
    request.step = Step::Search;
    request.url = CoverServices::searchUrl(job.service, serviceHosts, job.artist, job.album);
    // Without an artist or an album there is no telling whose cover an answer holds.
    if (job.artist.trimmed().isEmpty() || job.album.trimmed().isEmpty()) {
        job.candidates.clear();
        fetchNextCandidate(owner);
        return;
    }
    sendService(request);
}

void CoverDownload::fetchNextCandidate(const ReplyOwner& owner) {
    DownloadJobClass& job = downloadJobs[owner.job];
    if (job.candidates.isEmpty()) {
        if (!owner.ofRun) {
            afterJob(owner);
        } else if (!job.servicesLeft.isEmpty()) {
            job.service = job.servicesLeft.takeFirst();
            searchService(owner);
        } else {
            jobFailed(owner, LogEntry::CoverNotFound);
        }
        return;
    }
    const CoverServices::Candidate candidate = job.candidates.takeFirst();
    ServiceRequest request;
    request.step = Step::Picture;
    request.url = candidate.picture;
    request.fallback = candidate.fallback;
    if (!owner.ofRun)
        request.folderPath = job.folderPath;
    sendService(request);
}

bool CoverDownload::pacedHost(const QUrl& url) const {
    const QUrl musicBrainz(serviceHosts.musicBrainz);
    return url.host().compare(musicBrainz.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               musicBrainz.port(musicBrainz.scheme() == QLatin1String("https") ? 443 : 80);
}

void CoverDownload::sendService(const ServiceRequest& request) {
    if (!CoverServices::fetchable(request.url)) {
        if (!request.url.isEmpty())
            log(LogEntry::AddressRefused, QString(), request.url.toString());
        const int started = generation;
        QMetaObject::invokeMethod(
            this,
            [this, request, started] {
                if (started != generation)
                    return;
                const ReplyOwner owner = ownerFor(request.folderPath);
                if (!startStep(owner))
                    return;
                if (request.step == Step::Search)
                    downloadJobs[owner.job].candidates.clear();
                fetchNextCandidate(owner);
            },
            Qt::QueuedConnection);
        return;
    }
    if (pacedHost(request.url))
        sendServiceLater(request, -1);
    else
        sendServiceNow(request);
}

void CoverDownload::sendServiceLater(const ServiceRequest& request, int delayMs) {
    const int started = generation;
    const bool ofRun = request.folderPath.isEmpty();
    const auto send = [this, request, started, ofRun] {
        if (started != generation || (!ofRun && !reviewOpen))
            return;
        if (ofRun) {
            cancelWatch->stop();
            if (downloadsCancelled) {
                cancelHandling();
                return;
            }
            if (currentJob < 0 || currentJob >= downloadJobs.size()) {
                previewCovers();
                return;
            }
        }
        sendServiceNow(request);
    };
    if (delayMs < 0) {
        musicBrainzPacer->enqueue(send);
    } else {
        // A retry of a MusicBrainz request still waits for its turn after the wait.
        QTimer::singleShot(delayMs, this, [this, request, started, send] {
            if (started != generation)
                return;
            if (pacedHost(request.url))
                musicBrainzPacer->enqueue(send);
            else
                send();
        });
    }
    if (ofRun)
        cancelWatch->start();
}

void CoverDownload::sendServiceNow(const ServiceRequest& request) {
    QNetworkRequest networkRequest = makeRequest(request.url);
    networkRequest.setMaximumRedirectsAllowed(maxRedirects);
    QNetworkReply* reply = serviceManager->get(networkRequest);
    serviceRequests.insert(reply, request);
    // Where the reply stands: its url() already names the target when a redirect is reported.
    reply->setProperty("coverAddress", request.url);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        const QUrl from = reply->property("coverAddress").toUrl();
        const QUrl to = from.resolved(target);
        if (CoverServices::redirectFollowable(from, to)) {
            reply->setProperty("coverAddress", to);
            Q_EMIT reply->redirectAllowed();
            return;
        }
        log(LogEntry::AddressRefused, QString(), to.toString());
        // Cut off from the event loop, so that its end reaches the handler as any failure.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    if (request.folderPath.isEmpty()) {
        currentReply = reply;
        timeoutTimer->start(watchdogInterval);
    } else {
        anotherCoverReplies.insert(reply, request.folderPath);
        startAlbumTimeLimit(reply);
    }
}

bool CoverDownload::saveCover(const DownloadJobClass& job, const QByteArray& content) {
    const QString coverPath = coverFile(job);
    if (QFileInfo(coverPath).isSymLink()) {
        // Saving replaces the file a link names, wherever that is: the album is left alone.
        log(LogEntry::CoverIsLink, coverPath, QString());
        return false;
    }
    // Written aside and put in place at the end, so a failed write never leaves a broken file
    // where a cover was.
    QSaveFile cover(coverPath);
    bool saved = cover.open(QIODevice::WriteOnly);
    if (saved) {
        saved = cover.write(content) == content.size();
        saved = cover.commit() && saved;
    }
    if (!saved) {
        log(LogEntry::CannotSaveCover, coverPath, QString());
        return false;
    }
    Q_EMIT coverSaved(coverPath, content);
    return true;
}

void CoverDownload::Timeout() {
    timeoutTimer->stop();
    if (!downloadRunning || !currentReply)
        return;
    const bool ofService = serviceRequests.contains(currentReply);
    dropRunRequest();
    if (downloadsCancelled) {
        cancelHandling();
        return;
    }
    if (currentJob < 0 || currentJob >= downloadJobs.size()) {
        previewCovers();
        return;
    }
    DownloadJobClass& job = downloadJobs[currentJob];
    if (!ofService && !job.candidateUrls.isEmpty()) {
        const QString url = job.candidateUrls.takeFirst();
        requestForRun(job.service == ImageSearch ? pictureManager : productPageManager, url,
                      UrlForm::Encoded);
        return;
    }
    // The album goes without a cover; the albums after it are still asked for.
    ReplyOwner owner;
    owner.expected = true;
    owner.ofRun = true;
    owner.job = currentJob;
    log(LogEntry::CoverTimedOut, QString(), job.displayName, (watchdogInterval + 999) / 1000);
    ++coversNotFound;
    afterJob(owner);
}

void CoverDownload::startAlbumTimeLimit(QNetworkReply* reply) {
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, reply] {
        const auto pending = anotherCoverReplies.constFind(reply);
        if (pending == anotherCoverReplies.constEnd())
            return;
        const QString folderPath = pending.value();
        anotherCoverReplies.erase(pending);
        serviceRequests.remove(reply);
        dropRequest(reply);
        const int job = jobOf(folderPath);
        if (job >= 0)
            log(LogEntry::CoverTimedOut, QString(), downloadJobs[job].displayName,
                (watchdogInterval + 999) / 1000);
        if (reviewOpen)
            previewCovers();
    });
    limit->start(watchdogInterval);
}

void CoverDownload::requestForRun(QNetworkAccessManager* manager, const QString& url,
                                  UrlForm form) {
    const QUrl target = urlOf(url, form);
    if (!CoverServices::fetchable(target)) {
        refusePageRequest(manager, url, QString());
        return;
    }
    currentReply = manager->get(makeRequest(target));
    timeoutTimer->start(watchdogInterval);
}

void CoverDownload::requestForAlbum(QNetworkAccessManager* manager, const QString& url,
                                    UrlForm form, const QString& folderPath) {
    const QUrl target = urlOf(url, form);
    if (!CoverServices::fetchable(target)) {
        refusePageRequest(manager, url, folderPath);
        return;
    }
    QNetworkReply* reply = manager->get(makeRequest(target));
    anotherCoverReplies.insert(reply, folderPath);
    startAlbumTimeLimit(reply);
}

void CoverDownload::refusePageRequest(QNetworkAccessManager* manager, const QString& url,
                                      const QString& folderPath) {
    // An empty address is no service's (an unknown index): that search simply finds nothing.
    if (!url.isEmpty())
        log(LogEntry::AddressRefused, QString(), url);
    // Answered from the event loop, as a real request would be, so that no step runs inside
    // the one before it.
    const int started = generation;
    QMetaObject::invokeMethod(
        this,
        [this, manager, folderPath, started] {
            if (started != generation)
                return;
            const ReplyOwner owner = ownerFor(folderPath);
            if (!startStep(owner))
                return;
            DownloadJobClass& job = downloadJobs[owner.job];
            if (manager == searchManager) {
                log(LogEntry::SearchFoundNothing, QString(), job.displayName);
                ++coversNotFound;
            } else if (manager == productPageManager) {
                log(LogEntry::CoverNotFound, QString(), job.displayName);
                ++coversNotFound;
            } else if (job.service == ImageSearch && !job.candidateUrls.isEmpty()) {
                continueWith(owner, pictureManager, job.candidateUrls.takeFirst(),
                             UrlForm::Encoded);
                return;
            }
            afterJob(owner);
        },
        Qt::QueuedConnection);
}

QUrl CoverDownload::urlOf(const QString& url, UrlForm form) {
    return form == UrlForm::Text ? urlFromText(url) : urlFromEncoded(url);
}

QNetworkRequest CoverDownload::makeRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, CoverServices::userAgent());
    return request;
}

void CoverDownload::continueWith(const ReplyOwner& owner, QNetworkAccessManager* manager,
                                 const QString& url, UrlForm form) {
    if (owner.ofRun)
        requestForRun(manager, url, form);
    else
        requestForAlbum(manager, url, form, downloadJobs[owner.job].folderPath);
}

CoverDownload::ReplyOwner CoverDownload::ownerFor(const QString& folderPath) const {
    ReplyOwner owner;
    owner.ofRun = folderPath.isEmpty();
    if (owner.ofRun) {
        owner.expected = downloadRunning;
        if (currentJob >= 0 && currentJob < downloadJobs.size())
            owner.job = currentJob;
        return owner;
    }
    owner.expected = reviewOpen;
    owner.job = jobOf(folderPath);
    return owner;
}

CoverDownload::ReplyOwner CoverDownload::ownerOf(QNetworkReply* reply) {
    ReplyOwner owner;
    if (reply && reply == currentReply) {
        currentReply = nullptr;
        timeoutTimer->stop();
        owner.expected = true;
        owner.ofRun = true;
        if (currentJob >= 0 && currentJob < downloadJobs.size())
            owner.job = currentJob;
        return owner;
    }
    const auto pending = anotherCoverReplies.constFind(reply);
    if (pending == anotherCoverReplies.constEnd())
        return owner;
    const QString folderPath = pending.value();
    anotherCoverReplies.erase(pending);
    owner.expected = true;
    owner.job = jobOf(folderPath);
    return owner;
}

int CoverDownload::jobOf(const QString& folderPath) const {
    for (int i = 0; i < downloadJobs.size(); ++i) {
        if (downloadJobs[i].folderPath == folderPath)
            return i;
    }
    return -1;
}

bool CoverDownload::startStep(const ReplyOwner& owner) {
    if (!owner.expected)
        return false;
    if (owner.ofRun && downloadsCancelled) {
        cancelHandling();
        return false;
    }
    if (owner.job < 0) {
        // The run's queue was emptied under it; an album of the preview may have been deleted.
        if (owner.ofRun)
            previewCovers();
        return false;
    }
    return true;
}

void CoverDownload::afterJob(const ReplyOwner& owner) {
    if (owner.ofRun)
        advanceToNextJob();
    else if (reviewOpen)
        previewCovers();
}

void CoverDownload::jobFailed(const ReplyOwner& owner, LogEntry::Kind kind) {
    log(kind, QString(), downloadJobs[owner.job].displayName);
    ++coversNotFound;
    afterJob(owner);
}

void CoverDownload::advanceToNextJob() {
    ++currentJob;
    if (currentJob < downloadJobs.size()) {
        startJob();
        Q_EMIT signal_updateDownloadInfos();
        return;
    }
    previewCovers();
}

void CoverDownload::cancelRun() {
    // A request left to end by itself would end a later run, or refuse its downloads, and the
    // covers found present would count in the next run's figures.
    downloadsCancelled = true;
    dropRunRequest();
    timeoutTimer->stop();
    downloadRunning = false;
    downloadJobs.clear();
    currentJob = 0;
    coversNotFound = 0;
    coversAlreadyPresent = 0;
}

void CoverDownload::cancelHandling() {
    // The renamer has emptied the queue already; whatever was queued since goes as well.
    endRun();
}

void CoverDownload::endRun() {
    // Waits of this run (MusicBrainz's turn, a retry) come to nothing.
    ++generation;
    musicBrainzPacer->clear();
    cancelWatch->stop();
    dropRunRequest();
    timeoutTimer->stop();
    downloadRunning = false;
    loadingAnotherCover = false;
    downloadJobs.clear();
    currentJob = 0;
    coversNotFound = 0;
    coversAlreadyPresent = 0;
    Q_EMIT signal_allDownloadsFinished();
}

void CoverDownload::dropRunRequest() {
    QNetworkReply* reply = currentReply;
    currentReply = nullptr;
    if (reply) {
        serviceRequests.remove(reply);
        dropRequest(reply);
    }
}

void CoverDownload::dropAnotherCoverRequests() {
    const QList<QNetworkReply*> replies = anotherCoverReplies.keys();
    anotherCoverReplies.clear();
    for (QNetworkReply* reply : replies) {
        serviceRequests.remove(reply);
        dropRequest(reply);
    }
}

void CoverDownload::log(LogEntry::Kind kind, const QString& path, const QString& detail, int code) {
    LogEntry entry;
    entry.kind = kind;
    entry.path = path;
    entry.detail = detail;
    entry.code = code;
    Q_EMIT signal_logEntry(entry);
    Q_EMIT signal_addToErrorlog(LogFormat::html(entry));
}

void CoverDownload::dropRequest(QNetworkReply* reply) {
    // Aborting reports the reply as finished at once; cut it from its manager first so no
    // handler sees it.
    disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
}

void CoverDownload::previewCovers() {
    if (reviewOpen) {
        if (coverReview)
            coverReview->coversChanged();
        return;
    }

    timeoutTimer->stop();
    cancelWatch->stop();
    downloadRunning = false;
    for (int i = downloadJobs.size() - 1; i >= 0; --i) {
        if (!QFileInfo::exists(coverFile(downloadJobs[i])))
            downloadJobs.removeAt(i);
    }
    if (downloadJobs.isEmpty() || !coverReview) {
        endRun();
        return;
    }

    currentJob = 0;
    reviewOpen = true;
    Q_EMIT reviewStarted();
    // A listener may have stopped the run as the review began: its albums are gone.
    if (downloadJobs.isEmpty()) {
        reviewOpen = false;
        return;
    }
    coverReview->reviewCovers(*this);
    reviewOpen = false;
    // A cover still on its way belongs to a review that is gone.
    ++generation;
    dropAnotherCoverRequests();
    downloadsCancelled = false;
    endRun();
}

void CoverDownload::setCoverPicture(int Nummer) {
    if (!reviewOpen || downloadJobs.isEmpty())
        return;
    currentJob = qBound(1, Nummer, int(downloadJobs.size())) - 1;
}

void CoverDownload::deleteCover() {
    if (!reviewOpen)
        return;
    if (currentJob >= 0 && currentJob < downloadJobs.size()) {
        // A cover that cannot be deleted stays; its album leaves the review all the same.
        QFile::remove(coverFile(downloadJobs[currentJob]));
        downloadJobs.removeAt(currentJob);
    }
    if (downloadJobs.isEmpty()) {
        if (coverReview)
            coverReview->closeReview();
        return;
    }
    currentJob = qMin(currentJob, int(downloadJobs.size()) - 1);
}

void CoverDownload::LoadAnotherCover() {
    if (!reviewOpen || currentJob < 0 || currentJob >= downloadJobs.size())
        return;
    DownloadJobClass& job = downloadJobs[currentJob];
    if (!job.candidates.isEmpty()) {
        // The next of the ranked candidates of the service that found the cover shown.
        loadingAnotherCover = true;
        ReplyOwner owner;
        owner.expected = true;
        owner.job = currentJob;
        fetchNextCandidate(owner);
        return;
    }
    if (job.candidateUrls.isEmpty())
        return;
    loadingAnotherCover = true;
    const QString url = job.candidateUrls.takeFirst();
    requestForAlbum(job.service == CoverPages::ImageSearch ? pictureManager : productPageManager,
                    url, UrlForm::Encoded, job.folderPath);
}
