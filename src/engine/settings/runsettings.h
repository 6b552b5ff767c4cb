#pragma once

#include "base/mediakind.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

/// Where the cover services are. The page services' entries are "host" or "host:port", put into
/// their addresses and page patterns as they stand; the JSON services' are base URLs with their
/// scheme and without a trailing path ("https://musicbrainz.org", "http://127.0.0.1:4711").
/// The settings file's [CoverHosts] keys give them and are never written: tests point them at
/// 127.0.0.1, one port per service.
struct CoverHosts {
    QString store = QStringLiteral("www.amazon.com");
    QString storeImages = QStringLiteral("ecx.images-amazon.com");
    QString imageSearch = QStringLiteral("images.google.com");
    QString musicBrainz = QStringLiteral("https://musicbrainz.org");
    QString coverArtArchive = QStringLiteral("https://coverartarchive.org");
    QString iTunes = QStringLiteral("https://itunes.apple.com");
    QString deezer = QStringLiteral("https://api.deezer.com");
};

/// What a run is asked to do, as the settings file and the preferences hold it. A run gets a
/// copy when it starts; the command line's options change its copy only.
struct RunSettings {
    // Gain.
    /// ReplayGain is applied at all ("isReplayGain").
    bool replayGainEnabled = true;
    /// Track gain (each file on its own) rather than album gain.
    bool trackGainMode = true;
    /// The target volume, 80 to 99 dB; 89 is the standard (-18 LUFS for the scanner).
    int targetVolume = 89;
    /// How the loudness is set: the gain tools, or the program's own scanner.
    enum class GainMethod { Tools = 0, Scanner = 1 };
    GainMethod gainMethod = GainMethod::Tools;
    /// The scanner measures the true peak, not only the sample peak.
    bool truePeak = false;
    /// How many tools or scans run at once (1..16).
    int parallelJobs = 1;
    /// Album mode: each folder (with its disc subfolders) is one album per kind.
    bool albumPerFolder = true;
    /// Album mode: a folder holding several albums is split by the album its files' tags
    /// name (album artist and album, the discs of a set joined).
    bool albumsByTags = false;
    /// When the scanner lowers a gain so that the peak stays below its limit: never, only
    /// where the gain is positive, or always (a negative gain may go lower still).
    enum class Clipping { Off = 0, PositiveGains = 1, Always = 2 };
    Clipping clipping = Clipping::PositiveGains;
    /// The highest peak the clipping prevention lets through, in dB of full scale (dBTP with
    /// true peaks); empty: 0 dBFS for sample peaks, -1 dBTP for true peaks.
    std::optional<double> maxPeak;
    /// Where the scanner puts an Opus file's gain: the R128_* comments; those and the
    /// REPLAYGAIN_* comments; or the header's output gain (which every decoder applies) with
    /// the R128_* comments made relative to it.
    enum class OpusGain { R128 = 0, R128AndReplayGain = 1, HeaderGain = 2 };
    OpusGain opusGain = OpusGain::R128;
    /// The ID3v2 version the scanner writes: the file's own (2.4 for a file without a tag),
    /// 2.3 or 2.4.
    enum class Id3Version { Keep = 0, V23 = 3, V24 = 4 };
    Id3Version id3Version = Id3Version::Keep;

    /// The configured gain tool programs, and which of them exist.
    struct Tools {
        QString mp3gain;
        QString aacgain;
        QString vorbisgain;
        QString metaflac;
        bool mp3gainFound = false;
        bool aacgainFound = false;
        bool vorbisgainFound = false;
        bool metaflacFound = false;
    };
    Tools tools;

    // Renaming.
    bool renameFiles = false;
    bool renameFolders = false;
    QString fileTemplate;
    QString folderTemplate;
    /// Every planned rename is shown, to be ticked off, before any is done.
    bool previewRenames = false;
    /// Names are kept to what FAT, exFAT and NTFS accept.
    bool portableNames = true;

    // Covers.
    bool downloadCovers = false;
    /// The cover service by its number in the preferences.
    int searchEngine = 2;
    /// The other services are asked when the chosen one finds nothing.
    bool coverFallback = true;
    /// The album's picture goes into each of its files as the front cover too.
    bool embedCovers = false;
    /// The cover size asked of the services.
    enum class CoverSize { Standard = 0, Large = 1, Largest = 2 };
    CoverSize coverSize = CoverSize::Standard;
    /// A cover is fetched even for an album that has a picture of its own (a folder.jpg, or a
    /// front cover in every file); a cover.jpg is never replaced.
    bool refetchCovers = false;
    /// Where the services are asked.
    CoverHosts coverHosts;

    // The program around the run.
    /// Files that carried their gain already are logged too.
    bool logSkippedFiles = false;
    /// A directory dialog opens at start.
    bool showBrowser = false;
    /// The program ends when a run ends.
    bool autoExit = false;

    // One run only, never kept in the settings file (the command line sets them).
    /// The gain pass measures every file and writes nothing: each file is reported as it would
    /// be gained or skipped (the scanner's pass).
    bool measureOnly = false;
    /// Folders that keep their names whatever the folder template says, with the folders above
    /// them: the paths a run was given, so that the next run finds them again.
    QStringList keptFolders;
};

/// The long-term figures the settings file keeps beside the settings.
struct Statistics {
    int filesProcessed = 0;
    int filesGained = 0;
    QDate installDate;
};
