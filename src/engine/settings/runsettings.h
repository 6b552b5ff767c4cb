#pragma once

#include "base/mediakind.h"

#include <QDate>
#include <QString>
#include <QStringList>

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
