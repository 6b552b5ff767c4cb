#include "cover/coverdownload.h"

#include "cover/coverreview.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

using namespace CoverPages;

CoverDownload::CoverDownload(QObject* parent)
    : QObject(parent)
    , hosts(CoverHosts::fromSettings()) {
    searchManager = new QNetworkAccessManager(this);
    pictureManager = new QNetworkAccessManager(this);
    productPageManager = new QNetworkAccessManager(this);
    // A redirection is taken as the answer itself, with its own body.
    for (QNetworkAccessManager* manager : {searchManager, pictureManager, productPageManager})
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(searchManager, &QNetworkAccessManager::finished, this, &CoverDownload::replyFinished);
    connect(pictureManager, &QNetworkAccessManager::finished, this,
            &CoverDownload::replyFinishedPicture);
    connect(productPageManager, &QNetworkAccessManager::finished, this,
            &CoverDownload::replyGetPictureURLfromAmazon);

    timeoutTimer = new QTimer(this);
    timeoutTimer->setSingleShot(true);
    connect(timeoutTimer, &QTimer::timeout, this, &CoverDownload::Timeout);
}

CoverDownload::~CoverDownload() {
    // The managers go after this part of the object; replies they drop must not reach it.
    for (QNetworkAccessManager* manager : {searchManager, pictureManager, productPageManager})
        manager->disconnect(this);
}

void CoverDownload::addDownloadJob(QString displayName, QString searchText, QString folderPath,
                                   int searchEngine) {
    if (QFileInfo::exists(folderPath + QStringLiteral("/cover.jpg"))) {
        ++coversAlreadyPresent;
        return;
    }
    this->searchEngine = searchEngine;
    DownloadJobClass job;
    job.searchUrl = searchUrl(searchEngine, hosts, cleanSearchText(searchText));
    job.folderPath = folderPath;
    job.displayName = displayName;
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
    requestForRun(searchManager, downloadJobs.first().searchUrl, UrlForm::Text);
    Q_EMIT signal_updateDownloadInfos();
}

void CoverDownload::replyFinished(QNetworkReply* reply) {
    reply->deleteLater();
    const ReplyOwner owner = ownerOf(reply);
    if (!startStep(owner))
        return;

    DownloadJobClass& job = downloadJobs[owner.job];
    const QList<QString> candidates =
        searchCandidates(searchEngine, hosts, pageText(reply->readAll()));
    if (candidates.isEmpty()) {
        log(LogEntry::SearchFoundNothing, QString(), job.displayName);
        ++coversNotFound;
        afterJob(owner);
        return;
    }
    job.candidateUrls.append(candidates);
    const QString first = job.candidateUrls.takeFirst();
    if (searchEngine == ImageSearch)
        continueWith(owner, pictureManager, first, UrlForm::Encoded);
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
    if (!accepted && searchEngine == ImageSearch && !job.candidateUrls.isEmpty()) {
        continueWith(owner, pictureManager, job.candidateUrls.takeFirst(), UrlForm::Encoded);
        return;
    }
    if (!succeeded) {
        log(LogEntry::DownloadError, QString(), reply->errorString());
    } else {
        // Written aside and put in place at the end, so a failed write never leaves a broken
        // file where a cover was.
        const QString coverPath = job.folderPath + QStringLiteral("/cover.jpg");
        QSaveFile cover(coverPath);
        bool saved = cover.open(QIODevice::WriteOnly);
        if (saved) {
            cover.write(reply->readAll());
            saved = cover.commit();
        }
        if (!saved)
            log(LogEntry::CannotSaveCover, coverPath, QString());
    }
    afterJob(owner);
}

void CoverDownload::Timeout() {
    timeoutTimer->stop();
    if (!downloadRunning)
        return;
    dropRunRequest();
    if (!downloadsCancelled && currentJob >= 0 && currentJob < downloadJobs.size() &&
        !downloadJobs[currentJob].candidateUrls.isEmpty()) {
        const QString url = downloadJobs[currentJob].candidateUrls.takeFirst();
        requestForRun(searchEngine == ImageSearch ? pictureManager : productPageManager, url,
                      UrlForm::Encoded);
        return;
    }
    endRun();
}

void CoverDownload::requestForRun(QNetworkAccessManager* manager, const QString& url,
                                  UrlForm form) {
    currentReply = manager->get(makeRequest(url, form));
    timeoutTimer->start(watchdogInterval);
}

void CoverDownload::requestForAlbum(QNetworkAccessManager* manager, const QString& url,
                                    UrlForm form, const QString& folderPath) {
    anotherCoverReplies.insert(manager->get(makeRequest(url, form)), folderPath);
    // Started like any request's, but it acts only while a run is active.
    timeoutTimer->start(watchdogInterval);
}

QNetworkRequest CoverDownload::makeRequest(const QString& url, UrlForm form) {
    return QNetworkRequest(form == UrlForm::Text ? urlFromText(url) : urlFromEncoded(url));
}

void CoverDownload::continueWith(const ReplyOwner& owner, QNetworkAccessManager* manager,
                                 const QString& url, UrlForm form) {
    if (owner.ofRun)
        requestForRun(manager, url, form);
    else
        requestForAlbum(manager, url, form, downloadJobs[owner.job].folderPath);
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
    for (int i = 0; i < downloadJobs.size(); ++i) {
        if (downloadJobs[i].folderPath == folderPath) {
            owner.job = i;
            break;
        }
    }
    return owner;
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

void CoverDownload::advanceToNextJob() {
    ++currentJob;
    if (currentJob < downloadJobs.size()) {
        requestForRun(searchManager, downloadJobs[currentJob].searchUrl, UrlForm::Text);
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
    if (reply)
        dropRequest(reply);
}

void CoverDownload::dropAnotherCoverRequests() {
    const QList<QNetworkReply*> replies = anotherCoverReplies.keys();
    anotherCoverReplies.clear();
    for (QNetworkReply* reply : replies)
        dropRequest(reply);
}

void CoverDownload::log(LogEntry::Kind kind, const QString& path, const QString& detail) {
    LogEntry entry;
    entry.kind = kind;
    entry.path = path;
    entry.detail = detail;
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

namespace {

QString coverFile(const DownloadJobClass& job) {
    return job.folderPath + QStringLiteral("/cover.jpg");
}

} // namespace

void CoverDownload::previewCovers() {
    if (reviewOpen) {
        if (coverReview)
            coverReview->coversChanged();
        return;
    }

    timeoutTimer->stop();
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
    coverReview->reviewCovers(*this);
    reviewOpen = false;
    // A cover still on its way belongs to a review that is gone.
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
    if (job.candidateUrls.isEmpty())
        return;
    loadingAnotherCover = true;
    const QString url = job.candidateUrls.takeFirst();
    requestForAlbum(searchEngine == CoverPages::ImageSearch ? pictureManager : productPageManager,
                    url, UrlForm::Encoded, job.folderPath);
}
