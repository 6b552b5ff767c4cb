/*
 * Renames tagged audio files and their folders after their tags and has album covers fetched, one
 * run at a time. startRenaming resets the run's state, then readID3Tags and processID3Tags pass
 * control to each other, one file per turn of the event loop, until the list is used up. Files are
 * renamed along the way, or after the review when a preview is asked for. Covers come next, while
 * the folders still have their old paths, and the folders are renamed last, in
 * allDownloadsFinished. Renames go through renameJournaled, which writes the journal before it
 * touches the disk. The cancelled flag and runNumber make late calls from a stopped run end
 * without effect.
 */
#include "rename/renamefiles.h"

#include "cover/coverfetcher.h"
#include "rename/nametemplate.h"
#include "rename/saferename.h"
#include "rename/tagreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

} // namespace

renameFiles::renameFiles(QObject* parent)
    : QObject(parent) {
    coverFetcher = new CoverFetcher(this);
    connect(coverFetcher, &CoverFetcher::finished, this, &renameFiles::allDownloadsFinished);
    // log has two overloads, so the one taking a whole entry has to be picked by its signature.
    connect(coverFetcher, &CoverFetcher::logEntry, this,
            qOverload<const LogEntry&>(&renameFiles::log));
    connect(coverFetcher, &CoverFetcher::progressChanged, this, &renameFiles::updateDownloadInfos);
    connect(coverFetcher, &CoverFetcher::coverSaved, this, &renameFiles::journalCover);
}

renameFiles::~renameFiles() = default;

// Goes by the extension alone, in any letter case: "a.MP3" counts, "a.wav" does not. The file
// itself is not opened.
bool renameFiles::isTaggedKind(const QString& path) {
    for (const char* extension : {".mp3", ".ogg", ".flac", ".mp4", ".m4a"}) {
        if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList renameFiles::homeFolders() {
    // $HOME may name another folder than the user's own (set by hand, or by a program that
    // started this one); neither of the two may be renamed.
    QStringList homes{QDir::homePath()};
    // getpwuid gives null for a user id without an entry, and its result lies in storage that
    // later calls may overwrite, so the path is copied out at once.
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) {
        const QString own = QFile::decodeName(user->pw_dir);
        if (!homes.contains(own))
            homes.append(own);
    }
    return homes;
}

void renameFiles::setCoverReview(CoverReview* review) {
    coverFetcher->setReview(review);
}

// Each entry goes out twice, as data and as HTML text, so a listener needs to connect to just one
// of the two signals.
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
                                QString fileTemplate, int searchEngine, bool preview) {
    // A call still queued by an earlier run carries the old number and is dropped when it arrives.
    ++runNumber;
    // Without a reviewer, or with nothing to rename, a preview request has no effect and the run
    // goes ahead directly.
    planning = preview && renameReview && (autorenameFiles || autorenameFolders);
    plannedFiles.clear();
    // Each run gets a journal of its own, and a write failure in the last run does not hold this
    // one back.
    journal = std::make_unique<RenameJournal>();
    journalBroken = false;
    pendingCovers.clear();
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
    // Has to be empty here: readID3Tags compares the next file's folder with this one's, and a
    // leftover path could make it pass over the first file.
    tagFile.clear();
    folderRenaming.lastFolder.clear();
    folderRenaming.foldersToRename.clear();
    readID3Tags();
}

// Stops what is still to come; files renamed before this call keep their new names.
void renameFiles::cancelAllOperations() {
    // Set before the fetcher is stopped, so that a finished signal arriving from then on finds it
    // and allDownloadsFinished does nothing.
    cancelled = true;
    skippedFiles = 0;
    fileIndex = 0;
    tagFile.clear();
    // Nothing of a stopped run is renamed later, not even when a cover request ends.
    folderRenaming.foldersToRename.clear();
    plannedFiles.clear();
    coverFetcher->stop();
}

// Picks the next file to process, or moves the run on to review, covers and folders when none is
// left. Files of other kinds are passed over without a log entry and are not counted as skipped.
void renameFiles::readID3Tags() {
    if (cancelled)
        return;
    while (fileIndex < files.size()) {
        const QString& entry = files.at(fileIndex);
        if (!isTaggedKind(entry)) {
            ++fileIndex;
            continue;
        }
        // Covers alone need one file of each stretch in one folder.
        if (!autorenameFiles && !autorenameFolders && !tagFile.isEmpty() &&
            folderOf(entry) == folderOf(tagFile)) {
            ++fileIndex;
            continue;
        }
        tagFile = entry;
        ++fileIndex;
        // Read on the next turn of the event loop: Stop and the window's painting get their
        // turn between any two files, however many there are.
        const int run = runNumber;
        // The run number travels with the call because cancelled alone is not enough: after Stop
        // and a new start it is false again while the old call may still be queued.
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (!cancelled && run == runNumber)
                    processID3Tags();
            },
            Qt::QueuedConnection);
        return;
    }
    // Reached once the list is used up. A list without tagged files gets here straight from
    // startRenaming, so without covers the end signal is sent before startRenaming returns.
    if (planning) {
        planning = false;
        // False means the run has ended in the review, so neither covers nor folder renames may
        // follow.
        if (!reviewAndRenameFiles())
            return;
    }
    coverSettings.service = searchEngine;
    if (downloadCovers)
        coverFetcher->start(coverSettings);
    else
        allDownloadsFinished();
}

// Handles the file in tagFile: checks its tags, renames or plans it, and notes its folder for
// renaming and its album for the cover. Each way out except a stop calls readID3Tags, without
// which the run would stand still.
void renameFiles::processID3Tags() {
    if (cancelled || tagFile.isEmpty())
        return;
    const QFileInfo info(tagFile);
    const QString folder = info.absolutePath();
    // fileIndex already points past this file: for the first of 10 files the signal carries 9
    // still to do and 1 done. The folder is shown by its last part, cut to 30 characters.
    Q_EMIT signal_updateDownloadInfos(tr("Processing ID3-Tags..."),
                                      folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1).left(30),
                                      info.fileName(), files.size() - fileIndex, 0, skippedFiles, 0,
                                      fileIndex, files.size(), false);
    // Stop may be pressed by whoever shows the figures.
    if (cancelled)
        return;

    const std::optional<ID3Tags> read = TagReader::readTags(tagFile);
    if (!read) {
        log(LogEntry::NoTag, tagFile);
        ++skippedFiles;
        readID3Tags();
        return;
    }
    const ID3Tags& tags = *read;
    // The translated placeholders; the English ones are accepted beside them in every locale.
    const NameTemplate::Placeholders placeholders = NameTemplate::Placeholders::translated();

    // Both templates are tested whichever renames are switched on. A file that fails here also
    // leaves lastFolder alone, so the next usable file of the folder can name it instead.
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
        const QString newName =
            NameTemplate::fileName(fileTemplate, tags, info.fileName(), placeholders);
        if (newName.isEmpty()) {
            log(LogEntry::NameRefused, tagFile);
        } else if (newName != info.fileName()) {
            // A name that cannot be a single entry is kept out of the plan and goes to renameFile
            // even in a preview, which logs the failure without touching the disk.
            if (planning && NameTemplate::isSingleName(newName))
                plannedFiles.append({PlannedRename::File, info.absoluteFilePath(),
                                     folder + QLatin1Char('/') + newName});
            else
                renameFile(info.absoluteFilePath(), newName);
        }
    }

    // The first usable file of each stretch in one folder names the folder and gives the album for
    // its cover. If the list comes back to a folder later, its new path is set again and the later
    // file's tags win.
    if (folder != folderRenaming.lastFolder) {
        if (autorenameFolders) {
            const QString newName = NameTemplate::folderName(folderTemplate, tags, placeholders);
            if (newName.isEmpty()) {
                log(LogEntry::NameRefused, folder);
            } else {
                const QString newPath = NameTemplate::folderPath(folder, newName);
                // Folders that already have the right name stay out of the map, so they are
                // neither reviewed nor renamed.
                if (newPath != folder)
                    folderRenaming.foldersToRename.insert(folder, newPath);
            }
        }
        if (downloadCovers) {
            // The album gets the folder's present path, which holds during the downloads because
            // folders are renamed after them.
            coverFetcher->addAlbum({folder, tags.artist, tags.album,
                                    QStringLiteral("%1 - %2").arg(tags.artist, tags.album)});
        }
        folderRenaming.lastFolder = folder;
    }
    readID3Tags();
}

void renameFiles::updateDownloadInfos(const CoverProgress& progress) {
    Q_EMIT signal_updateDownloadInfos(tr("Downloading Cover Artwork..."), progress.album, QString(),
                                      progress.toDo, progress.notFound, progress.alreadyPresent, 0,
                                      progress.done, progress.total, true);
}

// Ends a run, called by the fetcher's signal or directly when no covers are wanted. The end signal
// goes out after the folder renames, so its receivers find the new paths in place.
void renameFiles::allDownloadsFinished() {
    // The end of a stopped run's downloads: the run has ended already.
    if (cancelled)
        return;
    if (autorenameFolders)
        executeRenameFolders();
    skippedFiles = 0;
    fileIndex = 0;
    tagFile.clear();
    Q_EMIT signal_allJobsFinished();
}

QStringList renameFiles::folderOrder() const {
    // Deeper folders first: a subfolder is renamed while its parent still has its old path,
    // so a parent and its subfolder can both be renamed in one run.
    QStringList oldPaths = folderRenaming.foldersToRename.keys();
    // The number of slashes gives the depth: "/m/a/b" has 3 and comes before "/m/a" with 2. Equal
    // depths are sorted by path, which makes the order the same each time.
    std::sort(oldPaths.begin(), oldPaths.end(), [](const QString& a, const QString& b) {
        const qsizetype depthA = a.count(QLatin1Char('/'));
        const qsizetype depthB = b.count(QLatin1Char('/'));
        return depthA != depthB ? depthA > depthB : a < b;
    });
    return oldPaths;
}

bool renameFiles::isProtected(const QString& folder, const QStringList& homes) {
    return std::any_of(homes.begin(), homes.end(), [&folder](const QString& home) {
        return NameTemplate::isProtectedFolder(folder, home);
    });
}

// Shows the planned file and folder renames and carries out the chosen file renames. Chosen
// folders just stay in foldersToRename until the covers are done. Returns false when the run is
// over, by a stop or by a refusal; an empty plan is not shown and counts as accepted.
bool renameFiles::reviewAndRenameFiles() {
    QList<PlannedRename> plan = plannedFiles;
    plannedFiles.clear();
    const QStringList homes = homeFolders();
    for (const QString& oldPath : folderOrder()) {
        // A protected folder is not offered: it is passed over, and logged, at the end.
        if (!isProtected(oldPath, homes))
            plan.append(
                {PlannedRename::Folder, oldPath, folderRenaming.foldersToRename.value(oldPath)});
    }
    if (!plan.isEmpty()) {
        const int run = runNumber;
        const bool accepted = renameReview->reviewRenames(plan);
        // The review may run an event loop of its own, in which the run can be stopped.
        if (cancelled || run != runNumber)
            return false;
        if (!accepted) {
            // Clears the planned folders and stops the run before the signal is sent, so a
            // receiver may start a new run at once.
            cancelAllOperations();
            Q_EMIT signal_renamesCancelled();
            return false;
        }
    }
    for (const PlannedRename& rename : plan) {
        if (rename.kind == PlannedRename::Folder) {
            // Taking the folder out of the map is what keeps executeRenameFolders from renaming
            // it.
            if (!rename.chosen)
                folderRenaming.foldersToRename.remove(rename.oldPath);
        } else if (rename.chosen) {
            renameFile(rename.oldPath, QFileInfo(rename.newPath).fileName());
        }
    }
    return true;
}

void renameFiles::renameFile(const QString& oldPath, const QString& newName) {
    if (!NameTemplate::isSingleName(newName)) {
        log(LogEntry::RenameFileFailed, oldPath, newName);
        return;
    }
    const QString newPath = folderOf(oldPath) + QLatin1Char('/') + newName;
    // Stopped is not logged here, since journalFailed has already reported the cause.
    if (renameJournaled(oldPath, newPath, RenameJournal::EntryKind::File) == Renamed::Failed)
        log(LogEntry::RenameFileFailed, oldPath, newName);
}

// Records a rename, then does it, so that a crash between the two leaves a record without a rename
// and not a rename nobody can trace. Stopped means the journal could not be written and nothing
// was renamed; Failed means the rename itself was refused.
renameFiles::Renamed renameFiles::renameJournaled(const QString& from, const QString& to,
                                                  RenameJournal::EntryKind kind) {
    if (journalBroken)
        return Renamed::Stopped;
    // The covers saved so far go in ahead of the first rename.
    for (const auto& [path, digest] : std::as_const(pendingCovers)) {
        if (!journal->recordCreatedDigest(path, digest)) {
            journalFailed();
            return Renamed::Stopped;
        }
    }
    pendingCovers.clear();
    if (!journal->recordRename(from, to, kind)) {
        journalFailed();
        return Renamed::Stopped;
    }
    if (renameNoReplace(from, to))
        return Renamed::Done;
    // The record stands; undo leaves both names alone without the word that it failed, but
    // reports the entry.
    if (!journal->recordFailed())
        journalFailed();
    return Renamed::Failed;
}

// Notes a saved cover for undo, but just in runs that may rename. While the journal has no path
// yet, the digest waits in pendingCovers for the first rename to write it; if no rename follows,
// it is never written.
void renameFiles::journalCover(const QString& path, const QByteArray& content) {
    if (journalBroken || cancelled || (!autorenameFiles && !autorenameFolders))
        return;
    if (journal->path().isEmpty()) {
        pendingCovers.append({path, RenameJournal::contentDigest(content)});
        return;
    }
    if (!journal->recordCreated(path, content))
        journalFailed();
}

// Ends journaling for the rest of the run, and with it the renaming. Later calls return early on
// journalBroken, so the log gets one entry and not one for each file left.
void renameFiles::journalFailed() {
    journalBroken = true;
    LogEntry entry;
    entry.kind = LogEntry::JournalWriteFailed;
    entry.path = RenameJournal::folder();
    entry.detail = journal->errorString();
    log(entry);
}

// Renames the folders left in the map, deepest first. One that is protected or fails is logged and
// the others still get their turn.
void renameFiles::executeRenameFolders() {
    const QStringList homes = homeFolders();
    for (const QString& oldPath : folderOrder()) {
        const QString newPath = folderRenaming.foldersToRename.value(oldPath);
        if (isProtected(oldPath, homes)) {
            log(LogEntry::FolderProtected, oldPath);
            continue;
        }
        // Both paths have the same parent, so cutting at the old path's last slash keeps the whole
        // new name, slashes included: from "/m/a" to "/m/x/y" gives "x/y", which isSingleName
        // refuses. Cutting at the new path's last slash would give "y" and let it through.
        const QString newName = newPath.mid(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
        const Renamed renamed =
            NameTemplate::isSingleName(newName)
                ? renameJournaled(oldPath, newPath, RenameJournal::EntryKind::Folder)
                : Renamed::Failed;
        if (renamed == Renamed::Failed)
            log(LogEntry::RenameFolderFailed, oldPath, newPath);
    }
    folderRenaming.foldersToRename.clear();
}
