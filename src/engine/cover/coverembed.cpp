/*
 * Writes each album's cover picture into the album's audio files on a pool of worker threads. The
 * start method reads and checks the covers on the calling thread, then queues one task per file,
 * and each task runs embed, which decides whether that file is left alone or written. Outcomes
 * return as queued calls to fileDone, which counts them and ends the job at the last one. Workers
 * share only the stop flag, the journal and the read-only pictures with the object.
 */
#include "cover/coverembed.h"

#include "base/mediakind.h"
#include "media/picturetags.h"
#include "scan/picturewrite.h"

#include <QFile>
#include <QFileInfo>

namespace {

// What became of one file: nothing to say, or its log line.
std::optional<LogEntry> embed(const QString& path, const PictureTags::Picture& picture,
                              WriteLog* journal, const std::atomic<bool>* stop) {
    const MediaKind::Kind kind = MediaKind::of(path);
    if (kind == MediaKind::Kind::None)
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    if (PictureTags::carries(name.constData(), kind, picture.data))
        return std::nullopt;
    // A better picture the file has is never replaced by a worse one.
    if (const std::optional<PictureTags::Picture> own =
            PictureTags::frontCover(name.constData(), kind)) {
        // Widened before multiplying, since a 50000 x 50000 picture has 2.5 billion pixels, more
        // than an int holds. An equal count keeps the file's own picture: 600 x 600 (360000) stays
        // against 500 x 700 (350000) and against another 600 x 600.
        const qint64 ownPixels = qint64(own->size.width()) * own->size.height();
        const qint64 newPixels = qint64(picture.size.width()) * picture.size.height();
        if (ownPixels >= newPixels)
            return LogEntry(LogEntry::PictureKept, path);
    }
    const TagWrite::Result result = PictureWrite::write(path, picture, journal, stop);
    if (!result.written && !result.why.isEmpty())
        return LogEntry(LogEntry::PictureFailed, path, QString(), result.why);
    return std::nullopt;
}

} // namespace

CoverEmbedder::CoverEmbedder(const QList<EmbedAlbum>& albums, int jobs,
                             std::shared_ptr<WriteLog> journal)
    : albums(albums)
    , journal(std::move(journal))
    , m_stop(std::make_shared<std::atomic<bool>>(false)) {
    qRegisterMetaType<JobProgress>();
    qRegisterMetaType<LogEntry>();
    // A jobs value of zero or less still gets one worker.
    m_pool.setMaxThreadCount(std::max(1, jobs));
}

CoverEmbedder::~CoverEmbedder() {
    // The flag comes first so that running tasks give up early, then the waiting ones are dropped.
    // The wait is needed because tasks use this object.
    m_stop->store(true);
    m_pool.clear();
    m_pool.waitForDone();
}

void CoverEmbedder::start() {
    m_running = true;
    QList<QPair<QString, std::shared_ptr<const PictureTags::Picture>>> work;
    for (const EmbedAlbum& album : std::as_const(albums)) {
        // The cover as it is on disk now: saved by this run or there before it. A link is
        // not followed, and neither is anything too large to be a cover.
        const QFileInfo info(album.cover);
        if (info.isSymLink() || !info.isFile() || info.size() > largestCover)
            continue;
        QFile file(album.cover);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto picture = std::make_shared<PictureTags::Picture>();
        // One byte past the limit is enough to show that the file grew after the size check,
        // without reading all of it.
        picture->data = file.read(largestCover + 1);
        picture->mimeType = PictureTags::mimeTypeOf(picture->data);
        picture->size = PictureTags::imageSize(picture->data);
        if (picture->data.size() > largestCover || picture->size.isEmpty()) {
            Q_EMIT logEntry(LogEntry(LogEntry::PictureFailed, album.cover, QString(),
                                     QStringLiteral("not a picture")));
            continue;
        }
        for (const QString& path : album.files)
            work.append({path, picture});
    }
    // Counts files, not albums, and is fixed before any task starts, because fileDone compares
    // against it to find the end.
    m_total = int(work.size());
    showProgress();
    // Without tasks fileDone would never run, so the end is reported here.
    if (work.isEmpty()) {
        m_running = false;
        Q_EMIT ended(false);
        return;
    }
    for (const auto& [path, picture] : std::as_const(work)) {
        m_pool.start([this, path = path, picture = picture, journal = journal, stop = m_stop] {
            if (stop->load())
                return;
            const std::optional<LogEntry> entry = embed(path, *picture, journal.get(), stop.get());
            // Queued to this object's thread, so the counters need no lock. The flag is tested
            // again there because a stop may come while the call waits.
            QMetaObject::invokeMethod(
                this,
                [this, entry, stop] {
                    if (!stop->load())
                        fileDone(entry);
                },
                Qt::QueuedConnection);
        });
    }
}

void CoverEmbedder::stopping() {
    if (!m_running)
        return;
    m_stop->store(true);
    m_running = false;
    // A write under way gives up within a packet; what the workers still hand back finds the
    // job stopped.
    m_pool.clear();
    // Once this returns no worker is writing, so whoever hears the end can rely on the files being
    // at rest.
    m_pool.waitForDone();
    Q_EMIT ended(true);
}

void CoverEmbedder::showProgress() {
    JobProgress progress;
    progress.done = m_done;
    progress.total = m_total;
    Q_EMIT progressed(progress);
}

void CoverEmbedder::fileDone(const std::optional<LogEntry>& entry) {
    if (!m_running)
        return;
    ++m_done;
    if (entry)
        Q_EMIT logEntry(*entry);
    else
        Q_EMIT fileEmbedded();
    showProgress();
    if (m_done == m_total) {
        m_running = false;
        Q_EMIT ended(false);
    }
}
