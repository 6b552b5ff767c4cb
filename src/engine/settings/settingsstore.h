#pragma once

#include <QSettings>
#include <QStringList>

class Core;

/// The program's settings file (QSettings "Tavlin"/"Sonvel") and the run state it fills:
/// one table of key, field and default drives both loading and saving.
namespace SettingsStore {

/// Where each tool is looked for when its configured path is missing, in the order mp3gain,
/// aacgain, vorbisgain, metaflac. Tests point these at other files.
QStringList& defaultToolPaths();

/// Reads every key into core, then replaces missing tool paths and sets the tools' presence
/// flags. Returns whether any gain tool was found.
bool load(Core& core, QSettings& settings);
/// Writes every key from core and makes sure it reached the file; returns the store's status
/// (QSettings::AccessError when the file cannot be written).
QSettings::Status save(const Core& core, QSettings& settings);

/// The keys of the table, in their order.
QStringList keys();

} // namespace SettingsStore
