#include "intake/mediarules.h"

#include <QRegularExpression>

namespace MediaRules {

bool isMediaFile(const QString& path, const ToolsFound& found) {
    static const QRegularExpression mp4(QStringLiteral("\\.(mp4|m4a)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        return found.mp3gain;
    if (path.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive))
        return found.vorbisgain;
    if (path.endsWith(QLatin1String(".flac"), Qt::CaseInsensitive))
        return found.metaflac;
    if (mp4.match(path).hasMatch())
        return found.aacgain;
    return false;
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
