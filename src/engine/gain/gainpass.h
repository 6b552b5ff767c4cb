#pragma once

#include "base/logentry.h"
#include "base/mediakind.h"
#include "intake/fileidentity.h"
#include "settings/runsettings.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class WriteLog;
class ToolPool;

/// How one file of a gain pass ended, as the pass reports it.
struct GainFileEnd {
    enum class Outcome { Gained, Skipped, Failed };

    QString path;
    Outcome outcome = Outcome::Failed;
    /// Why a file failed (Failed), or what is worth saying of it; kind and fields as the log
    /// shows them. Empty for a file gained or skipped without a word.
    std::optional<LogEntry> entry;

    /// What a scan measured, for the report; empty for the gain tools.
    struct Loudness {
        double lufs = 0;
        double peak = 0;
        double trackGain = 0;
        /// Only in album mode.
        std::optional<double> albumGain;
        /// The track gain was lowered so that the peak stays below the clipping limit.
        bool lowered = false;
        /// The album gain was (album mode only).
        bool albumLowered = false;
    };
    std::optional<Loudness> loudness;

    /// What a gain tool said it changed, for the report: mp3gain's and aacgain's steps of
    /// 1.5 dB, vorbisgain's gain; empty for the scanner and for metaflac, which says nothing.
    struct ToolGain {
        double db = 0;
        /// The album's gain (an album run), not the track's.
        bool album = false;
    };
    std::optional<ToolGain> toolGain = std::nullopt;
};

/// Where a gain pass stands, for the run's figures.
struct GainProgress {
    /// The file shown as the one worked on (the newest under way); empty when none is.
    QString file;
    MediaKind::Kind kind = MediaKind::Kind::None;
    /// Files of the jobs under way that are already past their analysis: the bar moves on by
    /// them before their results are counted.
    int analysed = 0;
    /// No tool says how far it is (metaflac): the bar turns without an end.
    bool busy = false;
};

/// What every gain pass is given when it starts.
struct GainPassSetup {
    GainPassSetup(const RunSettings& settings = RunSettings(), ToolPool* pool = nullptr,
                  std::shared_ptr<WriteLog> journal = nullptr,
                  FileIdentities identities = FileIdentities())
        : settings(settings)
        , pool(pool)
        , journal(std::move(journal))
        , identities(std::move(identities)) {}

    RunSettings settings;
    /// The tool processes of the run; the tools' passes start their tools through it.
    ToolPool* pool = nullptr;
    /// The run's journal: a pass that writes into files itself writes down first what it
    /// replaces (the tools' changes are written down by the run). None writes without one.
    std::shared_ptr<WriteLog> journal;
    /// The files' identities as the walk fixed them, by name (more names may be in it). A
    /// file given without one has it fixed when the pass is given it.
    FileIdentities identities;
    /// Albums by tags: the album each file's tags name (NameTemplate::tagAlbumKey), which
    /// splits an album folder; the run fills it before it gives a pass a file. None, or a file
    /// not in it, keeps the folder's album.
    std::shared_ptr<const QHash<QString, QString>> tagAlbums;
};

/// A gain pass: started with its files, it gains them and reports each file's end, its
/// progress and its own end through signals. It never sees the run that runs it; the run
/// counts, shows and logs what it reports.
class GainPass : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GainPass() override = default;

    /// Starts the pass over files (as the intake admitted them, in the run's order).
    virtual void start(const GainPassSetup& setup, const QStringList& files) = 0;
    /// Files dropped while the pass runs join it; identities as in GainPassSetup.
    virtual void add(const QStringList& files,
                     const FileIdentities& identities = FileIdentities()) = 0;
    /// Ends every job under way, and returns when it has ended: a gain tool at work finishes
    /// the file (or the album) it is on first. None of their files is reported, and neither is
    /// the end.
    virtual void stop() = 0;

Q_SIGNALS:
    /// One file is done with: gained, skipped or failed. Every file given is reported once,
    /// unless the pass is stopped first.
    void fileEnded(const GainFileEnd& end);
    /// A line for the log that counts no file (an album tool's exit status, say).
    void logEntry(const LogEntry& entry);
    void progressChanged(const GainProgress& progress);
    /// Every file given has been reported.
    void finished();
};

Q_DECLARE_METATYPE(GainFileEnd)
Q_DECLARE_METATYPE(GainProgress)
