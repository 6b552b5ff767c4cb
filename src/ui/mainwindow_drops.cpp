#include "run/sonvelrun.h"
#include "ui/mainwindow.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>

namespace {

// The answer to a drop's source: a copy where it offers one, else a link, never a move. A
// source told that its files moved may delete them, and the run only reads where they are.
Qt::DropAction answerFor(Qt::DropActions offered) {
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Accepts a drag of files as a copy or a link; false when it is refused.
bool answerDrag(QDropEvent* event, bool takesDrops) {
    const Qt::DropAction answer = answerFor(event->possibleActions());
    if (!takesDrops || answer == Qt::IgnoreAction ||
        !event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return false;
    }
    event->setDropAction(answer);
    event->accept();
    return true;
}

} // namespace

void Sonvel::dragEnterEvent(QDragEnterEvent* event) {
    // While the renamer works, files must not change under it.
    answerDrag(event, run->acceptsDrops());
}

void Sonvel::dragMoveEvent(QDragMoveEvent* event) {
    answerDrag(event, run->acceptsDrops());
}

void Sonvel::dropEvent(QDropEvent* event) {
    if (!answerDrag(event, run->acceptsDrops()))
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty())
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
