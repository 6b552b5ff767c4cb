#include "ui/renamepreview.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString lastName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

RenamePreview::RenamePreview(QWidget* parent)
    : parentWidget(parent) {}

bool RenamePreview::reviewRenames(QList<PlannedRename>& plan) {
    QDialog dialog(parentWidget);
    dialog.setObjectName(QStringLiteral("renamePreview"));
    dialog.setWindowTitle(QCoreApplication::translate("RenamePreview", "Sonvel - New names"));
    dialog.resize(760, 480);

    auto* intro =
        new QLabel(QCoreApplication::translate(
                       "RenamePreview", "These files and folders will be renamed. Untick what "
                                        "should keep its name."),
                   &dialog);
    intro->setWordWrap(true);

    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("renameList"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels({QCoreApplication::translate("RenamePreview", "Now"),
                           QCoreApplication::translate("RenamePreview", "New name"),
                           QCoreApplication::translate("RenamePreview", "In folder")});
    for (const PlannedRename& rename : plan) {
        auto* item = new QTreeWidgetItem(list);
        // Names come from tags and file systems: shown as they are, never as markup.
        item->setText(0, lastName(rename.oldPath));
        item->setText(1, lastName(rename.newPath));
        item->setText(2, QDir::toNativeSeparators(QFileInfo(rename.oldPath).path()));
        item->setToolTip(0, rename.oldPath);
        item->setToolTip(1, rename.newPath);
        item->setCheckState(0, rename.chosen ? Qt::Checked : Qt::Unchecked);
        item->setIcon(0, dialog.style()->standardIcon(rename.kind == PlannedRename::Folder
                                                          ? QStyle::SP_DirIcon
                                                          : QStyle::SP_FileIcon));
    }
    list->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    list->setColumnWidth(0, 260);
    list->setColumnWidth(1, 260);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* rename = buttons->addButton(QCoreApplication::translate("RenamePreview", "Rename"),
                                             QDialogButtonBox::AcceptRole);
    rename->setObjectName(QStringLiteral("renameButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    rename->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(intro);
    layout->addWidget(list);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < plan.size() && i < list->topLevelItemCount(); ++i)
        plan[i].chosen = list->topLevelItem(i)->checkState(0) == Qt::Checked;
    return true;
}
