#include "run/sonvelrun.h"
#include "ui/sonvel.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>

void Sonvel::dragEnterEvent(QDragEnterEvent* event) {
    // While the renamer works, files must not change under it.
    if (!dropsAllowed) {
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
    QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty())
        processRawFileList(urls);
}

void Sonvel::processRawFileList(QList<QUrl>& urls) {
    run->processRawFileList(urls);
}

void Sonvel::findFiles(const QString& folder) {
    run->findFiles(folder);
}

void Sonvel::openDirectoryDialog() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Please choose a directory"), QDir::homePath() + QStringLiteral("/Desktop"),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    run->rebuildIndex();
    run->findFiles(folder);
    run->processFoundFiles();
}

void Sonvel::processFoundFiles() {
    run->processFoundFiles();
}
