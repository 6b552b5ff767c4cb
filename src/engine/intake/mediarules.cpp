#include "intake/mediarules.h"

#include "base/mediakind.h"

namespace MediaRules {

bool isMediaFile(const QString& path, const ToolsFound& found) {
    const MediaKind::Kind kind = MediaKind::of(path);
    if (found.scanner)
        return kind != MediaKind::Kind::None;
    switch (kind) {
    case MediaKind::Kind::Mp3:
        return found.mp3gain;
    case MediaKind::Kind::Ogg:
        return found.vorbisgain;
    case MediaKind::Kind::Flac:
        return found.metaflac;
    case MediaKind::Kind::Mp4:
        return found.aacgain;
    default:
        return false;
    }
}

void rebuildIndex(const QStringList& list, QSet<QString>& index) {
    index = QSet<QString>(list.cbegin(), list.cend());
}

void syncIndex(const QStringList& list, QSet<QString>& index) {
    // Only the intake adds to the list, through appendNew; everything else empties or
    // narrows it, so a size that differs is what a stale index looks like.
    if (index.size() != list.size())
        rebuildIndex(list, index);
}

bool appendNew(QStringList& list, QSet<QString>& index, const QString& path) {
    syncIndex(list, index);
    if (index.contains(path))
        return false;
    index.insert(path);
    list.append(path);
    return true;
}

} // namespace MediaRules
