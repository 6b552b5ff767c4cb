#include "rename/tagrenamer.h"

#include "gain/gainrules.h"
#include "gain/gaintools.h"
#include "media/saferename.h"
#include "media/tagreader.h"
#include "rename/nametemplate.h"
#include "rename/planconflicts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The renamer's texts keep the translation context they have always had. MP3 files carry
// ID3 tags; the other kinds are told of in words that fit them.
QString readingText(const QString& path) {
    if (GainTools::kindOf(path) == GainTools::Kind::Mp3)
        return QCoreApplication::translate("renameFiles", "Processing ID3-Tags...");
    return QCoreApplication::translate("renameFiles", "Reading tags...");
}

// The albums the files name, each file that names artist and album: "Band - Live", in the
// order met, the first few.
QStringList albumsNamed(const QList<ID3Tags>& files) {
    QStringList named;
    int more = 0;
    for (const ID3Tags& tags : files) {
        const QString artist = NameTemplate::albumArtistOf(tags).simplified();
        const QString album = tags.album.simplified();
        if (artist.isEmpty() || album.isEmpty())
            continue;
        const QString name = artist + QStringLiteral(" - ") + album;
        if (named.contains(name))
            continue;
        if (named.size() < 4)
            named.append(name);
        else
            ++more;
    }
    if (more > 0)
        named.append(QStringLiteral("..."));
    return named;
}

// How long one slice of the tag walk reads before the event loop gets its turn.
constexpr int sliceMs = 15;

} // namespace

TagRenamer::TagRenamer(QObject* parent)
    : QObject(parent) {}

TagRenamer::~TagRenamer() = default;

bool TagRenamer::isTaggedKind(const QString& path) {
    return MediaKind::of(path) != MediaKind::Kind::None;
}

QStringList TagRenamer::homeFolders() {
    // $HOME may name another folder than the user's own (set by hand, or by a program that
    // started this one); neither of the two may be renamed.
    QStringList homes{QDir::homePath()};
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) {
        const QString own = QFile::decodeName(user->pw_dir);
        if (!homes.contains(own))
            homes.append(own);
    }
    return homes;
}

void TagRenamer::log(LogEntry::Kind kind, const QString& path, const QString& target) {
    Q_EMIT logEntry(LogEntry(kind, path, target));
}

void TagRenamer::start(const RunSettings& given, const QStringList& list) {
    ++runNumber;
    settings = given;
    files = list;
    planning =
        settings.previewRenames && renameReview && (settings.renameFiles || settings.renameFolders);
    plannedFiles.clear();
    journal = givenJournal;
    journalBroken = false;
    fileIndex = 0;
    skippedFiles = 0;
    stopped = false;
    albums.clear();
    albumOrder.clear();
    foldersToRename.clear();
    readSlice();
}

void TagRenamer::stop() {
    stopped = true;
    // Nothing of a stopped run is renamed later, whatever still arrives.
    foldersToRename.clear();
    plannedFiles.clear();
}

void TagRenamer::showReading(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    PanelFigures figures;
    figures.status = readingText(path);
    figures.folder = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1).left(30);
    figures.file = info.fileName();
    figures.toDo = int(files.size()) - fileIndex;
    figures.skipped = skippedFiles;
    figures.value = fileIndex;
    figures.maximum = int(files.size());
    Q_EMIT figuresChanged(figures);
}

void TagRenamer::readSlice() {
    QElapsedTimer slice;
    slice.start();
    QString shown;
    int read = 0;
    while (!stopped && fileIndex < files.size()) {
        const QString entry = files.at(fileIndex);
        ++fileIndex;
        if (!isTaggedKind(entry))
            continue;
        shown = entry;
        readTags(entry);
        ++read;
        if (filesPerSlice > 0 ? read >= filesPerSlice : slice.elapsed() >= sliceMs)
            break;
    }
    if (stopped)
        return;
    if (!shown.isEmpty())
        showReading(shown);
    // Whoever shows the figures may have stopped the run.
    if (stopped)
        return;
    if (fileIndex < files.size()) {
        // A timer rather than a queued call: the window's painting and input come first.
        const int run = runNumber;
        QTimer::singleShot(0, this, [this, run] {
            if (!stopped && run == runNumber)
                readSlice();
        });
        return;
    }
    allRead();
}

void TagRenamer::allRead() {
    planAlbums();
    if (planning) {
        planning = false;
        if (!reviewAndRenameFiles())
            return;
    }
    Q_EMIT tagsDone();
}

void TagRenamer::readTags(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const std::optional<ID3Tags> read = TagReader::readTags(path);
    if (!read) {
        log(GainTools::kindOf(path) == GainTools::Kind::Mp3 ? LogEntry::NoTag
                                                            : LogEntry::NoTagFound,
            path);
        ++skippedFiles;
        return;
    }
    const ID3Tags& tags = *read;
    // The translated placeholders; the English ones are accepted beside them in every locale.
    const NameTemplate::Placeholders placeholders = NameTemplate::Placeholders::translated();
    if (NameTemplate::holdsIgnoredPattern(tags)) {
        log(LogEntry::IgnoredPattern, path);
        ++skippedFiles;
        return;
    }
    // The file's tags name its album folder with the others of that album, whatever the
    // file template asks of them.
    const QString album = GainRules::albumFolderOf(info.absoluteFilePath());
    if (!albums.contains(album))
        albumOrder.append(album);
    albums[album].append(tags);

    if (!settings.renameFiles)
        return;
    if (!NameTemplate::fileTagsUsable(tags, settings.fileTemplate, placeholders)) {
        log(LogEntry::TagsInvalid, path);
        ++skippedFiles;
        return;
    }
    const QString newName = NameTemplate::fileName(settings.fileTemplate, tags, info.fileName(),
                                                   settings.portableNames, placeholders);
    if (newName.isEmpty()) {
        log(LogEntry::NameRefused, path);
    } else if (newName != info.fileName()) {
        if (planning && NameTemplate::isSingleName(newName)) {
            PlannedRename rename{PlannedRename::File, info.absoluteFilePath(),
                                 folder + QLatin1Char('/') + newName};
            rename.disc = tags.disc;
            rename.track = tags.track;
            plannedFiles.append(rename);
        } else {
            renameFile(info.absoluteFilePath(), newName);
        }
    }
}

void TagRenamer::planAlbums() {
    // Each album folder once: named from what its files share (the album artist of a
    // compilation, not one track's artist), its cover searched for once and saved in it. A
    // folder named like a disc keeps its name; its parent is the album folder.
    const NameTemplate::Placeholders placeholders = NameTemplate::Placeholders::translated();
    for (const QString& folder : std::as_const(albumOrder)) {
        const QList<ID3Tags> tags = albums.value(folder);
        const ID3Tags shared = NameTemplate::sharedTags(tags);
        // A folder whose files name an album each, but not one album together, holds several
        // (or its tags are at odds): said so, and counted, rather than that none names one.
        const QStringList named = albumsNamed(tags);
        const bool noCover =
            shared.album.isEmpty() || NameTemplate::albumArtistOf(shared).isEmpty();
        bool differ = false;
        if (settings.renameFolders && !isKept(folder)) {
            if (!NameTemplate::folderTagsUsable(shared, settings.folderTemplate, placeholders)) {
                if (noCover && !named.isEmpty())
                    differ = true;
                else
                    log(LogEntry::FolderTagsDiffer, folder);
            } else {
                const QString newName = NameTemplate::folderName(
                    settings.folderTemplate, shared, settings.portableNames, placeholders);
                if (newName.isEmpty()) {
                    log(LogEntry::NameRefused, folder);
                } else {
                    const QString newPath = NameTemplate::folderPath(folder, newName);
                    if (newPath != folder)
                        foldersToRename.insert(folder, newPath);
                }
            }
        }
        if (settings.downloadCovers) {
            if (noCover && !named.isEmpty())
                differ = true;
            else if (noCover)
                log(LogEntry::NoCoverTags, folder);
            else
                Q_EMIT albumFound(folder, shared);
        }
        if (differ) {
            Q_EMIT logEntry(LogEntry(LogEntry::FolderAlbumsDiffer, folder, QString(),
                                     named.join(QStringLiteral("; "))));
        }
    }
}

QStringList TagRenamer::folderOrder() const {
    // Deeper folders first: a subfolder is renamed while its parent still has its old path,
    // so a parent and its subfolder can both be renamed in one run.
    QStringList oldPaths = foldersToRename.keys();
    std::sort(oldPaths.begin(), oldPaths.end(), [](const QString& a, const QString& b) {
        const qsizetype depthA = a.count(QLatin1Char('/'));
        const qsizetype depthB = b.count(QLatin1Char('/'));
        return depthA != depthB ? depthA > depthB : a < b;
    });
    return oldPaths;
}

bool TagRenamer::isProtected(const QString& folder, const QStringList& homes) {
    return std::any_of(homes.begin(), homes.end(), [&folder](const QString& home) {
        return NameTemplate::isProtectedFolder(folder, home);
    });
}

bool TagRenamer::isKept(const QString& folder) const {
    if (settings.keptFolders.isEmpty())
        return false;
    // By the folders' real paths: a link or a second spelling names the same folder.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty())
        return false;
    return std::any_of(
        settings.keptFolders.begin(), settings.keptFolders.end(), [&real](const QString& kept) {
            const QString keptReal = QFileInfo(kept).canonicalFilePath();
            return !keptReal.isEmpty() &&
                   (keptReal == real || keptReal.startsWith(real + QLatin1Char('/')));
        });
}

bool TagRenamer::reviewAndRenameFiles() {
    QList<PlannedRename> plan = plannedFiles;
    plannedFiles.clear();
    const QStringList homes = homeFolders();
    for (const QString& oldPath : folderOrder()) {
        // A protected folder is not offered: it is passed over, and logged, at the end.
        if (!isProtected(oldPath, homes))
            plan.append({PlannedRename::Folder, oldPath, foldersToRename.value(oldPath)});
    }
    // What cannot be done as planned is shown unticked, with why.
    PlanConflicts::markConflicts(plan);
    for (PlannedRename& rename : plan) {
        if (rename.conflict != PlannedRename::Conflict::None)
            rename.chosen = false;
    }
    if (!plan.isEmpty()) {
        const int run = runNumber;
        Q_EMIT reviewStarted();
        // A listener may have stopped the run as the review began: nothing to show then.
        if (stopped || run != runNumber)
            return false;
        const bool accepted = renameReview->reviewRenames(plan);
        // The review may run an event loop of its own, in which the run can be stopped.
        if (stopped || run != runNumber)
            return false;
        if (!accepted) {
            stop();
            Q_EMIT cancelled();
            return false;
        }
    }
    // Ticked entries that conflict with each other now are left out; the rest go in the
    // order that frees a name before it is taken.
    PlanConflicts::markConflicts(plan);
    PlanConflicts::orderForRenaming(plan);
    for (const PlannedRename& rename : std::as_const(plan)) {
        const bool doable = rename.chosen && rename.conflict == PlannedRename::Conflict::None;
        if (rename.kind == PlannedRename::Folder) {
            if (!doable)
                foldersToRename.remove(rename.oldPath);
        } else if (doable) {
            renameFile(rename.oldPath, QFileInfo(rename.newPath).fileName());
        }
    }
    return true;
}

void TagRenamer::renameFile(const QString& oldPath, const QString& newName) {
    if (!NameTemplate::isSingleName(newName)) {
        log(LogEntry::RenameFileFailed, oldPath, newName);
        return;
    }
    const QString newPath = folderOf(oldPath) + QLatin1Char('/') + newName;
    if (renameJournaled(oldPath, newPath, WriteLog::EntryKind::File) != Renamed::Failed)
        return;
    // The usual cause: another file holds the name (two tracks of one title, say).
    if (PlanConflicts::holdsOnDisk(newPath, oldPath))
        log(LogEntry::NameTakenBy, oldPath, newPath);
    else
        log(LogEntry::RenameFileFailed, oldPath, newName);
}

TagRenamer::Renamed TagRenamer::renameJournaled(const QString& from, const QString& to,
                                                WriteLog::EntryKind kind) {
    if (journalBroken)
        return Renamed::Stopped;
    if (journal && !journal->recordRename(from, to, kind)) {
        journalFailed();
        return Renamed::Stopped;
    }
    if (renameNoReplace(from, to)) {
        if (kind == WriteLog::EntryKind::File)
            Q_EMIT fileRenamed(from, to);
        else
            Q_EMIT folderRenamed(from, to);
        return Renamed::Done;
    }
    // The record stands; undo leaves both names alone without the word that it failed, but
    // reports the entry.
    if (journal && !journal->recordFailed())
        journalFailed();
    return Renamed::Failed;
}

void TagRenamer::journalCover(const QString& path, const QByteArray& content) {
    if (!journal || journalBroken || stopped)
        return;
    if (!journal->recordCreated(path, content))
        journalFailed();
}

void TagRenamer::journalFailed() {
    journalBroken = true;
    Q_EMIT logEntry(journal->failureEntry());
}

void TagRenamer::renameFolders() {
    if (stopped)
        return;
    if (settings.renameFolders) {
        const QStringList homes = homeFolders();
        for (const QString& oldPath : folderOrder()) {
            const QString newPath = foldersToRename.value(oldPath);
            if (isProtected(oldPath, homes)) {
                log(LogEntry::FolderProtected, oldPath);
                continue;
            }
            const QString newName = newPath.mid(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
            const Renamed renamed =
                NameTemplate::isSingleName(newName)
                    ? renameJournaled(oldPath, newPath, WriteLog::EntryKind::Folder)
                    : Renamed::Failed;
            if (renamed == Renamed::Failed)
                log(LogEntry::RenameFolderFailed, oldPath, newPath);
        }
    }
    foldersToRename.clear();
    stopped = true;
    Q_EMIT foldersDone();
}
