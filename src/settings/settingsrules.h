#pragma once

#include <QString>
#include <QStringList>

/// The rules behind loading the settings that need no window: where the tools are expected
/// and whether a configured tool counts as there.
namespace SettingsRules {

/// Positions of the five external tools in a tool path list.
enum Tool { MP3Gain = 0, AACGain, VorbisGain, Metaflac, Id3v2, ToolCount };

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

/// True when at least one of the four gain tools (not the tag tool) was found.
bool anyGainToolFound(const QList<ToolCheck>& tools);

} // namespace SettingsRules
