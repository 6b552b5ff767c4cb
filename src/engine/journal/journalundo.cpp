#include "journal/journalundo.h"

#include "journal/journalfiles.h"
#include "rename/saferename.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

Refusal refusalOf(const Record& record) {
    if (!JournalFormat::isCleanAbsolute(record.newPath) ||
        (record.subject != Subject::Created && !JournalFormat::isCleanAbsolute(record.oldPath)))
        return Refusal::NotClean;
    if (record.subject != Subject::Created &&
        !JournalFormat::shareParent(record.oldPath, record.newPath))
        return Refusal::NotOneFolder;
    return Refusal::None;
}

Entry undoRename(const Record& record) {
    Entry entry;
    entry.subject = record.subject;
    entry.oldPath = record.oldPath;
    entry.newPath = record.newPath;
    if (record.failed || record.oldPath == record.newPath) {
        entry.outcome = Outcome::NeverDone;
        return entry;
    }
    entry.refusal = refusalOf(record);
    if (entry.refusal != Refusal::None) {
        entry.outcome = Outcome::Refused;
        return entry;
    }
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
    if (!record.identity->matches(newInfo)) {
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

Entry undoCreated(const Record& record, bool remove) {
    Entry entry;
    entry.subject = Subject::Created;
    entry.newPath = record.newPath;
    if (!remove) {
        entry.outcome = Outcome::CoverKept;
        return entry;
    }
    entry.refusal = refusalOf(record);
    if (entry.refusal != Refusal::None) {
        entry.outcome = Outcome::Refused;
        return entry;
    }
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
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly) || !hash.addData(&file) ||
        hash.result().toHex() != record.sha256) {
        entry.outcome = Outcome::CoverChanged;
        return entry;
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

UndoReport undoRun(const QString& journalPath, bool removeCreatedFiles, IfUndone ifUndone) {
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
    report.journalRead = true;
    report.wasUndone = journal.undone;
    if (journal.undone && ifUndone == IfUndone::Stop) {
        report.markedUndone = true;
        return report;
    }
    // Newest first: the renamer renames the files, then the folders deeper ones first, so
    // this gives the folders their old names before the files are looked for in them.
    for (auto record = journal.records.crbegin(); record != journal.records.crend(); ++record) {
        report.entries << (record->subject == Subject::Created
                               ? undoCreated(*record, removeCreatedFiles)
                               : undoRename(*record));
    }
    if (journal.undone) {
        report.markedUndone = true;
    } else if (report.complete()) {
        report.markedUndone = markUndone(journalPath, journal.endsWithNewline, &report.error);
    }
    return report;
}

} // namespace JournalUndo
