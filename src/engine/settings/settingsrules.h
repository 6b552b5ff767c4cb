#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

/// The rules behind loading the settings that need no window: where the tools are expected,
/// whether a configured tool counts as there, and what a stored value that cannot be right is
/// read as. The value functions take the QVariant as QSettings returned it (an invalid
/// QVariant when the key is missing; text when the INI file was edited by hand).
namespace SettingsRules {

/// Positions of the four external tools in a tool path list.
enum Tool { MP3Gain = 0, AACGain, VorbisGain, Metaflac, ToolCount };

/// The paths a tool is expected at when none is configured, in the order of Tool.
QStringList standardToolPaths();

/// A tool counts as there when its path names an existing file; whether it is executable
/// does not matter here (a failed start shows up when the tool is run).
bool toolPresent(const QString& path);

/// The configured path when it names an existing file, else the fallback, whether that
/// exists or not.
QString checkedToolPath(const QString& configured, const QString& fallback);

/// One tool after the load-time check: the path kept and whether the tool is there.
struct ToolCheck {
    QString path;
    bool found = false;
};

/// Checks the configured paths (in the order of Tool) against the fallbacks: missing paths
/// are replaced first, then every tool's presence is taken from the path as it now stands.
QList<ToolCheck> checkTools(const QStringList& configured, const QStringList& fallbacks);

/// True when at least one of the four gain tools was found.
bool anyGainToolFound(const QList<ToolCheck>& tools);

/// Keys of the values below.
inline constexpr char volumeKey[] = "Volume";
inline constexpr char filesGainedKey[] = "filesGained";
inline constexpr char filesProcessedKey[] = "filesProcessed";
inline constexpr char installDateKey[] = "installDate";
inline constexpr char parallelJobsKey[] = "parallelJobs";
inline constexpr char albumPerFolderKey[] = "albumPerFolder";

/// The target volume in dB: a whole number in 80..99, else 89.
int targetVolume(const QVariant& stored);

/// A statistics count (files gained, files processed): a whole number from 0 up to the
/// largest int, else 0.
int statisticsCount(const QVariant& stored);

/// The install date: a valid date not after today, else today.
QDate installDate(const QVariant& stored, const QDate& today);

/// How many gain tools run at once: the stored whole number, or idealThreads when there is
/// none (or it is no number), clamped to 1..16.
int parallelJobs(const QVariant& stored, int idealThreads);
/// parallelJobs() with QThread::idealThreadCount().
int parallelJobs(const QVariant& stored);

/// Whether each folder is one album: true unless stored says otherwise.
bool albumPerFolder(const QVariant& stored);

/// The clipping prevention's highest peak in dB: a number from -30 to 0 (text as "-1.5" or
/// "-1,5"), rounded to hundredths; nothing (the scanner's standard limit) for anything else.
std::optional<double> maxPeak(const QVariant& stored);

} // namespace SettingsRules
