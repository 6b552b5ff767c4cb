#include "run/sonvelrun.h"
#include "ui/sonvel.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>

void Sonvel::dragEnterEvent(QDragEnterEvent* event) {
    // While the renamer works, files must not change under it.
    if (!run->acceptsDrops()) {
        event->ignore();
        return;
    }
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void Sonvel::dropEvent(QDropEvent* event) {
    // The drop is never acknowledged, so the source never moves or deletes anything.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && run->acceptsDrops())
        run->startUrls(urls, gainOnly);
}

void Sonvel::openDirectoryDialog() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Please choose a directory"), QDir::homePath() + QStringLiteral("/Desktop"),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    run->start({folder}, gainOnly);
}
