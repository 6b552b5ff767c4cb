#include "cover/coverfetcher.h"

#include "cover/albumpicture.h"
#include "cover/coverprovider.h"
#include "cover/coverproviders.h"
#include "cover/coverrequests.h"
#include "cover/coversave.h"
#include "media/picturetags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString coverFile(const QString& folder) {
    return folder + QStringLiteral("/cover.jpg");
}

QString sameFolder(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

/// The key of the requests sent for the run, and of those sent for the review.
constexpr quint64 runKey = 1;
constexpr quint64 reviewKey = 2;

quint64 keyOf(bool ofRun) {
    return ofRun ? runKey : reviewKey;
}

} // namespace

CoverFetcher::CoverFetcher(QObject* parent)
    : Job(parent)
    , requests(new CoverRequests(this)) {
    qRegisterMetaType<CoverProgress>();
    qRegisterMetaType<CoverReviewRequest>();
    qRegisterMetaType<CoverReviewAnswer>();
    connect(requests, &CoverRequests::logEntry, this, &CoverFetcher::logEntry);
    setTimings(CoverTimings());
}

CoverFetcher::~CoverFetcher() {
    requests->cancelAll();
    // The providers' requests go with the request layer, which is a child of this object.
    providers.clear();
}

void CoverFetcher::setTimings(const CoverTimings& timings) {
    requests->setTimings(timings);
    paced.clear();
}

void CoverFetcher::setClock(CoverClock* clock) {
    requests->setClock(clock);
    // The paces start afresh on the new clock.
    paced.clear();
    requests->setPaces({});
}

const CoverTimings& CoverFetcher::timings() const {
    return requests->timings();
}

void CoverFetcher::addAlbum(const CoverAlbum& album) {
    // A folder holding files of two albums, or files listed apart, is still one album folder.
    const QString folder = sameFolder(album.folder);
    for (const Album& queued : std::as_const(jobs)) {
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
    Album job;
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

CoverProvider* CoverFetcher::providerOf(const Album& album) const {
    return album.service >= 0 && album.service < int(providers.size())
               ? providers[size_t(album.service)].get()
               : nullptr;
}

void CoverFetcher::start() {
    if (running || underReview)
        return;
    settings = next;
    providers.clear();
    QList<QPair<QUrl, CoverPace>> paces;
    for (int service = 0; service < CoverProviders::count(); ++service) {
        providers.push_back(
            CoverProviders::make(service, *requests, settings.hosts, settings.size));
        paces += providers.back()->paces(requests->timings());
    }
    QString signature;
    for (const auto& [url, pace] : std::as_const(paces))
        signature +=
            QStringLiteral("%1 %2 %3;").arg(url.toString()).arg(pace.count).arg(pace.windowMs);
    if (signature != paced) {
        requests->setPaces(paces);
        paced = signature;
    }
    if (jobs.isEmpty()) {
        endRun(false);
        return;
    }
    for (Album& job : jobs) {
        job.service = job.album.service >= 0 ? job.album.service : settings.service;
        job.servicesLeft.clear();
        const CoverProvider* chosen = providerOf(job);
        if (chosen && chosen->joinsFallback() && settings.fallback) {
            for (int other = 0; other < int(providers.size()); ++other) {
                if (other != job.service && providers[size_t(other)]->joinsFallback())
                    job.servicesLeft.append(other);
            }
        }
    }
    // alreadyPresent was counted while the albums were queued and stays for the run, so that
    // the status display shows how many albums were passed over.
    current = 0;
    notFound = 0;
    running = true;
    startAlbum();
    emitProgress();
}

void CoverFetcher::stopNow() {
    // A request left to end by itself would end a later run, and the covers found present
    // would count in the next run's figures.
    const bool wasUnderWay = running || underReview;
    requests->cancelAll();
    running = false;
    jobs.clear();
    current = 0;
    notFound = 0;
    alreadyPresent = 0;
    if (underReview) {
        underReview = false;
        Q_EMIT reviewClosed();
    }
    if (wasUnderWay)
        Q_EMIT ended(true);
}

CoverFetcher::Album* CoverFetcher::albumFor(const Target& target) {
    if (target.ofRun)
        return running && current >= 0 && current < jobs.size() ? &jobs[current] : nullptr;
    return underReview ? reviewed(target.folder) : nullptr;
}

CoverFetcher::Album* CoverFetcher::reviewed(const QString& folder) {
    for (Album& job : jobs) {
        if (job.album.folder == folder)
            return &job;
    }
    return nullptr;
}

void CoverFetcher::startAlbum() {
    search(Target());
}

void CoverFetcher::advance() {
    ++current;
    if (current < jobs.size()) {
        startAlbum();
        emitProgress();
        return;
    }
    review();
}

void CoverFetcher::afterAlbum(const Target& target) {
    if (target.ofRun)
        advance();
    else if (underReview)
        Q_EMIT reviewChanged(reviewState());
}

void CoverFetcher::albumFailed(const Target& target, LogEntry::Kind kind) {
    if (const Album* job = albumFor(target))
        log(kind, QString(), job->album.displayName);
    ++notFound;
    afterAlbum(target);
}

void CoverFetcher::timedOut(const Target& target) {
    const int seconds = (requests->timings().requestTimeoutMs + 999) / 1000;
    if (const Album* job = albumFor(target))
        log(LogEntry::CoverTimedOut, QString(), job->album.displayName, seconds);
    if (target.ofRun) {
        // The album goes without a cover; the albums after it are still asked for.
        ++notFound;
        advance();
    } else if (underReview) {
        Q_EMIT reviewChanged(reviewState());
    }
}

void CoverFetcher::search(const Target& target) {
    Album* job = albumFor(target);
    if (!job)
        return;
    job->candidates.clear();
    CoverProvider* provider = providerOf(*job);
    if (!provider) {
        // A number that is no service's (a hand-edited file) finds nothing, from the event
        // loop as an answer would.
        QMetaObject::invokeMethod(
            this,
            [this, target] {
                if (Album* unknown = albumFor(target)) {
                    log(LogEntry::SearchFoundNothing, QString(), unknown->album.displayName);
                    ++notFound;
                    afterAlbum(target);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    provider->search(keyOf(target.ofRun), job->album,
                     [this, target](const CoverStep& step) { stepEnded(target, step); });
}

void CoverFetcher::fetchNext(const Target& target, const std::optional<LogEntry>& unfound) {
    Album* job = albumFor(target);
    if (!job)
        return;
    if (job->candidates.isEmpty()) {
        // The album ends here, unless another service is still to be asked.
        if (target.ofRun && !job->servicesLeft.isEmpty()) {
            job->service = job->servicesLeft.takeFirst();
            search(target);
            return;
        }
        if (unfound)
            Q_EMIT logEntry(*unfound);
        if (target.ofRun)
            albumFailed(target, LogEntry::CoverNotFound);
        else
            afterAlbum(target);
        return;
    }
    const CoverServices::Candidate candidate = job->candidates.takeFirst();
    providerOf(*job)->fetch(keyOf(target.ofRun), job->album, candidate,
                            [this, target](const CoverStep& step) { stepEnded(target, step); });
}

void CoverFetcher::stepEnded(const Target& target, const CoverStep& step) {
    Album* job = albumFor(target);
    if (!job)
        return;
    const bool nextFirst = step.next == CoverStep::Next::Always ||
                           (step.next == CoverStep::Next::InRun && target.ofRun);
    if (nextFirst && !job->candidates.isEmpty()) {
        fetchNext(target);
        return;
    }
    switch (step.kind) {
    case CoverStep::Kind::Candidates: {
        const CoverProvider* provider = providerOf(*job);
        job->candidates =
            provider && provider->namesAlbums()
                ? CoverServices::ranked(step.candidates, job->album.artist, job->album.album)
                : step.candidates;
        fetchNext(target);
        return;
    }
    case CoverStep::Kind::Picture:
        saveCover(*job, step.picture, !target.ofRun);
        afterAlbum(target);
        return;
    case CoverStep::Kind::Exhausted:
        fetchNext(target, step.entry);
        return;
    case CoverStep::Kind::Ended:
        if (step.entry)
            Q_EMIT logEntry(*step.entry);
        if (step.notFound && target.ofRun)
            ++notFound;
        afterAlbum(target);
        return;
    case CoverStep::Kind::TimedOut:
        timedOut(target);
        return;
    case CoverStep::Kind::Busy:
        // A service still busy after its retries is not asked for this album any more.
        if (target.ofRun)
            albumFailed(target, LogEntry::CoverNotFound);
        else
            afterAlbum(target);
        return;
    }
}

bool CoverFetcher::saveCover(Album& job, const QByteArray& content, bool replace) {
    // A picture larger than the size asked is kept at that size: a service may answer a
    // larger one than it was asked for.
    QByteArray kept = AlbumPicture::fitToSize(content, settings.size);
    if (kept.isEmpty())
        kept = content;
    const QPair<QByteArray, QString> shown{job.content, job.source};
    const bool replacing = replace && job.saved;
    if (!writeCover(job, kept, CoverProviders::name(job.service), replace))
        return false;
    if (replacing)
        job.earlier.append(shown);
    return true;
}

bool CoverFetcher::writeCover(Album& job, const QByteArray& content, const QString& source,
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
    if (jobs.isEmpty() || !settings.review) {
        endRun(false);
        return;
    }
    underReview = true;
    Q_EMIT reviewRequested(reviewState());
}

CoverReviewRequest CoverFetcher::reviewState() const {
    CoverReviewRequest request;
    if (!underReview)
        return request;
    for (const Album& job : jobs) {
        CoverReviewAlbum shown;
        shown.album = job.album;
        shown.coverPath = coverFile(job.album.folder);
        shown.size = PictureTags::imageSize(job.content);
        shown.bytes = job.content.size();
        shown.source = job.source;
        shown.candidatesLeft = int(job.candidates.size());
        shown.hasEarlier = !job.earlier.isEmpty();
        request.albums.append(shown);
    }
    return request;
}

void CoverFetcher::answerReview(const CoverReviewAnswer& answer) {
    if (!underReview)
        return;
    switch (answer.step) {
    case CoverReviewAnswer::Step::Delete:
        deleteCover(answer.folder);
        return;
    case CoverReviewAnswer::Step::LoadAnother:
        loadAnotherCover(answer.folder);
        return;
    case CoverReviewAnswer::Step::GoBack:
        showEarlierCover(answer.folder);
        return;
    case CoverReviewAnswer::Step::Done:
        endReview();
        endRun(false);
        return;
    }
}

void CoverFetcher::endReview() {
    underReview = false;
    // A cover still on its way belongs to a review that is gone.
    for (const std::unique_ptr<CoverProvider>& provider : providers)
        provider->cancel(reviewKey);
}

void CoverFetcher::endRun(bool stopped) {
    requests->cancelAll();
    running = false;
    jobs.clear();
    current = 0;
    notFound = 0;
    alreadyPresent = 0;
    Q_EMIT ended(stopped);
}

void CoverFetcher::loadAnotherCover(const QString& folder) {
    Album* job = reviewed(folder);
    if (!job || job->candidates.isEmpty())
        return;
    // The next of the candidates of the service that found the cover shown.
    Target target;
    target.ofRun = false;
    target.folder = folder;
    // The review hears of it when the candidate's request has ended.
    fetchNext(target);
}

void CoverFetcher::showEarlierCover(const QString& folder) {
    Album* job = reviewed(folder);
    if (!job || job->earlier.isEmpty())
        return;
    const QPair<QByteArray, QString> earlier = job->earlier.takeLast();
    if (!writeCover(*job, earlier.first, earlier.second, true))
        job->earlier.append(earlier);
    Q_EMIT reviewChanged(reviewState());
}

void CoverFetcher::deleteCover(const QString& folder) {
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (jobs[i].album.folder != folder)
            continue;
        // A cover that cannot be deleted stays; its album leaves the review all the same.
        QFile::remove(coverFile(folder));
        jobs.removeAt(i);
        break;
    }
    if (!jobs.isEmpty()) {
        Q_EMIT reviewChanged(reviewState());
        return;
    }
    // With every album gone the review is over.
    Q_EMIT reviewClosed();
    endReview();
    endRun(false);
}

void CoverFetcher::log(LogEntry::Kind kind, const QString& path, const QString& detail, int code) {
    Q_EMIT logEntry(LogEntry(kind, path, QString(), detail, code));
}
