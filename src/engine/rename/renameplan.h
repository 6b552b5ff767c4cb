#pragma once

#include <QList>
#include <QString>

/// One rename a run intends to do: a file, or an album folder, from its name to the new one.
struct PlannedRename {
    enum Kind { File, Folder };
    Kind kind = File;
    QString oldPath;
    QString newPath;
    /// Still wanted: the person may untick a rename before anything is renamed.
    bool chosen = true;

    /// Why the rename cannot be done as planned (markConflicts in rename/planconflicts.h).
    enum class Conflict {
        None,
        /// Something else stands at newPath already, or will when this rename is due.
        NameTaken,
        /// Another entry of the plan is to get the same new path.
        SameNewName,
    };
    Conflict conflict = Conflict::None;
    /// The other path involved: what holds the name (NameTaken), or the old path of the
    /// other entry planned onto the same name (SameNewName); empty without a conflict.
    QString conflictPath{};

    /// For the order a person reads the plan in: the file's disc and track numbers (0 when
    /// the tags hold none, and for folders).
    int disc = 0;
    int track = 0;
};

/// Shows a person every rename a run intends, before any is done: the window's preview dialog
/// implements it. Without one (or with the preview switched off) the run renames as planned.
class RenameReview {
public:
    virtual ~RenameReview() = default;
    /// Shows the plan; the person may untick entries (chosen). Returns false for Cancel:
    /// nothing is renamed then and the run ends as Stop ends it.
    virtual bool reviewRenames(QList<PlannedRename>& plan) = 0;
};
