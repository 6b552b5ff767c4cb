#include "scan/scanpass.h"

#include "scan/scantags.h"

#include <QRunnable>

#include <algorithm>

struct ScanPass::Done {
    QString path;
    int album = -1;
    /// The file's place in its album.
    int item = -1;
    LoudnessScan::Measurement measurement;
    /// Track mode and album writes: the gains written, or why not.
    bool wroteTags = false;
    ScanTags::WriteResult write;
    ScanRules::Gain track;
};

namespace {

// The end of a file that was not measured, or nothing when it was.
std::optional<GainFileEnd> unmeasured(const QString& path, const LoudnessScan::Measurement& m) {
    using Result = LoudnessScan::Measurement::Result;
    GainFileEnd end;
    end.path = path;
    switch (m.result) {
    case Result::Measured:
    case Result::Stopped:
        return std::nullopt;
    case Result::NotDecodable:
        end.entry = LogEntry(LogEntry::ScanNotDecodable, path, QString(), m.why);
        break;
    case Result::Partly:
        end.entry = LogEntry(LogEntry::ScanPartly, path, QString(), m.why);
        break;
    case Result::NoGatedBlock:
        end.outcome = GainFileEnd::Outcome::Skipped;
        end.entry = LogEntry(LogEntry::ScanNoLoudness, path);
        break;
    }
    return end;
}

// The write of a run that only measures: nothing is written, and the file reads as gained.
ScanTags::WriteResult writeTags(const QString& path, const ScanTags::Values& values,
                                WriteLog* journal, bool measureOnly) {
    if (measureOnly)
        return {true, QString()};
    return ScanTags::write(path, values, journal);
}

} // namespace

ScanPass::ScanPass(QObject* parent)
    : GainPass(parent) {
    qRegisterMetaType<GainFileEnd>();
    qRegisterMetaType<GainProgress>();
    qRegisterMetaType<LogEntry>();
}

ScanPass::~ScanPass() {
    if (m_stop)
        m_stop->store(true);
    m_pool.clear();
    m_pool.waitForDone();
    // A measuring task hands its file on to the writers: they are waited for after it.
    m_writers.clear();
    m_writers.waitForDone();
}

void ScanPass::start(const GainPassSetup& setup, const QStringList& files) {
    m_settings = setup.settings;
    m_journal = setup.journal;
    m_tagAlbums = setup.tagAlbums;
    m_target = ScanRules::targetLufs(m_settings.targetVolume);
    m_pool.setMaxThreadCount(std::clamp(m_settings.parallelJobs, 1, 16));
    m_writers.setMaxThreadCount(std::clamp(m_settings.parallelJobs, 1, 16));
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_started = true;
    add(files);
    // A pass given nothing ends, but never inside start().
    QMetaObject::invokeMethod(
        this, [this] { checkFinished(); }, Qt::QueuedConnection);
}

void ScanPass::add(const QStringList& files, const FileIdentities&) {
    if (!m_started || m_stopped)
        return;
    const bool albumMode = !m_settings.trackGainMode;
    // A file given twice is scanned and reported once.
    QStringList fresh;
    fresh.reserve(files.size());
    m_given.reserve(m_given.size() + files.size());
    for (const QString& file : files) {
        const qsizetype given = m_given.size();
        m_given.insert(file);
        if (m_given.size() != given)
            fresh.append(file);
    }
    for (const QString& file : std::as_const(fresh)) {
        if (MediaKind::of(file) == MediaKind::Kind::None) {
            ++m_open;
            GainFileEnd end;
            end.path = file;
            end.entry = LogEntry(LogEntry::NotValid, file);
            QMetaObject::invokeMethod(
                this, [this, end] { report(end); }, Qt::QueuedConnection);
        }
    }
    // Track mode keeps one album per file, so that one flow serves both modes.
    const QList<ScanRules::Album> groups =
        albumMode ? ScanRules::albums(fresh, m_settings.albumPerFolder,
                                      m_tagAlbums ? *m_tagAlbums : QHash<QString, QString>())
                  : [&fresh] {
                        QList<ScanRules::Album> single;
                        single.reserve(fresh.size());
                        for (const QString& file : fresh) {
                            if (const MediaKind::Kind kind = MediaKind::of(file);
                                kind != MediaKind::Kind::None)
                                single.append({kind, QString(), QString(), {file}});
                        }
                        return single;
                    }();
    QList<Queued> queued;
    queued.reserve(fresh.size());
    m_albums.reserve(m_albums.size() + groups.size());
    for (const ScanRules::Album& group : groups) {
        int index = -1;
        if (albumMode) {
            // A file dropped during the pass joins its album while that is still measured.
            for (int i = 0; i < m_albums.size(); ++i) {
                const Album& album = m_albums.at(i);
                if (!album.ended && !album.writing && album.folder == group.folder &&
                    album.tagAlbum == group.tagAlbum)
                    index = i;
            }
        }
        if (index < 0) {
            m_albums.append(Album{group.kind, group.folder, group.tagAlbum, {}, {}, false, false});
            index = int(m_albums.size() - 1);
        }
        Album& album = m_albums[index];
        for (const QString& file : group.files) {
            album.files.append(file);
            album.states.append(FileState());
            ++m_open;
            queued.append(Queued{file, index, int(album.files.size() - 1)});
        }
    }
    postChecks(queued);
}

void ScanPass::stop() {
    if (m_stop)
        m_stop->store(true);
    m_stopped = true;
    m_pool.clear();
    m_writers.clear();
}

// A rerun looks at many files that carry the result and passes them over: the tags of a few
// dozen are read in one task and answered in one call, so that the hand-over costs less than
// the look. A file that does not carry it is measured in a task of its own.
void ScanPass::postChecks(const QList<Queued>& files) {
    // Small enough that every worker gets some of a short list, so its files start at once.
    const qsizetype chunk =
        std::clamp<qsizetype>(files.size() / (4 * qsizetype(m_pool.maxThreadCount())), 1, 32);
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    const bool albumMode = !m_settings.trackGainMode;
    const bool truePeak = m_settings.truePeak;
    const double target = m_target;
    const ScanRules::Choices choices = ScanRules::Choices::of(m_settings);
    for (qsizetype first = 0; first < files.size(); first += chunk) {
        ++m_tasks;
        m_pool.start(
            [this, part = files.mid(first, chunk), stop, albumMode, truePeak, target, choices] {
                QList<bool> carries;
                carries.reserve(part.size());
                for (const Queued& file : part) {
                    carries.append(
                        !stop->load() &&
                        ScanTags::carriesResult(file.path, target, albumMode, truePeak, choices));
                }
                QMetaObject::invokeMethod(
                    this, [this, part, carries] { checked(part, carries); }, Qt::QueuedConnection);
            });
    }
}

void ScanPass::checked(const QList<Queued>& files, const QList<bool>& carries) {
    --m_tasks;
    if (m_stopped)
        return;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Queued& file = files.at(i);
        if (!carries.at(i)) {
            post(file);
            continue;
        }
        m_albums[file.album].states[file.item].step = FileState::Step::Carries;
        settle(file.album);
    }
}

void ScanPass::post(const Queued& file) {
    const QString path = file.path;
    const int album = file.album;
    const int item = file.item;
    ++m_tasks;
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    const bool albumMode = !m_settings.trackGainMode;
    const bool truePeak = m_settings.truePeak;
    const double target = m_target;
    const MediaKind::Kind kind = MediaKind::of(path);
    const bool measureOnly = m_settings.measureOnly;
    const ScanRules::Choices choices = ScanRules::Choices::of(m_settings);
    const RunSettings::Id3Version id3Version = m_settings.id3Version;
    // Everything the worker needs is copied in; it calls back only through queued calls on
    // this pass, which outlives its pool.
    m_pool.start([this, path, album, item, stop, albumMode, truePeak, target, kind, measureOnly,
                  choices, id3Version, journal = m_journal] {
        Done done;
        done.path = path;
        done.album = album;
        done.item = item;
        const auto send = [this, &done] {
            QMetaObject::invokeMethod(
                this, [this, done] { received(done); }, Qt::QueuedConnection);
        };
        if (stop->load()) {
            done.measurement.result = LoudnessScan::Measurement::Result::Stopped;
            send();
            return;
        }
        // Shown while it is decoded; a file passed over on its tags goes by too fast to show.
        QMetaObject::invokeMethod(
            this,
            [this, path, kind] {
                if (!m_stopped)
                    Q_EMIT progressChanged(GainProgress{path, kind, m_waiting, false});
            },
            Qt::QueuedConnection);
        done.measurement = LoudnessScan::measure(path, truePeak, stop.get());
        if (albumMode || done.measurement.result != LoudnessScan::Measurement::Result::Measured ||
            stop->load()) {
            if (stop->load())
                done.measurement.result = LoudnessScan::Measurement::Result::Stopped;
            send();
            return;
        }
        // Track mode writes at once; album mode writes when the album's gain is known. The
        // write waits on the disk (the copy is synced before it takes the name), so it runs
        // among the writers and this worker goes on to the next file meanwhile.
        done.track = ScanRules::gainFor(done.measurement.lufs, done.measurement.peak, target,
                                        truePeak, choices);
        done.measurement.state.reset();
        ScanTags::Values values;
        values.target = target;
        values.truePeak = truePeak;
        values.choices = choices;
        values.id3Version = id3Version;
        values.trackGain = done.track.gain;
        values.trackPeak = done.measurement.peak;
        m_writers.start([this, done, values, stop, journal, measureOnly]() mutable {
            if (stop->load()) {
                done.measurement.result = LoudnessScan::Measurement::Result::Stopped;
            } else {
                done.write = writeTags(done.path, values, journal.get(), measureOnly);
                done.wroteTags = true;
            }
            QMetaObject::invokeMethod(
                this, [this, done] { received(done); }, Qt::QueuedConnection);
        });
    });
}

void ScanPass::received(const Done& done) {
    --m_tasks;
    if (m_stopped)
        return;
    FileState& state = m_albums[done.album].states[done.item];
    if (const std::optional<GainFileEnd> end = unmeasured(done.path, done.measurement)) {
        state.step = FileState::Step::Ended;
        report(*end);
        settle(done.album);
        return;
    }
    if (done.measurement.result == LoudnessScan::Measurement::Result::Stopped)
        return;
    if (done.wroteTags) {
        // Track mode: measured and written.
        state.step = FileState::Step::Ended;
        GainFileEnd end;
        end.path = done.path;
        if (done.write.written) {
            end.outcome = GainFileEnd::Outcome::Gained;
            end.loudness = GainFileEnd::Loudness{done.measurement.lufs, done.measurement.peak,
                                                 done.track.gain, std::nullopt, done.track.lowered};
        } else {
            end.entry = LogEntry(LogEntry::ScanCannotWrite, done.path, QString(), done.write.why);
        }
        report(end);
        return;
    }
    state.step = FileState::Step::Measured;
    state.measurement = done.measurement;
    ++m_waiting;
    settle(done.album);
}

// Moves an album on once none of its files is waiting for a task.
void ScanPass::settle(int index) {
    Album& album = m_albums[index];
    if (album.ended || album.writing)
        return;
    int carrying = 0;
    int measured = 0;
    for (const FileState& state : std::as_const(album.states)) {
        if (state.step == FileState::Step::Waiting)
            return;
        carrying += state.step == FileState::Step::Carries;
        measured += state.step == FileState::Step::Measured;
    }
    if (carrying > 0 && measured == 0) {
        album.ended = true;
        for (qsizetype i = 0; i < album.files.size(); ++i) {
            const QString& file = album.files.at(i);
            FileState& state = album.states[i];
            if (state.step != FileState::Step::Carries)
                continue;
            state.step = FileState::Step::Ended;
            GainFileEnd end;
            end.path = file;
            end.outcome = GainFileEnd::Outcome::Skipped;
            end.entry = LogEntry(LogEntry::AlreadyGained, file);
            report(end);
        }
        return;
    }
    if (carrying > 0) {
        // Part of the album is new: its gain has changed, so the rest is measured again.
        for (qsizetype i = 0; i < album.files.size(); ++i) {
            FileState& state = album.states[i];
            if (state.step == FileState::Step::Carries) {
                state.step = FileState::Step::Waiting;
                post(Queued{album.files.at(i), index, int(i)});
            }
        }
        return;
    }
    album.ended = true;
    if (measured == 0)
        return;
    QList<LoudnessScan::State> states;
    double albumPeak = 0;
    for (const FileState& state : std::as_const(album.states)) {
        if (state.step == FileState::Step::Measured) {
            states.append(state.measurement.state);
            albumPeak = std::max(albumPeak, state.measurement.peak);
        }
    }
    double albumLufs = 0;
    const bool haveAlbum = LoudnessScan::albumLoudness(states, &albumLufs);
    const ScanRules::Choices choices = ScanRules::Choices::of(m_settings);
    const ScanRules::Gain albumGain =
        ScanRules::gainFor(albumLufs, albumPeak, m_target, m_settings.truePeak, choices);

    // The writes run in the pool too; each file is reported when its write ends.
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    const double target = m_target;
    const bool truePeak = m_settings.truePeak;
    for (qsizetype i = 0; i < album.files.size(); ++i) {
        const QString& file = album.files.at(i);
        FileState& state = album.states[i];
        if (state.step != FileState::Step::Measured)
            continue;
        state.step = FileState::Step::Ended;
        LoudnessScan::Measurement m = state.measurement;
        m.state.reset();
        state.measurement.state.reset();
        const ScanRules::Gain track = ScanRules::gainFor(m.lufs, m.peak, target, truePeak, choices);
        ScanTags::Values values;
        values.trackGain = track.gain;
        values.trackPeak = m.peak;
        values.target = target;
        values.truePeak = truePeak;
        values.choices = choices;
        values.id3Version = m_settings.id3Version;
        if (haveAlbum) {
            values.albumGain = albumGain.gain;
            values.albumPeak = albumPeak;
        }
        ++m_tasks;
        m_writers.start([this, file, values, stop, m, track, albumGain, haveAlbum,
                         journal = m_journal, measureOnly = m_settings.measureOnly] {
            GainFileEnd end;
            end.path = file;
            if (stop->load()) {
                QMetaObject::invokeMethod(
                    this, [this] { --m_tasks; }, Qt::QueuedConnection);
                return;
            }
            const ScanTags::WriteResult written =
                writeTags(file, values, journal.get(), measureOnly);
            if (written.written) {
                end.outcome = GainFileEnd::Outcome::Gained;
                end.loudness = GainFileEnd::Loudness{
                    m.lufs,        m.peak,
                    track.gain,    haveAlbum ? std::optional<double>(albumGain.gain) : std::nullopt,
                    track.lowered, haveAlbum && albumGain.lowered};
            } else {
                end.entry = LogEntry(LogEntry::ScanCannotWrite, file, QString(), written.why);
            }
            QMetaObject::invokeMethod(
                this,
                [this, end] {
                    --m_tasks;
                    --m_waiting;
                    if (!m_stopped)
                        report(end);
                },
                Qt::QueuedConnection);
        });
    }
    album.writing = true;
}

void ScanPass::report(const GainFileEnd& end) {
    if (m_stopped)
        return;
    --m_open;
    Q_EMIT fileEnded(end);
    checkFinished();
}

void ScanPass::checkFinished() {
    if (m_stopped || m_finished || m_open > 0 || m_tasks > 0)
        return;
    m_finished = true;
    Q_EMIT finished();
}
