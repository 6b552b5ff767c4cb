#pragma once

#include "base/job.h"

#include <QList>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

class WriteLog;

/// One album whose cover goes into its files.
struct EmbedAlbum {
    QString cover; // the album's cover.jpg
    QStringList files;
};

/// Puts each album's cover into its files as the front cover ("Put the cover into the files
/// too"), jobs files at once in worker threads of its own. A file whose own front cover is as
/// large or larger (in pixels) keeps it, with a log line; one that carries this very picture
/// already is passed over without a word. Every write goes through PictureWrite::write, written
/// down in the run's journal first, so undo can take it back; a file it refuses (broken audio
/// or tags, a written copy that would lose some) keeps what it had, with a log line. Its
/// progress counts the files through of all. Stop: the writes under way give up within a
/// packet, and ended(true) comes when every worker is done.
class CoverEmbedder : public Job {
    Q_OBJECT
public:
    CoverEmbedder(const QList<EmbedAlbum>& albums, int jobs, std::shared_ptr<WriteLog> journal);
    /// Stops what runs and waits for the workers.
    ~CoverEmbedder() override;

    void start() override;

    /// The largest cover.jpg that is put into files.
    static constexpr qint64 largestCover = 16 << 20;

Q_SIGNALS:
    /// A file has the album's cover now (or had this very picture already).
    void fileEmbedded();

protected:
    void stopping() override;

private:
    void fileDone(const std::optional<LogEntry>& entry);
    void showProgress();

    QList<EmbedAlbum> albums;
    std::shared_ptr<WriteLog> journal;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_stop;
    int m_total = 0;
    int m_done = 0;
    bool m_running = false;
};
