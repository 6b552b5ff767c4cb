#pragma once

#include "rename/renameplan.h"

class QWidget;

/// The dialog that lists every planned rename, old name beside new name, each with a check
/// box, and "Rename" and "Cancel".
class RenamePreview : public RenameReview {
public:
    /// The dialog opens over parent (none: a window of its own).
    explicit RenamePreview(QWidget* parent = nullptr);
    bool reviewRenames(QList<PlannedRename>& plan) override;

private:
    QWidget* parentWidget = nullptr;
};
