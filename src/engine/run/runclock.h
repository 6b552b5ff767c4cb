#pragma once

#include <QString>

/// The small texts of a run's panel, kept apart so they can be tested with any clock.
namespace RunClock {
/// Formats a signed number of seconds as "%1:%2:%3", each field at least two wide.
QString elapsedText(qint64 seconds);
/// The last path component of path without its last extension.
QString bareName(const QString& path);
} // namespace RunClock
