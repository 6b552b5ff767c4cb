#pragma once

#include "settings/runsettings.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

/// What the command line asks for, on top of the settings file.
struct CliOptions {
    Q_DECLARE_TR_FUNCTIONS(CliOptions)

public:
    enum class Action { Run, Help, Version, UsageError };

    Action action = Action::Run;
    /// For UsageError: what was wrong. For Help and Version: the text to print.
    QString message;

    std::optional<bool> trackMode;
    std::optional<int> volume;
    bool noGain = false;
    std::optional<RunSettings::GainMethod> method;
    /// The scanner's choices (--clipping, --max-peak, --opus-gain, --id3v2).
    std::optional<RunSettings::Clipping> clipping;
    std::optional<double> maxPeak;
    std::optional<RunSettings::OpusGain> opusGain;
    std::optional<RunSettings::Id3Version> id3Version;
    /// Where the loudness report goes; empty: no report.
    QString reportPath;
    bool renameFiles = false;
    bool renameFolders = false;
    bool covers = false;
    /// Switch off what the settings switch on.
    bool noRenameFiles = false;
    bool noRenameFolders = false;
    bool noCovers = false;
    /// Put each album's cover into its files too (implies --covers).
    bool embedCovers = false;
    /// Fetch a cover even for an album that has a picture of its own.
    bool refetchCovers = false;
    bool albumsByTags = false;
    std::optional<bool> albumPerFolder;
    std::optional<QString> fileTemplate;
    std::optional<QString> folderTemplate;
    std::optional<int> service;
    std::optional<int> jobs;
    std::optional<bool> truePeak;
    std::optional<bool> coverFallback;
    std::optional<RunSettings::CoverSize> coverSize;
    std::optional<bool> portableNames;
    /// Show the planned renames on the terminal and ask before any is done.
    bool preview = false;
    /// The named folders are renamed too (by default they keep their names).
    bool renameGivenFolders = false;
    /// The gain tools, by their program paths.
    std::optional<QString> mp3gain;
    std::optional<QString> aacgain;
    std::optional<QString> vorbisgain;
    std::optional<QString> metaflac;
    /// The summary as one JSON object on stdout.
    bool json = false;
    bool logSkipped = false;
    bool quiet = false;
    /// Undo the last renaming run instead of a run; with list, list the kept runs.
    bool undo = false;
    bool list = false;
    /// Print the planned renames and what the gain would write, and change nothing.
    bool dryRun = false;
    QStringList paths;

    /// Parses the program's arguments (the first being the program's name).
    static CliOptions parse(const QStringList& arguments);

    /// Lays the options over the settings read from the file. Returns false (with why) when
    /// the run would have nothing to do, or a template holds an unknown placeholder.
    bool applyTo(RunSettings& settings, QString* why) const;

    /// The cover service a --service value names: its number, or its name as the
    /// preferences show it (letter case, spaces and what follows a "/" ignored:
    /// "deezer", "itunes", "musicbrainz"); -1 for none.
    static int serviceOf(const QString& value);
};
