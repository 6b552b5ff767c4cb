#include "mediarules.h"
#include "sonvel.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace {
// Entries of a folder walk between two rounds of pending events.
constexpr int eventBatch = 64;

MediaRules::ToolsFound toolsFound(const Core& core) {
    MediaRules::ToolsFound found;
    found.mp3gain = core.mp3GainFound;
    found.vorbisgain = core.vorbisGainFound;
    found.metaflac = core.metaflacFound;
    found.aacgain = core.aacGainFound;
    return found;
}
} // namespace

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
    cancelRequested = false;
    MediaRules::rebuildIndex(fileList, listedFiles);
    const MediaRules::ToolsFound found = toolsFound(*this);
    for (const QUrl& url : urls) {
        QCoreApplication::processEvents();
        // Stop pressed just now: a folder walk would clear the request and run to its end.
        if (cancelRequested) {
            setGUI_To(2, QString());
            resetVariables();
            return;
        }
        // A URL that is not a local file gives an empty path, which must not turn into the
        // current folder.
        const QString local = url.toLocalFile();
        if (!local.isEmpty()) {
            const QFileInfo info(local);
            const QString path = info.absoluteFilePath();
            if (info.isDir())
                findFiles(path);
            else if (info.exists() && MediaRules::isMediaFile(path, found))
                MediaRules::appendNew(fileList, listedFiles, path);
        }
        if (cancelRequested) {
            setGUI_To(2, QString());
            resetVariables();
            return;
        }
    }
    processFoundFiles();
}

void Sonvel::findFiles(const QString& folder) {
    if (!elapsedTimer->isActive())
        setGUI_To(0, tr("Scanning directories..."));
    cancelRequested = false;

    const MediaRules::ToolsFound found = toolsFound(*this);
    int shownToDo = -1;
    auto showToDo = [&] {
        const int toDo = int(fileList.size()) - currentIndex;
        if (toDo != shownToDo) {
            ui.sumFilesUnprocessed->display(toDo);
            shownToDo = toDo;
        }
    };

    // The default entry filter: hidden entries are neither listed nor entered, and links to
    // folders are not followed.
    QDirIterator it(folder, QDirIterator::Subdirectories);
    for (int entry = 0; it.hasNext(); ++entry) {
        const QString path = it.next();
        // Pending events (Stop, the timer, a running tool's output) are handled every few
        // entries: once per entry, the repaints of the growing figure would cost more than
        // the walk itself.
        if (entry % eventBatch == 0) {
            showToDo();
            QCoreApplication::processEvents();
            if (cancelRequested) {
                setGUI_To(2, QString());
                resetVariables();
                return;
            }
        }
        // Judged by name only: a folder named like a media file is listed as well.
        if (MediaRules::isMediaFile(path, found))
            MediaRules::appendNew(fileList, listedFiles, path);
    }
    showToDo();
}

void Sonvel::openDirectoryDialog() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Please choose a directory"), QDir::homePath() + QStringLiteral("/Desktop"),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    MediaRules::rebuildIndex(fileList, listedFiles);
    findFiles(folder);
    processFoundFiles();
}

void Sonvel::processFoundFiles() {
    if (fileList.isEmpty()) {
        setGUI_To(1, tr("No media files found..."));
        resetVariables();
        return;
    }
    if (replayGainEnabled) {
        setGUI_To(0, QString());
        if (trackGainMode)
            processFiles_TrackGain();
        else
            processFiles_AlbumGain();
        return;
    }
    processAlbumGain_Coverdownload();
}
