#pragma once

#include "intake/fileidentity.h"
#include "intake/mediarules.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QStringList>

/// What a folder walk asks of the job around it every few entries: whether it goes on.
class WalkControl {
public:
    virtual ~WalkControl() = default;
    virtual bool keepGoing() = 0;
};

/// Walks a folder and its subfolders and appends the media files found to a run's list.
/// Only regular files (and links to them) are listed; hidden entries are neither listed nor
/// entered, and links to folders are not followed. Each file listed gets its identity. Names that
/// are not valid UTF-8 are not listed but collected in unnamedEntries().
class FolderWalk : public QObject {
    Q_OBJECT
public:
    FolderWalk(QStringList& list, QSet<QString>& index, const MediaRules::ToolsFound& found,
               QObject* parent = nullptr);

    /// Walks folder; control is asked every few entries whether to go on. Returns false when
    /// it said no.
    bool walk(const QString& folder, WalkControl& control);

    /// The media files and folders found whose names are not valid UTF-8, each as
    /// shownName() of its path.
    const QStringList& unnamedEntries() const { return unnamed; }
    /// The media files and folders found whose paths are longer than the system allows, each
    /// as shownName() of its path.
    const QStringList& tooLong() const { return tooLongEntries; }
    /// The identity of each file the walk listed, fixed from the stat it makes of the file
    /// (for a link, of the file it leads to) as it lists it.
    const FileIdentities& identities() const { return listedIdentities; }

    /// bytes as text for a person: valid UTF-8 as it is, every other byte as "\xNN".
    static QString shownName(const QByteArray& bytes);

Q_SIGNALS:
    /// The list grew (or the walk started): its length now.
    void listed(int count);

private:
    bool walkFolder(const QByteArray& folder, WalkControl& control);
    void show();

    QStringList& list;
    QSet<QString>& index;
    MediaRules::ToolsFound found;
    QStringList unnamed;
    QStringList tooLongEntries;
    FileIdentities listedIdentities;
    qsizetype shown = -1;
    int entries = 0;
};
