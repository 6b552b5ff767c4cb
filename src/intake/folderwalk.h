#pragma once

#include "intake/mediarules.h"

#include <QObject>
#include <QSet>
#include <QStringList>

class WalkControl;

/// Walks a folder and its subfolders and appends the media files found to a run's list.
/// Hidden entries are neither listed nor entered, and links to folders are not followed.
class FolderWalk : public QObject {
    Q_OBJECT
public:
    FolderWalk(QStringList& list, QSet<QString>& index, const MediaRules::ToolsFound& found,
               QObject* parent = nullptr);

    /// Walks folder; control is asked every few entries whether to go on. Returns false when
    /// it said no.
    bool walk(const QString& folder, WalkControl& control);

Q_SIGNALS:
    /// The list grew (or the walk started): its length now.
    void listed(int count);

private:
    QStringList& list;
    QSet<QString>& index;
    MediaRules::ToolsFound found;
};
