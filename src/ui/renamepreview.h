#pragma once

#include "rename/renameplan.h"

#include <QList>
#include <QObject>

#include <memory>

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
///
/// The dialog is the answer to the run's request (SonvelRun::renameReviewRequested): it opens
/// and returns at once, and the person's answer comes with answered().
class RenamePreview : public QObject {
    Q_OBJECT
public:
    /// The dialog opens over parent (none: a window of its own).
    explicit RenamePreview(QWidget* parent = nullptr);
    ~RenamePreview() override;

    /// Opens the dialog on plan; a plan still open is closed without an answer.
    void show(const QList<PlannedRename>& plan);
    /// Closes the dialog without an answer (the run it was for has ended).
    void close();
    bool isOpen() const { return open != nullptr; }

Q_SIGNALS:
    /// Rename (accepted): the plan with the ticks written into chosen, in the plan's order.
    /// Cancel: the plan as it was given.
    void answered(const QList<PlannedRename>& plan, bool accepted);

private:
    struct Open;
    void finish(bool accepted);

    QWidget* parentWidget = nullptr;
    std::unique_ptr<Open> open;
};
