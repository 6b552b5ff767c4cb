#pragma once

#include "base/logentry.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

class RenameJournal;

/// One album whose cover goes into its files.
struct EmbedAlbum {
    QString cover; // the album's cover.jpg
    QStringList files;
};

/// Puts each album's cover into its files as the front cover ("Put the cover into the files
/// too"), jobs files at once in worker threads. A file whose own front cover is as large or
/// larger (in pixels) keeps it, with a log line; one that carries this very picture already
/// is passed over without a word. Every write goes through PictureTags::write, written down in
/// the run's journal first, so undo can take it back; a file it refuses (broken audio or tags,
/// a written copy that would lose some) keeps what it had, with a log line.
class CoverEmbedder : public QObject {
    Q_OBJECT
public:
    explicit CoverEmbedder(QObject* parent = nullptr);
    /// Stops what runs and waits for the workers.
    ~CoverEmbedder() override;

    void start(const QList<EmbedAlbum>& albums, int jobs,
               const std::shared_ptr<RenameJournal>& journal);
    /// Nothing more is written; the end is not reported.
    void stop();

    /// The largest cover.jpg that is put into files.
    static constexpr qint64 largestCover = 16 << 20;

Q_SIGNALS:
    void logEntry(const LogEntry& entry);
    /// done files of total are through.
    void progressChanged(int done, int total);
    /// A file has the album's cover now (or had this very picture already).
    void fileEmbedded();
    void finished();

private:
    void fileDone(const std::optional<LogEntry>& entry);

    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_stop;
    int m_total = 0;
    int m_done = 0;
    bool m_running = false;
};
