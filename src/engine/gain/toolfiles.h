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

/// The path the tool of path is given: the file a symbolic link points to (mp3gain and
/// vorbisgain write a copy and rename it over the name they get, which would put a plain copy
/// in the link's place and leave the file it points to as it was), path itself otherwise.
/// Empty for a link that leads nowhere.
QString toolPath(const QString& path);

/// The name of the temporary copy the tool of path writes beside it (mp3gain's and aacgain's
/// "X.TMP"); empty for the tools that write none. Two files with the same one must never be
/// gained at the same time: "a.mp3" and "a.MP3" (or "a.m4a") would share one copy.
QString temporaryCopyOf(const QString& path);

/// After the tools working on files were killed: a temporary copy mp3gain or aacgain left
/// beside a file that is still there is removed; one left where the file is gone (the tool was
/// killed between removing it and renaming the copy over it) becomes the file again.
/// refusal() made sure no copy was there before they started.
void removeLeftoverCopies(const QStringList& files);

} // namespace ToolFiles
