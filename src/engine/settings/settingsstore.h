#pragma once

#include "settings/runsettings.h"

#include <QSettings>
#include <QStringList>

/// The program's settings file (QSettings "Tavlin"/"Sonvel") and the values it holds: one
/// table of key, field and default drives both loading and saving.
namespace SettingsStore {

/// Everything the settings file keeps.
struct Stored {
    RunSettings run;
    Statistics statistics;
};

/// Where each tool is looked for when its configured path is missing, in the order mp3gain,
/// aacgain, vorbisgain, metaflac. Tests point these at other files.
QStringList& defaultToolPaths();

/// Reads every key into stored, then replaces missing tool paths and sets the tools' presence
/// flags. Returns whether any gain tool was found.
bool load(Stored& stored, QSettings& settings);
/// Writes every key from stored and makes sure it reached the file; returns the store's
/// status (QSettings::AccessError when the file cannot be written).
QSettings::Status save(const Stored& stored, QSettings& settings);

/// The keys of the table, in their order.
QStringList keys();

} // namespace SettingsStore
