#pragma once

#include "base/mediakind.h"
#include "settings/runsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The rules of the two gain passes that need no window and no process: which tool a file
/// goes to and with which command line, and what a finished tool run means (the album
/// groups and per-file results are in GainRules).
namespace GainTools {

using Kind = MediaKind::Kind;

/// Kind of a file by its name only, letter case ignored, when a gain tool handles that kind
/// (MP3, MP4, Ogg, FLAC); Kind::None for every other file.
Kind kindOf(const QString& path);

/// Configured tool programs.
struct ToolPaths {
    QString mp3gain;
    QString aacgain;
    QString vorbisgain;
    QString metaflac;
};

/// The tool programs a run's settings name.
ToolPaths pathsOf(const RunSettings::Tools& tools);

/// Program path of the tool for kind; empty for Kind::None.
QString programFor(Kind kind, const ToolPaths& paths);

/// Icon resource of kind (":/Icons/mp3.png", ...); empty for Kind::None.
QString iconFor(Kind kind);

/// The mp3gain/aacgain "-d" value: targetVolume - 89 as "%1.0" (89 -> "0.0", 85 -> "-4.0").
QString volumeOffset(int targetVolume);

/// Argument list of the track pass for one file.
QStringList trackArguments(Kind kind, int targetVolume, const QString& path);

/// Leading arguments of the album pass, before the file names.
QStringList albumLeadingArguments(Kind kind);

/// Tool output as text: one byte per character, up to the first zero byte.
QString outputText(const QByteArray& bytes);

/// What one finished tool run of the track pass means for its file.
enum class Outcome {
    NotValid,    // not a media file the tool can read
    CannotRead,  // the file could not be opened for reading
    CannotWrite, // the tags could not be written
    Skipped,     // the file carries its gain already
    ToolFailed,  // no text matched, but the tool ended with a non-zero status or crashed
    Gained,
};

/// How the tool process ended.
struct ToolEnd {
    bool crashed = false;
    int exitCode = 0;
};

/// Classifies one track run from its output text; the exit is looked at only when no text row
/// applies.
Outcome classify(const QString& text, const ToolEnd& end);

/// The path as it appears in outputText(): the tools print the name's bytes.
QString toolSpelling(const QString& path);

/// text with every occurrence of path (as the tool spells it) replaced by a mark that no row
/// matches, so that a file named "Music for reading.mp3" cannot read as a tool's words.
QString withoutPath(const QString& text, const QString& path);

/// classify() on what the tool said besides the name of the file at path.
Outcome classify(const QString& text, const ToolEnd& end, const QString& path);

} // namespace GainTools
