/*
 * Reads the tags of a list of files with the external id3v2 tool, one process at a time, and
 * renames files and folders from them. startRenaming resets the state and calls readID3Tags, which
 * starts the tool and returns; the end of the process calls processID3Tags, which handles the file
 * and calls readID3Tags again. Files are renamed at once, while folder renames and cover jobs are
 * only collected. When the list is used up the covers are fetched, and allDownloadsFinished
 * renames the folders last, since the cover jobs hold the old folder paths.
 */
#include "rename/renamefiles.h"

#include "cover/coverdownload.h"
#include "rename/id3parse.h"
#include "rename/nametemplate.h"
#include "rename/saferename.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace {

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

} // namespace

renameFiles::renameFiles(QObject* parent)
    : QObject(parent) {
    tagProcess = new QProcess(this);
    tagProcess->setProcessChannelMode(QProcess::SeparateChannels);
    // Only the standard output is read; the error output goes nowhere.
    tagProcess->setStandardErrorFile(QProcess::nullDevice());
    connect(tagProcess, &QProcess::finished, this, &renameFiles::processID3Tags);
    // QProcess does not emit finished for a program that never started, so without this handler
    // the run would stop without an end. A crash needs no handling here, as finished follows it.
    connect(tagProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            tagToolFailedToStart();
    });

    coverDownloader = new CoverDownload(this);
    connect(coverDownloader, &CoverDownload::signal_allDownloadsFinished, this,
            &renameFiles::allDownloadsFinished);
    connect(coverDownloader, &CoverDownload::signal_logEntry, this,
            qOverload<const LogEntry&>(&renameFiles::log));
    connect(coverDownloader, &CoverDownload::signal_updateDownloadInfos, this,
            &renameFiles::updateDownloadInfos);
}

renameFiles::~renameFiles() {
    // A tag tool still running is killed with its process object; its end must not reach
    // the half-destroyed renamer.
    tagProcess->disconnect(this);
}

void renameFiles::setCoverReview(CoverReview* review) {
    coverDownloader->setReview(review);
}

void renameFiles::log(const LogEntry& entry) {
    Q_EMIT signal_logEntry(entry);
    Q_EMIT signal_addToErrorlog(LogFormat::html(entry));
}

void renameFiles::log(LogEntry::Kind kind, const QString& path, const QString& target) {
    LogEntry entry;
    entry.kind = kind;
    entry.path = path;
    entry.target = target;
    log(entry);
}

void renameFiles::startRenaming(QList<QString>& fileList, bool autorenameFiles,
                                bool autorenameFolders, bool downloadCovers, QString folderTemplate,
                                QString fileTemplate, int searchEngine) {
    // Makes void an end that tagToolFailedToStart queued for an earlier run.
    ++runNumber;
    fileIndex = 0;
    skippedFiles = 0;
    files = fileList;
    this->autorenameFiles = autorenameFiles;
    this->autorenameFolders = autorenameFolders;
    this->downloadCovers = downloadCovers;
    cancelled = false;
    this->folderTemplate = folderTemplate;
    this->fileTemplate = fileTemplate;
    this->searchEngine = searchEngine;
    // A cancelled run leaves its collected folders behind; kept, they would be renamed at the end
    // of this run.
    folderRenaming.lastFolder.clear();
    folderRenaming.foldersToRename.clear();
    readID3Tags();
}

void renameFiles::cancelAllOperations() {
    // Set before close(), which kills the tool and waits for it: finished can arrive during that
    // call, and processID3Tags must then return at once.
    cancelled = true;
    skippedFiles = 0;
    fileIndex = 0;
    tagProcess->close();
    coverDownloader->downloadsCancelled = true;
    coverDownloader->downloadJobs.clear();
    tagFile.clear();
}

void renameFiles::readID3Tags() {
    if (cancelled)
        return;
    // The loop only passes over entries that need no reading. It is left by return once a process
    // is started, so falling out of it means that the list is used up.
    while (fileIndex < files.size()) {
        const QString& entry = files.at(fileIndex);
        if (!entry.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
            ++fileIndex;
            continue;
        }
        // Covers alone need one file of each stretch in one folder.
        if (!autorenameFiles && !autorenameFolders && !tagFile.isEmpty() &&
            folderOf(entry) == folderOf(tagFile)) {
            // For a/1.mp3, a/2.mp3, b/1.mp3, a/3.mp3 only the second is passed over: at the
            // fourth, tagFile lies in b.
            ++fileIndex;
            continue;
        }
        tagFile = entry;
        tagProcess->setProgram(QStringLiteral("id3v2"));
        tagProcess->setArguments({QStringLiteral("-l"), tagFile});
        tagProcess->setProcessEnvironment(
            Id3Parse::tagToolEnvironment(QProcessEnvironment::systemEnvironment()));
        // Moved on before start(), so that the next call goes on with the following entry and
        // fileIndex counts the file being read as done.
        ++fileIndex;
        tagProcess->start(QIODevice::ReadOnly);
        return;
    }
    // A list without any .mp3 name gets here while startRenaming is still running; with covers
    // off, signal_allJobsFinished is then emitted before that call returns.
    if (downloadCovers)
        coverDownloader->startDownloads();
    else
        allDownloadsFinished();
}

void renameFiles::tagToolFailedToStart() {
    if (cancelled)
        return;
    // Logged once, as the run ends here instead of failing again for each remaining file. Folder
    // renames collected so far are still carried out by allDownloadsFinished.
    log(LogEntry::TagToolMissing, QString());
    // Nothing more is read in this run, so no cover is fetched either.
    coverDownloader->downloadJobs.clear();
    // The failure may be reported from within start(): end the run from the event loop.
    const int run = runNumber;
    // Both tests inside are needed: a cancel alone leaves runNumber unchanged, and a new run sets
    // cancelled back to false.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (!cancelled && run == runNumber)
                allDownloadsFinished();
        },
        Qt::QueuedConnection);
}

QString renameFiles::searchRegExp(QString pattern, QString& text) {
    return Id3Parse::searchRegExp(pattern, text);
}

void renameFiles::processID3Tags() {
    if (cancelled)
        return;
    // The exit code is not looked at: output without a tag marker, whatever the cause, ends as
    // NoTag below.
    const QString text = Id3Parse::decodeToolOutput(tagProcess->readAllStandardOutput());

    const QFileInfo info(tagFile);
    const QString folder = info.absolutePath();
    // While the third of 10 files is handled, fileIndex is 3: 7 files to do, progress 3 of 10.
    Q_EMIT signal_updateDownloadInfos(tr("Processing ID3-Tags..."),
                                      folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1).left(30),
                                      info.fileName(), files.size() - fileIndex, 0, skippedFiles, 0,
                                      fileIndex, files.size(), false);

    const Id3Parse::TagVersion version = Id3Parse::tagVersion(text);
    // From here on, each way out has to call readID3Tags once; without that call no further
    // process starts and the run never ends.
    if (version == Id3Parse::TagVersion::None) {
        log(LogEntry::NoTag, tagFile);
        ++skippedFiles;
        readID3Tags();
        return;
    }
    const ID3Tags tags = Id3Parse::readTags(text, version);
    const NameTemplate::Placeholders placeholders = NameTemplate::Placeholders::translated();

    if (!NameTemplate::tagsUsable(tags, folderTemplate, fileTemplate, placeholders)) {
        log(LogEntry::TagsInvalid, tagFile);
        ++skippedFiles;
        readID3Tags();
        return;
    }
    if (NameTemplate::holdsIgnoredPattern(tags)) {
        log(LogEntry::IgnoredPattern, tagFile);
        ++skippedFiles;
        readID3Tags();
        return;
    }

    if (autorenameFiles) {
        const QString newName = NameTemplate::fileName(fileTemplate, tags, placeholders);
        if (newName != info.fileName()) {
            // The name is tested first: a title "A/B" would otherwise make a path into a folder
            // "A". A failed rename is logged and the folder step still runs.
            const bool renamed =
                NameTemplate::isSingleName(newName) &&
                renameNoReplace(info.absoluteFilePath(), folder + QLatin1Char('/') + newName);
            if (!renamed)
                log(LogEntry::RenameFileFailed, tagFile, newName);
        }
    }

    // Skipped files never get here, so the first usable file of a stretch names the folder. If the
    // list comes back to a folder after another one, the step runs again and insert replaces the
    // path noted before.
    if (folder != folderRenaming.lastFolder) {
        if (autorenameFolders) {
            const QString newPath = NameTemplate::folderPath(
                folder, NameTemplate::folderName(folderTemplate, tags, placeholders));
            // Only noted, because later entries of the list still hold the old folder path.
            if (newPath != folder)
                folderRenaming.foldersToRename.insert(folder, newPath);
        }
        if (downloadCovers) {
            coverDownloader->addDownloadJob(QStringLiteral("%1 - %2").arg(tags.artist, tags.album),
                                            QStringLiteral("%1 %2").arg(tags.album, tags.artist),
                                            folder, searchEngine, tags.artist, tags.album);
        }
        folderRenaming.lastFolder = folder;
    }
    readID3Tags();
}

void renameFiles::updateDownloadInfos() {
    const CoverDownload* d = coverDownloader;
    const int jobs = d->downloadJobs.size();
    // The index can lie outside the list, for instance after cancelAllOperations has emptied it,
    // and at() needs a valid one.
    const QString album = d->currentJob >= 0 && d->currentJob < jobs
                              ? d->downloadJobs.at(d->currentJob).displayName
                              : QString();
    // With 5 jobs and currentJob 2, 3 are still to do and the progress is 2 of 5.
    Q_EMIT signal_updateDownloadInfos(tr("Downloading Cover Artwork..."), album, QString(),
                                      jobs - d->currentJob, d->coversNotFound,
                                      d->coversAlreadyPresent, 0, d->currentJob, jobs, true);
}

void renameFiles::allDownloadsFinished() {
    if (autorenameFolders)
        executeRenameFolders();
    skippedFiles = 0;
    fileIndex = 0;
    // A path left here would make a covers-only run pass over its first files if they lie in the
    // same folder.
    tagFile.clear();
    Q_EMIT signal_allJobsFinished();
}

void renameFiles::executeRenameFolders() {
    // Deeper folders first: a subfolder is renamed while its parent still has its old path,
    // so a parent and its subfolder can both be renamed in one run.
    QStringList oldPaths = folderRenaming.foldersToRename.keys();
    // "/m/a/b" has three slashes and comes before "/m/a" with two. Equal depths are ordered by
    // text, because the keys of a QHash come in no fixed order.
    std::sort(oldPaths.begin(), oldPaths.end(), [](const QString& a, const QString& b) {
        const qsizetype depthA = a.count(QLatin1Char('/'));
        const qsizetype depthB = b.count(QLatin1Char('/'));
        return depthA != depthB ? depthA > depthB : a < b;
    });

    const QString home = QDir::homePath();
    for (const QString& oldPath : oldPaths) {
        const QString newPath = folderRenaming.foldersToRename.value(oldPath);
        if (NameTemplate::isProtectedFolder(oldPath, home)) {
            log(LogEntry::FolderProtected, oldPath);
            continue;
        }
        // Cut at the old path's last slash, since both paths share the parent. For "/m/Old" and
        // "/m/A/B" this gives "A/B", which is refused; the text after the new path's own last
        // slash would be "B" and would pass.
        const QString newName = newPath.mid(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
        if (!NameTemplate::isSingleName(newName) || !renameNoReplace(oldPath, newPath))
            log(LogEntry::RenameFolderFailed, oldPath, newPath);
    }
}
