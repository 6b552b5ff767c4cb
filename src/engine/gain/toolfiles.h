#pragma once

#include "base/logentry.h"

#include <QString>
#include <QStringList>

#include <optional>

/// What the tools' passes look at on disk around a tool run: whether a file may go to its
/// tool, and what a killed tool left beside its file.
namespace ToolFiles {

/// Why path must not go to its tool, if it must not: a zero-byte file is no media file
/// (mp3gain says nothing of it and ends with 0), and mp3gain (and aacgain, built on it) would
/// overwrite a file where it writes its temporary copy.
std::optional<LogEntry> refusal(const QString& path);

/// After the tools working on files were killed: removes the temporary copies mp3gain or
/// aacgain left beside them (refusal() made sure none was there before they started).
void removeLeftoverCopies(const QStringList& files);

} // namespace ToolFiles
