#pragma once

#include "rename/renameplan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// The checks a rename plan gets before anything is renamed: which renames cannot be done and
/// why, in which order the others must run, and which folder is named from which files.
namespace PlanConflicts {

/// Whether something other than the entry at self stands at path.
using NameHolder = std::function<bool(const QString& path, const QString& self)>;

/// The file system's answer for NameHolder, without following a link (a link, even a dangling
/// one, holds its name). The entry itself seen under its name in other letter case (a case
/// insensitive file system, "a.mp3" renamed "A.mp3") holds nothing; a hard link to it under
/// another name, or its case twin on a case sensitive one, does. A path that cannot be looked
/// at for another reason than its absence counts as held.
bool holdsOnDisk(const QString& path, const QString& self);

/// Marks each entry's conflict (clearing the old marks) and returns how many are marked. An
/// entry is marked when doing it with the chosen entries of the plan would fail:
/// - SameNewName: another chosen entry is planned onto the same new path;
/// - NameTaken: holds says something stands at the new path, unless it is the old path of a
///   chosen entry without a conflict that moves away first (files are renamed before folders,
///   see orderForRenaming); or that entry is unchosen or has a conflict itself, so it stays;
///   or the entries take each other's names in a ring, which no order can do.
/// Entries whose new path is their old path are left alone. Call it on the plan as made (all
/// chosen) for the conflicts of the whole plan, and again after ticks change.
int markConflicts(QList<PlannedRename>& plan, const NameHolder& holds = holdsOnDisk);

/// Puts the plan in the order its renames are to be done: files first, then folders, deeper
/// ones first (a folder keeps its old path until its subfolders have their names); within
/// that, a rename that frees a name before the one that takes it. The order stays otherwise.
void orderForRenaming(QList<PlannedRename>& plan);

/// The reason of the entry's conflict as the preview and the dry run show it, translated
/// (context renameFiles); empty without a conflict.
QString conflictText(const PlannedRename& rename);

/// The folder to be named for a set of files that make one album, and those files.
struct AlbumFolder {
    /// The files' folder; for a folder named like a disc ("CD 1", see GainRules::isDiscFolder)
    /// the folder above it, so "The Wall/CD 1" and "The Wall/CD 2" make one album "The Wall"
    /// and the disc folders keep their names.
    QString folder;
    /// In the order given, the disc folders' files with the others.
    QStringList files;
};

/// The album folders of a run's files (absolute paths), in the order their first files come.
/// The folder name and the cover search of each come from what its files share
/// (NameTemplate::sharedTags), and its cover is saved in it.
QList<AlbumFolder> albumFolders(const QStringList& files);

} // namespace PlanConflicts
