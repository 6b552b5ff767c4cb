#pragma once

#include "gain/gainpass.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// The table of a scan's results, one line per file, for the command line's --report and the
/// window's "Save report...".
namespace ScanReport {

/// Tab-separated, UTF-8, a header line first: path, loudness (LUFS), peak, track gain (dB),
/// album gain (dB), whether the track gain and the album gain were lowered against clipping
/// (yes/no, each in its own column; the album's empty in track mode), result
/// (gained/skipped/failed; "would gain" in place of gained when measureOnly: a dry run). A file a
/// gain tool gained has the gain the tool said in the track or album gain column; a file without
/// either leaves the figures empty. Tabs, line breaks and backslashes in a path are written as \t,
/// \n, \r and \\, so that every file stays on one line; other control characters as \xNN.
QByteArray table(const QList<GainFileEnd>& ends, bool measureOnly = false);

/// Writes table(ends) to path, through a copy renamed over it; false with why when not.
bool save(const QString& path, const QList<GainFileEnd>& ends, QString* why,
          bool measureOnly = false);

} // namespace ScanReport
