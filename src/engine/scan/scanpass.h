#pragma once

#include "gain/gainpass.h"
#include "scan/loudnessscan.h"
#include "scan/scanrules.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <memory>

/// The gain pass of the program's own scanner. Every file is decoded and measured in a worker
/// thread of the pass's own pool, settings.parallelJobs at once, one file per task, and its
/// tags are written by a second pool of as many threads, beside the measuring; workers
/// touch no QObject and hand their results back by queued calls. Track mode tags each file as
/// soon as it is measured. Album mode tags the files of an album (ScanRules::albums: a folder's
/// files whatever their kinds, split by tags when the run asks) once the
/// last of them is measured, with the album's loudness taken from their measurements, so the
/// files of one album are measured side by side. A file that cannot be measured fails alone
/// and its album is the rest. A file whose tags hold this scanner's result for the run's
/// target, mode and peak is reported Skipped without being decoded; in album mode that needs
/// the whole album to carry it, else the album is measured again, since its gain has changed.
class ScanPass : public GainPass {
    Q_OBJECT
public:
    explicit ScanPass(QObject* parent = nullptr);
    /// Stops what runs and waits for the workers (each sees the stop within a packet).
    ~ScanPass() override;

    /// setup.settings gives targetVolume, trackGainMode, truePeak, parallelJobs and
    /// albumPerFolder; setup.pool is not used.
    void start(const GainPassSetup& setup, const QStringList& files) override;
    /// The run has told two names of one file apart already (SonvelRun); identities are
    /// not needed here.
    void add(const QStringList& files,
             const FileIdentities& identities = FileIdentities()) override;
    void stop() override;

    /// Tasks that measure or write now; exposed for tests that look at what is under way.
    int activeJobs() const { return m_pool.activeThreadCount() + m_writers.activeThreadCount(); }

private:
    struct Done;
    /// A file to look at and the album it belongs to.
    struct Queued {
        QString path;
        int album = -1;
        /// The file's place in its album's files and states.
        int item = -1;
    };
    struct FileState {
        enum class Step { Waiting, Carries, Measured, Ended };
        Step step = Step::Waiting;
        LoudnessScan::Measurement measurement;
    };
    struct Album {
        MediaKind::Kind kind = MediaKind::Kind::None;
        QString folder;
        QString tagAlbum;
        QStringList files;
        /// One for each of files, in the same order.
        QList<FileState> states;
        bool writing = false;
        bool ended = false;
    };

    void postChecks(const QList<Queued>& files);
    void checked(const QList<Queued>& files, const QList<bool>& carries);
    void post(const Queued& file);
    void received(const Done& done);
    void settle(int index);
    void report(const GainFileEnd& end);
    void checkFinished();

    /// Measures, parallelJobs at once.
    QThreadPool m_pool;
    /// Writes the tags, as many at once; a write mostly waits for the disk, so the measuring
    /// goes on beside it.
    QThreadPool m_writers;
    RunSettings m_settings;
    std::shared_ptr<WriteLog> m_journal;
    std::shared_ptr<const QHash<QString, QString>> m_tagAlbums;
    double m_target = -18;
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_started = false;
    bool m_stopped = false;
    bool m_finished = false;
    QList<Album> m_albums;
    QSet<QString> m_given;
    /// Files given and not yet reported.
    int m_open = 0;
    /// Tasks posted and not yet received.
    int m_tasks = 0;
    /// Files measured whose album is not yet written.
    int m_waiting = 0;
};
