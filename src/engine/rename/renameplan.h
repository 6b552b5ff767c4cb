#pragma once

#include <QList>
#include <QMetaType>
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

Q_DECLARE_METATYPE(PlannedRename)
