#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

/// The intake's rules that need no window: which names are media files, and the list of the
/// run's files kept free of duplicates with a hash index beside it.
namespace MediaRules {

/// Which gain tools were found.
struct ToolsFound {
    bool mp3gain = false;
    bool vorbisgain = false;
    bool metaflac = false;
    bool aacgain = false;
};

/// True when path names a file one of the found tools treats: by its name only, letter case
/// ignored (.mp3, .ogg, .flac, then .mp4/.m4a).
bool isMediaFile(const QString& path, const ToolsFound& found);

/// Makes index hold exactly the entries of list.
void rebuildIndex(const QStringList& list, QSet<QString>& index);

/// Rebuilds index when it no longer matches list (the list is emptied and narrowed elsewhere,
/// without the index).
void syncIndex(const QStringList& list, QSet<QString>& index);

/// Appends path to list unless it is there already (exact, case-sensitive comparison).
/// Returns true when it was appended. Constant time on average.
bool appendNew(QStringList& list, QSet<QString>& index, const QString& path);

} // namespace MediaRules
