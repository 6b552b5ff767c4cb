#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

/// The run state behind the main window: copies of the user's settings, which tools were
/// found, the current run's file list and counters, and the long-term statistics.
/// The window reads and writes the fields directly.
class Core {
public:
    Core();

    /// Starts a fresh run: counters to zero, the list emptied, drops allowed again.
    void resetVariables();
    /// Time since runStartTime as "hh:mm:ss"; hours are not capped.
    QString TimeUpdateString();
    /// Name of fileList[index] without folder and last extension; empty outside the list.
    QString FilenameWithoutPath(int const& index);

    bool trackGainMode = false;
    bool showBrowser = false;
    bool cancelRequested = false;
    bool mp3GainFound = false;
    bool aacGainFound = false;
    bool vorbisGainFound = false;
    bool metaflacFound = false;
    bool logSkippedFiles = false;
    bool autorenameFiles = false;
    bool autorenameFolders = false;
    bool downloadCovers = false;
    bool dropsAllowed = false;
    bool replayGainEnabled = false;
    bool autoExit = false;
    int currentIndex = 0;
    int errorCount = 0;
    int skippedCount = 0;
    int targetVolume = 0;
    int totalFilesProcessed = 0;
    int totalFilesGained = 0;
    int searchEngine = 0;
    /// Whether the other cover services are asked when the chosen one finds nothing.
    bool coverFallback = true;
    /// How many gain tools run at once (1..16).
    int parallelJobs = 1;
    /// Album mode: each folder (with its disc subfolders) is one album per kind.
    bool albumPerFolder = true;
    /// Files of the run whose tool run has ended, and of those the ones gained.
    int finishedCount = 0;
    int gainedCount = 0;
    /// Whether every planned rename is shown, to be ticked off, before any is done.
    bool previewRenames = false;
    QString mp3GainPath;
    QString vorbisGainPath;
    QString metaflacPath;
    QString aacGainPath;
    QString folderTemplate;
    QString fileTemplate;
    QString currentFile;
    QDateTime runStartTime;
    QDate installDate;
    QStringList fileList;
    /// Entries the intake found but cannot name (not valid UTF-8), as shown in the log; each
    /// counts as failed.
    QStringList unnamedEntries;
};

/// The pure rules behind Core's helpers, kept apart so they can be tested with any clock.
namespace CoreRules {
/// Formats a signed number of seconds as "%1:%2:%3", each field at least two wide.
QString elapsedText(qint64 seconds);
/// The last path component of path without its last extension.
QString bareName(const QString& path);
} // namespace CoreRules
