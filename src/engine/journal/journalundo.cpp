#include "journal/journalundo.h"

#include "gain/gainrules.h"
#include "gain/toolfiles.h"
#include "journal/filedelta.h"
#include "journal/journalfiles.h"
#include "media/gaintags.h"
#include "media/saferename.h"
#include "media/tagwrite.h"
#include "rename/tagrenamer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMultiHash>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JournalUndo {

namespace {

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether anything (a dangling link too) is at path; errno tells the caller why not.
enum class Presence { Present, Absent, Unknown };

Presence presence(const QByteArray& path, struct stat* info) {
    if (::lstat(path.constData(), info) == 0)
        return Presence::Present;
    return errno == ENOENT || errno == ENOTDIR ? Presence::Absent : Presence::Unknown;
}

// What the run was given, as undo judges the records by it.
struct Bounds {
    bool known = false;    // the journal says what the run was given
    QStringList trees;     // the given folders, in every spelling: what lies below is the run's
    QSet<QString> folders; // the folders the run may rename: the given ones, the album folders
    QSet<QString> files;   // the given files and the names the run gave the files it reached
    QList<GivenEntry> given;
    QStringList homes; // what the protected folders are judged against
};

bool below(const QString& path, const QStringList& trees) {
    return std::any_of(trees.begin(), trees.end(), [&path](const QString& tree) {
        const QString prefix = tree.endsWith(QLatin1Char('/')) ? tree : tree + QLatin1Char('/');
        return path.size() > prefix.size() && path.startsWith(prefix);
    });
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

Bounds boundsOf(const Journal& journal) {
    Bounds bounds;
    bounds.known = journal.bounded;
    bounds.given = journal.given;
    bounds.homes = TagRenamer::homeFolders();
    for (const GivenEntry& entry : journal.given) {
        QStringList spellings{entry.path};
        if (!entry.real.isEmpty())
            spellings << entry.real;
        for (const QString& spelling : spellings) {
            // The album folder of what the run found there: a disc folder's parent, or the
            // folder that holds a given file.
            if (entry.folder) {
                bounds.trees << spelling;
                bounds.folders << spelling;
                bounds.folders << GainRules::albumFolderOf(spelling + QStringLiteral("/-"));
            } else {
                bounds.files << spelling;
                bounds.folders << GainRules::albumFolderOf(spelling);
            }
        }
    }
    return bounds;
}

// How a record stands against what the run was given.
struct Bound {
    Refusal refusal = Refusal::None;
    bool throughListed = false; // its path lies outside, the name the walk found does not
};

bool reachedFile(const QString& path, const Bounds& bounds) {
    return below(path, bounds.trees) || bounds.files.contains(path);
}

// The records of journal in its order, judged against what the run was given: bounds grows
// with the names the run gave the files it reached.
QList<Bound> judged(const Journal& journal, Bounds* bounds) {
    QList<Bound> list;
    for (const Record& record : journal.records) {
        Bound bound;
        switch (record.subject) {
        case Subject::Folder:
            if (TagRenamer::isProtected(record.newPath, bounds->homes) ||
                TagRenamer::isProtected(record.oldPath, bounds->homes)) {
                bound.refusal = Refusal::Protected;
                break;
            }
            if (!bounds->known)
                break;
            if (!below(record.oldPath, bounds->trees) && !bounds->folders.contains(record.oldPath))
                bound.refusal = Refusal::OutsideGiven;
            // A given folder renamed is the very one given.
            if (record.identity) {
                const auto& renamed = *record.identity;
                for (const GivenEntry& entry : std::as_const(bounds->given)) {
                    if (entry.folder && entry.path == record.oldPath && entry.identity &&
                        (entry.identity->device != renamed.device ||
                         entry.identity->inode != renamed.inode))
                        bound.refusal = Refusal::OutsideGiven;
                }
            }
            break;
        case Subject::File:
            if (!bounds->known)
                break;
            if (reachedFile(record.oldPath, *bounds))
                bounds->files.insert(record.newPath);
            else
                bound.refusal = Refusal::OutsideGiven;
            break;
        case Subject::Created:
            if (bounds->known && !below(record.newPath, bounds->trees) &&
                !bounds->folders.contains(parentOf(record.newPath)))
                bound.refusal = Refusal::OutsideGiven;
            break;
        case Subject::Written:
        case Subject::Tool:
            if (!bounds->known || reachedFile(record.newPath, *bounds))
                break;
            if (!record.listed.isEmpty() && reachedFile(record.listed, *bounds))
                bound.throughListed = true;
            else
                bound.refusal = Refusal::OutsideGiven;
            break;
        }
        list << bound;
    }
    return list;
}

Refusal refusalOf(const Record& record, const Bound& bound) {
    const bool rename = record.subject == Subject::File || record.subject == Subject::Folder;
    if (!JournalFormat::isCleanAbsolute(record.newPath) ||
        (rename && !JournalFormat::isCleanAbsolute(record.oldPath)) ||
        (!record.listed.isEmpty() && !JournalFormat::isCleanAbsolute(record.listed)))
        return Refusal::NotClean;
    if (rename && !JournalFormat::shareParent(record.oldPath, record.newPath))
        return Refusal::NotOneFolder;
    if (bound.refusal != Refusal::None)
        return bound.refusal;
    if (bound.throughListed) {
        // Only while the name the walk found still leads to the file written into.
        struct stat listed;
        struct stat target;
        if (::stat(QFile::encodeName(record.listed).constData(), &listed) != 0 ||
            ::lstat(QFile::encodeName(record.newPath).constData(), &target) != 0 ||
            listed.st_dev != target.st_dev || listed.st_ino != target.st_ino)
            return Refusal::OutsideGiven;
    }
    return Refusal::None;
}

// Refuses record in entry when it is no record the program would have written; true then.
bool refused(const Record& record, const Bound& bound, Entry* entry) {
    entry->refusal = refusalOf(record, bound);
    if (entry->refusal == Refusal::None)
        return false;
    entry->outcome = Outcome::Refused;
    return true;
}

// Files undo gave back their old content, with their identity now: the renames before
// their writes know them by it, since the write took another inode.
using Restored = QHash<QString, EntryIdentity>;

// What undos of later runs gave back, by path: a file renamed by this run and written by a
// later one has another inode once that write was undone, with this run's content.
using GivenBack = QMultiHash<QString, GaveBack>;

bool givenBack(const GivenBack& given, const QString& path, const EntryIdentity& was,
               const struct stat& now) {
    for (auto at = given.constFind(path); at != given.constEnd() && at.key() == path; ++at) {
        if (at->was == was && at->now.matches(now))
            return true;
    }
    return false;
}

Entry undoRename(const Record& record, const Bound& bound, const Restored& restored,
                 const GivenBack& later) {
    Entry entry;
    entry.subject = record.subject;
    entry.oldPath = record.oldPath;
    entry.newPath = record.newPath;
    if (record.failed || record.oldPath == record.newPath) {
        entry.outcome = Outcome::NeverDone;
        return entry;
    }
    if (refused(record, bound, &entry))
        return entry;
    const QByteArray oldName = QFile::encodeName(record.oldPath);
    const QByteArray newName = QFile::encodeName(record.newPath);
    struct stat oldInfo;
    struct stat newInfo;
    const Presence atNew = presence(newName, &newInfo);
    const int newError = errno;
    const Presence atOld = presence(oldName, &oldInfo);
    const int oldError = errno;
    if (atNew == Presence::Unknown || atOld == Presence::Unknown) {
        entry.outcome = Outcome::Failed;
        entry.error = errnoText(atNew == Presence::Unknown ? newError : oldError);
        return entry;
    }
    if (atNew == Presence::Absent) {
        entry.outcome = atOld == Presence::Present ? Outcome::NeverDone : Outcome::SkippedNewGone;
        return entry;
    }
    // A folder that became a file, or the other way round, is not what the run renamed.
    if (S_ISDIR(newInfo.st_mode) != (record.subject == Subject::Folder)) {
        entry.outcome = Outcome::SkippedNewGone;
        return entry;
    }
    // Only the very entry the run renamed goes back: not one made anew under its name since,
    // nor one the user has written to.
    if (!record.identity) {
        entry.outcome = Outcome::Refused;
        entry.refusal = Refusal::NoIdentity;
        return entry;
    }
    const auto given = restored.constFind(record.newPath);
    if (!record.identity->matches(newInfo) &&
        !(given != restored.constEnd() && given->matches(newInfo)) &&
        !givenBack(later, record.newPath, *record.identity, newInfo)) {
        entry.outcome = Outcome::Changed;
        return entry;
    }
    if (atOld == Presence::Present) {
        // A file renamed by link and unlink that the crash caught in between: one file under
        // both names. Taking the new name away leaves it as it was.
        if (!S_ISDIR(newInfo.st_mode) && newInfo.st_dev == oldInfo.st_dev &&
            newInfo.st_ino == oldInfo.st_ino) {
            if (::unlink(newName.constData()) == 0) {
                entry.outcome = Outcome::Undone;
            } else {
                entry.outcome = Outcome::Failed;
                entry.error = errnoText(errno);
            }
            return entry;
        }
        entry.outcome = Outcome::SkippedOldTaken;
        return entry;
    }
    errno = 0;
    if (renameNoReplace(record.newPath, record.oldPath)) {
        entry.outcome = Outcome::Undone;
    } else if (errno == EEXIST) {
        entry.outcome = Outcome::SkippedOldTaken;
    } else {
        entry.outcome = Outcome::Failed;
        entry.error = errnoText(errno);
    }
    return entry;
}

Entry undoCreated(const Record& record, const Bound& bound, bool remove) {
    Entry entry;
    entry.subject = Subject::Created;
    entry.newPath = record.newPath;
    if (!remove) {
        entry.outcome = Outcome::CoverKept;
        return entry;
    }
    if (refused(record, bound, &entry))
        return entry;
    const QByteArray name = QFile::encodeName(record.newPath);
    struct stat info;
    const Presence at = presence(name, &info);
    if (at != Presence::Present) {
        entry.outcome = at == Presence::Absent ? Outcome::CoverGone : Outcome::Failed;
        if (at == Presence::Unknown)
            entry.error = errnoText(errno);
        return entry;
    }
    // Only the very file the run saved goes: not a link, not one the user has changed since.
    QFile file(record.newPath);
    if (!S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly)) {
        entry.outcome = Outcome::CoverChanged;
        return entry;
    }
    {
        const FileDelta::Mapped mapped(file.handle());
        if (!mapped.ok() || FileDelta::digest(mapped.data(), mapped.size()) != record.sha256) {
            entry.outcome = Outcome::CoverChanged;
            return entry;
        }
    }
    file.close();
    if (::unlink(name.constData()) == 0) {
        entry.outcome = Outcome::CoverRemoved;
    } else {
        entry.outcome = Outcome::Failed;
        entry.error = errnoText(errno);
    }
    return entry;
}

// A rename undone moves what undo gave back with it: the file, or everything in the folder.
void follow(const Record& record, Restored* restored) {
    if (record.subject == Subject::File) {
        const auto given = restored->constFind(record.newPath);
        if (given != restored->constEnd()) {
            const EntryIdentity identity = *given;
            restored->remove(record.newPath);
            restored->insert(record.oldPath, identity);
        }
        return;
    }
    const QString prefix = record.newPath + QLatin1Char('/');
    Restored moved;
    for (auto given = restored->cbegin(); given != restored->cend(); ++given) {
        if (given.key().startsWith(prefix))
            moved.insert(record.oldPath + given.key().mid(record.newPath.size()), given.value());
        else
            moved.insert(given.key(), given.value());
    }
    *restored = moved;
}

// Where a written file stands: as the run left it, as it was before, or neither.
enum class Written { AsLeft, AsBefore, Other, Gone, Unreadable };

Written lookAt(const Record& record, QByteArray* content, QString* error) {
    const QByteArray name = QFile::encodeName(record.newPath);
    struct stat info;
    const Presence at = presence(name, &info);
    if (at != Presence::Present) {
        if (at == Presence::Unknown)
            *error = errnoText(errno);
        return at == Presence::Absent ? Written::Gone : Written::Unreadable;
    }
    if (!S_ISREG(info.st_mode))
        return Written::Other;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *error = errnoText(errno);
        return Written::Unreadable;
    }
    const FileDelta::Mapped mapped(fd);
    ::close(fd);
    if (!mapped.ok()) {
        *error = errnoText(EIO);
        return Written::Unreadable;
    }
    const QByteArray digest = FileDelta::digest(mapped.data(), mapped.size());
    if (!record.beforeSha256.isEmpty() && digest == record.beforeSha256)
        return Written::AsBefore;
    // The content tells, not the inode: undoing a later run that wrote the file too gives it
    // back the content this run left under another inode (and so does an undo within this
    // run). Putting the old bytes over exactly these loses nothing.
    if (digest != record.sha256 || mapped.size() != record.afterSize)
        return Written::Other;
    if (content)
        *content = QByteArray(mapped.data(), mapped.size());
    return Written::AsLeft;
}

Entry writtenEntry(const Record& record) {
    Entry entry;
    entry.subject = record.subject;
    entry.newPath = record.newPath;
    return entry;
}

// The outcome of a look that did not find the file as the run left it.
bool settled(Written state, Entry* entry, const QString& error) {
    switch (state) {
    case Written::AsLeft:
        return false;
    case Written::AsBefore:
        entry->outcome = Outcome::NeverDone;
        break;
    case Written::Other:
        entry->outcome = Outcome::Changed;
        break;
    case Written::Gone:
        entry->outcome = Outcome::SkippedNewGone;
        break;
    case Written::Unreadable:
        entry->outcome = Outcome::Failed;
        entry->error = error;
        break;
    }
    return true;
}

// A file given back its old content gets back the time it had before the run too: a tool, or
// the copy that replaceContent() renames over it, leaves the time of now. Nothing depends on
// it, so a time that cannot be set leaves the file as it is.
void keepTime(const Record& record) {
    if (!record.beforeIdentity || record.beforeIdentity->folder)
        return;
    const qint64 nanoseconds = record.beforeIdentity->modifiedNanoseconds;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(nanoseconds / 1000000000);
    times[1].tv_nsec = long(nanoseconds % 1000000000);
    ::utimensat(AT_FDCWD, QFile::encodeName(record.newPath).constData(), times,
                AT_SYMLINK_NOFOLLOW);
}

void remember(const QString& path, Restored* restored) {
    if (const std::optional<EntryIdentity> identity = EntryIdentity::of(path))
        restored->insert(path, *identity);
}

// True when the file of record is as the run left it (content, when asked for, holds it);
// else entry says what undo does with it. A file found as it was before is remembered as
// given back.
bool asLeft(const Record& record, QByteArray* content, Restored* restored, Entry* entry) {
    QString error;
    const Written state = lookAt(record, content, &error);
    if (state == Written::AsBefore)
        remember(record.newPath, restored);
    return !settled(state, entry, error);
}

Entry undoWrite(const Record& record, const Bound& bound, Restored* restored) {
    Entry entry = writtenEntry(record);
    if (record.failed) {
        entry.outcome = Outcome::NeverDone;
        return entry;
    }
    if (refused(record, bound, &entry))
        return entry;
    QByteArray content;
    if (!asLeft(record, &content, restored, &entry))
        return entry;
    const std::optional<QList<FileDelta::Piece>> pieces = FileDelta::fromJson(record.pieces);
    const std::optional<QByteArray> old =
        pieces ? FileDelta::rebuild(*pieces, content.constData(), content.size()) : std::nullopt;
    if (!old || FileDelta::digest(old->constData(), old->size()) != record.beforeSha256) {
        entry.outcome = Outcome::Failed;
        entry.error = QStringLiteral("the journal does not give the old file back");
        return entry;
    }
    const TagWrite::Result put = TagWrite::replaceContent(record.newPath, *old);
    if (!put.written) {
        entry.outcome = Outcome::Failed;
        entry.error = put.why;
        return entry;
    }
    entry.outcome = Outcome::Undone;
    keepTime(record);
    remember(record.newPath, restored);
    return entry;
}

// Runs program with arguments and waits; the output is not needed, the digest tells.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        return QStringLiteral("%1 did not start").arg(program);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(2000);
        return QStringLiteral("%1 did not end").arg(program);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 crashed").arg(program);
    return QString();
}

// The ReplayGain tags of a journaled tool record, as GainTags reads and writes them.
QHash<QString, QStringList> previousFields(const Record& record) {
    QHash<QString, QStringList> fields;
    for (auto field = record.previousTags.begin(); field != record.previousTags.end(); ++field) {
        for (const QJsonValue& value : field.value().toArray())
            fields[field.key()] << value.toString();
    }
    return fields;
}

// vorbisgain's and metaflac's own clean takes their comments out and leaves the others as
// they stand, in their order and spelling, so a file that had none gets back its very bytes;
// TagLib would sort them and write their names in capitals. True when the file carries no
// ReplayGain comment afterwards.
bool cleanedByTool(const Record& record, const UndoTools& tools) {
    const bool metaflac = record.what == QLatin1String("metaflac");
    const QString program = metaflac ? tools.metaflac : tools.vorbisgain;
    if (program.isEmpty())
        return false;
    const QStringList arguments =
        metaflac
            ? QStringList{QStringLiteral("--remove-replay-gain"),
                          QStringLiteral("--preserve-modtime"), record.newPath}
            : QStringList{QStringLiteral("--clean"), QStringLiteral("--quiet"), record.newPath};
    // vorbisgain writes a copy over the file: it gets the file's owner, mode and attributes.
    const ToolFiles::Original original(record.newPath);
    if (!runTool(program, arguments).isEmpty() || !original.giveTo(record.newPath).isEmpty())
        return false;
    const std::optional<QHash<QString, QStringList>> now =
        GainTags::replayGainFields(record.newPath);
    return now && now->isEmpty();
}

// A file handed to a tool whose end the run did not write down (it was stopped, killed or
// crashed while the tool worked): the tool may have changed it or not. True when it did, and
// undo takes it back; else entry says what undo does with it. vorbisgain and metaflac change
// the ReplayGain tags alone, and those tell; mp3gain and aacgain write a new file (or at least
// a tag), and its identity tells.
bool changedByUnfinishedTool(const Record& record, const GivenBack& later, Entry* entry) {
    const QByteArray name = QFile::encodeName(record.newPath);
    struct stat info;
    const Presence at = presence(name, &info);
    if (at != Presence::Present) {
        entry->outcome = at == Presence::Absent ? Outcome::SkippedNewGone : Outcome::Failed;
        entry->error = at == Presence::Absent ? QString() : errnoText(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        entry->outcome = Outcome::Changed;
        return false;
    }
    const bool tagsOnly =
        record.what == QLatin1String("vorbisgain") || record.what == QLatin1String("metaflac");
    const qint64 change = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    const bool untouched = record.beforeIdentity && record.beforeIdentity->matches(info) &&
                           record.beforeChange != 0 && record.beforeChange == change;
    bool changed = false;
    if (untouched) {
        changed = false;
    } else if (tagsOnly) {
        const std::optional<QHash<QString, QStringList>> now =
            GainTags::replayGainFields(record.newPath);
        changed = !now || *now != previousFields(record);
    } else if (record.beforeIdentity) {
        changed = !record.beforeIdentity->matches(info) &&
                  !givenBack(later, record.newPath, *record.beforeIdentity, info);
    }
    if (!changed)
        entry->outcome = Outcome::NeverDone;
    return changed;
}

Entry undoTool(const Record& record, const Bound& bound, const UndoTools& tools,
               const GivenBack& later, Restored* restored) {
    Entry entry = writtenEntry(record);
    if (record.failed) {
        entry.outcome = Outcome::NeverDone;
        return entry;
    }
    if (refused(record, bound, &entry))
        return entry;
    if (!record.done) {
        if (!changedByUnfinishedTool(record, later, &entry))
            return entry;
    } else if (!asLeft(record, nullptr, restored, &entry)) {
        return entry;
    }
    QString error;
    const bool mp3gain = record.what == QLatin1String("mp3gain");
    if (mp3gain || record.what == QLatin1String("aacgain")) {
        // The tool keeps its undo data in the file: -u gives the frames their old gain, -s d
        // takes its tag away again, which leaves the file as it was before it came.
        const QString program = mp3gain ? tools.mp3gain : tools.aacgain;
        if (program.isEmpty()) {
            entry.outcome = Outcome::Failed;
            entry.error = QStringLiteral("%1 is not there").arg(record.what);
            return entry;
        }
        // The tool writes a copy over the file: it gets the file's owner, mode and attributes.
        const ToolFiles::Original original(record.newPath);
        error = runTool(program, {QStringLiteral("-u"), record.newPath});
        if (error.isEmpty())
            error = runTool(program, {QStringLiteral("-s"), QStringLiteral("d"), record.newPath});
        if (error.isEmpty())
            error = original.giveTo(record.newPath);
    } else if (record.what == QLatin1String("vorbisgain") ||
               record.what == QLatin1String("metaflac")) {
        const QHash<QString, QStringList> before = previousFields(record);
        if (!(before.isEmpty() && cleanedByTool(record, tools))) {
            const GainTags::WriteResult put = GainTags::restoreReplayGain(record.newPath, before);
            error = put.written ? QString() : put.why;
        }
    } else {
        entry.outcome = Outcome::Refused;
        entry.refusal = Refusal::NotClean;
        return entry;
    }
    if (!error.isEmpty()) {
        entry.outcome = Outcome::Failed;
        entry.error = error;
        return entry;
    }
    entry.outcome = Outcome::Undone;
    keepTime(record);
    remember(record.newPath, restored);
    return entry;
}

// What undos of the runs after the one at journalPath gave back.
GivenBack givenBackAfter(const QString& journalPath) {
    GivenBack given;
    const QStringList paths = JournalFiles::journals();
    const qsizetype at = paths.indexOf(journalPath);
    for (qsizetype i = at + 1; at >= 0 && i < paths.size(); ++i) {
        for (const GaveBack& back : readJournal(paths.at(i)).gaveBack)
            given.insert(back.path, back);
    }
    return given;
}

// A folder renamed back takes the paths below it along.
void followFolder(const Record& record, GivenBack* given) {
    const QString prefix = record.newPath + QLatin1Char('/');
    GivenBack moved;
    for (auto at = given->cbegin(); at != given->cend(); ++at) {
        GaveBack back = at.value();
        if (back.path.startsWith(prefix))
            back.path = record.oldPath + back.path.mid(record.newPath.size());
        moved.insert(back.path, back);
    }
    *given = moved;
}

bool appendLines(const QString& path, bool endsWithNewline, const QByteArray& lines,
                 QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error = QStringLiteral("Cannot write the journal %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = (endsWithNewline ? QByteArray() : QByteArray("\n")) + lines;
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        *error = QStringLiteral("Cannot write the journal %1: %2").arg(path, errnoText(errno));
        return false;
    }
    return true;
}

bool markUndone(const QString& path, bool endsWithNewline, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *error =
            QStringLiteral("Cannot mark the journal %1 undone: %2").arg(path, file.errorString());
        return false;
    }
    // A torn last line must not swallow the marker.
    QByteArray bytes = endsWithNewline ? QByteArray() : QByteArray("\n");
    bytes += JournalFormat::line({{QStringLiteral("op"), QStringLiteral("undone")},
                                  {QStringLiteral("time"), JournalFormat::now()}});
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        *error =
            QStringLiteral("Cannot mark the journal %1 undone: %2").arg(path, errnoText(errno));
        return false;
    }
    return true;
}

} // namespace

bool UndoReport::complete() const {
    return journalRead && std::none_of(entries.begin(), entries.end(), [](const Entry& entry) {
               switch (entry.outcome) {
               case Outcome::SkippedOldTaken:
               case Outcome::SkippedNewGone:
               case Outcome::Failed:
               case Outcome::Changed:
               case Outcome::Refused:
               case Outcome::FollowsChanged:
                   return true;
               default:
                   return false;
               }
           });
}

int UndoReport::count(Outcome outcome) const {
    return int(std::count_if(entries.begin(), entries.end(),
                             [outcome](const Entry& entry) { return entry.outcome == outcome; }));
}

UndoReport undoRun(const QString& journalPath, bool removeCreatedFiles, IfUndone ifUndone,
                   const UndoTools& tools) {
    UndoReport report;
    report.journalPath = journalPath;
    if (!QFile::exists(journalPath)) {
        report.error =
            QStringLiteral("Cannot read the journal %1: it is not there").arg(journalPath);
        return report;
    }
    JournalLock lock;
    if (!lock.acquire(JournalLock::Mode::Exclusive)) {
        report.busy = lock.busy();
        report.error = lock.errorString();
        return report;
    }
    // Read under the lock: what another undo did up to now is in it.
    const Journal journal = readJournal(journalPath);
    if (!journal.readable) {
        report.error = journal.error;
        return report;
    }
    if (journal.tooNew) {
        report.tooNew = true;
        report.format = journal.format;
        report.error = QStringLiteral("The journal %1 is of format %2, newer than %3")
                           .arg(journalPath)
                           .arg(journal.format)
                           .arg(JournalFormat::version);
        return report;
    }
    report.journalRead = true;
    report.wasUndone = journal.undone;
    if (journal.undone && ifUndone == IfUndone::Stop) {
        report.markedUndone = true;
        return report;
    }
    // Newest first: the renamer renames the files, then the folders deeper ones first, so
    // this gives the folders their old names before the files are looked for in them.
    Restored restored;
    GivenBack later = givenBackAfter(journalPath);
    QByteArray gaveBack;
    // Files a step was not undone for, at the names they had before it: their earlier steps
    // are left as well, so that a file changed since the run is named once, not once a step.
    QSet<QString> leftAlone;
    // Each damaged line is named: it may have been a step of the run.
    for (const int line : journal.damagedLines) {
        Entry entry;
        entry.outcome = Outcome::Refused;
        entry.refusal = Refusal::Damaged;
        entry.line = line;
        report.entries << entry;
    }
    Bounds bounds = boundsOf(journal);
    const QList<Bound> bound = judged(journal, &bounds);
    for (auto record = journal.records.crbegin(); record != journal.records.crend(); ++record) {
        const Bound& judgement = bound.at(journal.records.crend() - record - 1);
        const bool ofFile =
            record->subject != Subject::Folder && record->subject != Subject::Created;
        if (ofFile && leftAlone.contains(record->newPath)) {
            Entry entry;
            entry.subject = record->subject;
            entry.oldPath = record->oldPath;
            entry.newPath = record->newPath;
            entry.outcome = record->failed ? Outcome::NeverDone : Outcome::FollowsChanged;
            if (record->subject == Subject::File && !record->failed)
                leftAlone.insert(record->oldPath);
            report.entries << entry;
            continue;
        }
        switch (record->subject) {
        case Subject::Created:
            report.entries << undoCreated(*record, judgement, removeCreatedFiles);
            break;
        case Subject::Written:
            report.entries << undoWrite(*record, judgement, &restored);
            break;
        case Subject::Tool:
            report.entries << undoTool(*record, judgement, tools, later, &restored);
            break;
        case Subject::File:
        case Subject::Folder:
            report.entries << undoRename(*record, judgement, restored, later);
            if (report.entries.last().outcome == Outcome::Undone) {
                follow(*record, &restored);
                if (record->subject == Subject::Folder)
                    followFolder(*record, &later);
            }
            break;
        }
        report.entries.last().line = record->line;
        const Outcome outcome = report.entries.last().outcome;
        // Written down for the undo of an earlier run, whose renames know the file by the
        // identity it had before this run changed it.
        if (outcome == Outcome::Undone && record->beforeIdentity &&
            (record->subject == Subject::Written || record->subject == Subject::Tool)) {
            if (const std::optional<EntryIdentity> now = EntryIdentity::of(record->newPath)) {
                gaveBack +=
                    JournalFormat::line({{QStringLiteral("op"), QStringLiteral("gaveback")},
                                         {QStringLiteral("path"), record->newPath},
                                         {QStringLiteral("was"), record->beforeIdentity->toJson()},
                                         {QStringLiteral("now"), now->toJson()},
                                         {QStringLiteral("time"), JournalFormat::now()}});
            }
        }
        if (ofFile && outcome != Outcome::Undone && outcome != Outcome::NeverDone) {
            leftAlone.insert(record->newPath);
            if (record->subject == Subject::File)
                leftAlone.insert(record->oldPath);
        }
    }
    bool endsWithNewline = journal.endsWithNewline;
    if (!gaveBack.isEmpty() && appendLines(journalPath, endsWithNewline, gaveBack, &report.error))
        endsWithNewline = true;
    if (journal.undone) {
        report.markedUndone = true;
    } else if (report.complete()) {
        report.markedUndone = markUndone(journalPath, endsWithNewline, &report.error);
    }
    return report;
}

bool unfinishedToolChanged(const Record& record) {
    if (record.subject != Subject::Tool || record.done || record.failed)
        return false;
    Entry entry;
    return changedByUnfinishedTool(record, GivenBack(), &entry);
}

} // namespace JournalUndo
