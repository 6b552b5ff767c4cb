#include "rename/tagrenamer.h"

#include "gain/gainrules.h"
#include "gain/gaintools.h"
#include "media/saferename.h"
#include "media/tagreader.h"
#include "rename/nametemplate.h"
#include "rename/planconflicts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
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

// How often the tag walk tells its figures at most, in ms.
constexpr int progressMs = 15;

} // namespace

TagRenamer::TagRenamer(const RunSettings& given, const QStringList& list,
                       std::shared_ptr<WriteLog> runJournal, bool review)
    : settings(given)
    , files(list)
    , planning(review && (given.renameFiles || given.renameFolders))
    , journal(std::move(runJournal))
    , renames(journal) {
    qRegisterMetaType<ID3Tags>();
    qRegisterMetaType<QList<PlannedRename>>();
    qRegisterMetaType<QHash<QString, QString>>();
}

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

void TagRenamer::showReading(const QString& path, int done) {
    const QFileInfo info(path);
    JobProgress progress;
    progress.folder = info.absolutePath();
    progress.file = info.fileName();
    progress.kind = MediaKind::of(path);
    progress.done = done;
    progress.total = int(files.size());
    progress.skipped = skippedFiles;
    Q_EMIT progressed(progress);
}

void TagRenamer::start() {
    // The last file read, the files done with it, and the figures last told.
    QString shown;
    int done = 0;
    int told = 0;
    QElapsedTimer sinceTold;
    for (const QString& path : std::as_const(files)) {
        ++fileIndex;
        if (!isTaggedKind(path))
            continue;
        if (hook) {
            // Whoever holds the walk here sees the figures of every file read before.
            if (done != told) {
                showReading(shown, done);
                told = done;
            }
            hook(*this, path);
        }
        if (stopAsked()) {
            end(true);
            return;
        }
        readTags(path);
        shown = path;
        done = fileIndex;
        // Told every few milliseconds, not for every file: the window paints the latest
        // figures on its own tick, and a queue of them would only hold up the walk's end.
        if (!sinceTold.isValid() || sinceTold.elapsed() >= progressMs) {
            showReading(shown, done);
            told = done;
            sinceTold.start();
        }
    }
    // The figures end with every file done, the last ones not read among them.
    if (!shown.isEmpty() && told != fileIndex)
        showReading(shown, fileIndex);
    if (stopAsked()) {
        end(true);
        return;
    }
    planAlbums();
    if (planning) {
        const QList<PlannedRename> plan = reviewPlan();
        if (!plan.isEmpty()) {
            waiting = true;
            Q_EMIT reviewRequested(plan);
            return;
        }
    }
    finish();
}

void TagRenamer::answerReview(const QList<PlannedRename>& plan) {
    QMetaObject::invokeMethod(
        this,
        [this, plan] {
            if (!waiting || over)
                return;
            waiting = false;
            if (!renameChosen(plan)) {
                end(true);
                return;
            }
            finish();
        },
        Qt::QueuedConnection);
}

void TagRenamer::stopping() {
    // The loop over the files looks at stopAsked() itself; here only a job waiting for its
    // review's answer ends.
    if (waiting && !over) {
        waiting = false;
        end(true);
    }
}

void TagRenamer::end(bool stopped) {
    if (over)
        return;
    over = true;
    Q_EMIT ended(stopped);
}

void TagRenamer::finish() {
    // A journal that broke leaves every folder as it is.
    Q_EMIT foldersPlanned(renames.broken() ? QHash<QString, QString>() : foldersToRename);
    end(false);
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
                                     named.join(QStringLiteral("; ")),
                                     settings.albumsByTags ? 1 : 0));
        }
    }
}

QStringList TagRenamer::folderOrder(const QHash<QString, QString>& folders) {
    // Deeper folders first: a subfolder is renamed while its parent still has its old path,
    // so a parent and its subfolder can both be renamed in one run.
    QStringList oldPaths = folders.keys();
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

QList<PlannedRename> TagRenamer::reviewPlan() const {
    QList<PlannedRename> plan = plannedFiles;
    const QStringList homes = homeFolders();
    for (const QString& oldPath : folderOrder(foldersToRename)) {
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
    return plan;
}

bool TagRenamer::renameChosen(QList<PlannedRename> plan) {
    plannedFiles.clear();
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
            if (stopAsked())
                return false;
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
    const JournaledRenames::Renamed renamed =
        renames.rename(oldPath, newPath, WriteLog::EntryKind::File);
    if (const std::optional<LogEntry> failure = renames.takeFailure())
        Q_EMIT logEntry(*failure);
    if (renamed == JournaledRenames::Renamed::Done)
        Q_EMIT fileRenamed(oldPath, newPath);
    if (renamed != JournaledRenames::Renamed::Failed)
        return;
    // The usual cause: another file holds the name (two tracks of one title, say).
    if (PlanConflicts::holdsOnDisk(newPath, oldPath))
        log(LogEntry::NameTakenBy, oldPath, newPath);
    else
        log(LogEntry::RenameFileFailed, oldPath, newName);
}
