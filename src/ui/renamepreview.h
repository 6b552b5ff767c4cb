#pragma once

#include "rename/renameplan.h"

class QWidget;

/// The dialog that lists every planned rename, old name beside new name, each with a check
/// box, and "Rename" and "Cancel".
///
/// The rows come in the order a person reads an album: by folder, a folder's files by disc,
/// track and name, and the folder's own rename after its files (and after those of its disc
/// folders). The plan itself keeps its order. A rename that cannot be done as planned is shown
/// in red with the reason and the other path involved. One whose clash is with a ticked entry
/// (or with something on disk) cannot be ticked; of two entries that would get the same name,
/// either may be ticked, and the other then cannot be. The clashes are looked at again after
/// every tick, so an untick that frees a name lets its rival be ticked, and a rename that loses
/// the name it needed is unticked.
class RenamePreview : public RenameReview {
public:
    /// The dialog opens over parent (none: a window of its own).
    explicit RenamePreview(QWidget* parent = nullptr);
    /// Writes the ticks into chosen, in the plan's order, when the person clicks Rename;
    /// leaves the plan as it is for Cancel.
    bool reviewRenames(QList<PlannedRename>& plan) override;

private:
    QWidget* parentWidget = nullptr;
};
