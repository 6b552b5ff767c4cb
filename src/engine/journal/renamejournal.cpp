#include "journal/renamejournal.h"

#include "rename/saferename.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString journalSuffix = QStringLiteral(".jsonl");

QString now() {
    const QDateTime time = QDateTime::currentDateTime();
    // With its offset, so that the time stays right when read in another zone.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QByteArray line(const QJsonObject& record) {
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes a folder's entries (a new file in it) durable. A file system that cannot sync a
// folder says EINVAL; there is nothing more to be done then.
bool syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Journal names sort by the time they were made, oldest first.
QStringList journalNames(const QDir& folder) {
    return folder.entryList({QLatin1Char('*') + journalSuffix}, QDir::Files | QDir::Hidden,
                            QDir::Name);
}

void pruneOldJournals(const QString& keep) {
    const QDir folder(RenameJournal::folder());
    QStringList names = journalNames(folder);
    names.removeAll(QFileInfo(keep).fileName());
    // Our own journal is one of the kept runs.
    while (names.size() > RenameJournal::keptRuns - 1)
        QFile::remove(folder.filePath(names.takeFirst()));
}

} // namespace

QString RenameJournal::folder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Tavlin/Sonvel/journal");
}

RenameJournal::RenameJournal() = default;

RenameJournal::~RenameJournal() = default;

QString RenameJournal::path() const {
    return file.isOpen() ? file.fileName() : QString();
}

QString RenameJournal::errorString() const {
    return error;
}

bool RenameJournal::create() {
    const QString folderPath = folder();
    const QDir dir(folderPath);
    if (!dir.exists()) {
        if (!QDir().mkpath(folderPath)) {
            error = QStringLiteral("Cannot make the journal folder %1").arg(folderPath);
            return false;
        }
        // The new folder's own entry must survive a power cut as well.
        syncFolder(QFileInfo(folderPath).absolutePath());
    }
    // UTC, so that a change of the clocks does not reorder the runs; the process id and a
    // counter tell apart runs begun in the same millisecond.
    static std::atomic<int> counter{0};
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    const QString pid = QString::number(::getpid()).rightJustified(10, QLatin1Char('0'));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1-%2-%3%4")
                                 .arg(stamp, pid)
                                 .arg(counter++, 4, 10, QLatin1Char('0'))
                                 .arg(journalSuffix);
        file.setFileName(dir.filePath(name));
        // Unbuffered: a write that reports success has reached the kernel, nothing lingers
        // in a buffer to be written later.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::NewOnly |
                          QIODevice::Unbuffered,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return true;
        if (!file.exists()) {
            error = QStringLiteral("Cannot create the journal %1: %2")
                        .arg(file.fileName(), file.errorString());
            return false;
        }
    }
    error = QStringLiteral("Cannot find a free journal name in %1").arg(folderPath);
    return false;
}

bool RenameJournal::append(const QByteArray& lines) {
    const bool first = !file.isOpen();
    QByteArray bytes;
    if (first) {
        if (!create())
            return false;
        QJsonObject begin{{QStringLiteral("op"), QStringLiteral("begin")},
                          {QStringLiteral("format"), 1},
                          {QStringLiteral("time"), now()}};
        bytes = line(begin);
    } else if (tornTail) {
        // A failed write may have left half a line: end it, the reader skips it.
        bytes = "\n";
    }
    bytes += lines;
    QString failure;
    if (file.write(bytes) != bytes.size() || !file.flush())
        failure = file.errorString();
    else if (::fsync(file.handle()) != 0)
        failure = errnoText(errno);
    else if (first && !syncFolder(QFileInfo(file.fileName()).absolutePath()))
        failure = errnoText(errno);
    const bool written = failure.isEmpty();
    if (!written) {
        error = QStringLiteral("Cannot write the journal %1: %2").arg(file.fileName(), failure);
        if (first) {
            // Nothing of this journal can be relied on: begin anew with the next record.
            const QString name = file.fileName();
            file.close();
            QFile::remove(name);
        } else {
            tornTail = true;
        }
        return false;
    }
    tornTail = false;
    if (first)
        pruneOldJournals(file.fileName());
    return true;
}

bool RenameJournal::recordRename(const QString& oldPath, const QString& newPath, EntryKind kind) {
    QJsonObject record{{QStringLiteral("op"), QStringLiteral("rename")},
                       {QStringLiteral("n"), ++renameAttempts},
                       {QStringLiteral("kind"), kind == EntryKind::Folder ? QStringLiteral("folder")
                                                                          : QStringLiteral("file")},
                       {QStringLiteral("old"), oldPath},
                       {QStringLiteral("new"), newPath},
                       {QStringLiteral("time"), now()}};
    if (!append(line(record)))
        return false;
    // Numbered by attempt: a record that reached the file although its write was reported
    // failed keeps a number of its own.
    lastRename = renameAttempts;
    lastRenameFailed = false;
    return true;
}

bool RenameJournal::recordFailed() {
    if (lastRename == 0 || lastRenameFailed)
        return true;
    QJsonObject record{{QStringLiteral("op"), QStringLiteral("failed")},
                       {QStringLiteral("n"), lastRename},
                       {QStringLiteral("time"), now()}};
    if (!append(line(record)))
        return false;
    lastRenameFailed = true;
    return true;
}

QByteArray RenameJournal::contentDigest(const QByteArray& content) {
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

bool RenameJournal::recordCreated(const QString& path, const QByteArray& content) {
    return recordCreatedDigest(path, contentDigest(content));
}

bool RenameJournal::recordCreatedDigest(const QString& path, const QByteArray& digest) {
    QJsonObject record{{QStringLiteral("op"), QStringLiteral("created")},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("sha256"), QString::fromLatin1(digest)},
                       {QStringLiteral("time"), now()}};
    return append(line(record));
}

namespace JournalUndo {

namespace {

struct Record {
    Subject subject = Subject::File;
    QString oldPath;
    QString newPath;
    QByteArray sha256;
    int number = 0;
    bool failed = false;
};

struct Journal {
    bool readable = false;
    QString error;
    QDateTime begun;
    QList<Record> records;
    bool undone = false;
    bool endsWithNewline = true;
};

Journal readJournal(const QString& path) {
    Journal journal;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        journal.error =
            QStringLiteral("Cannot read the journal %1: %2").arg(path, file.errorString());
        return journal;
    }
    journal.readable = true;
    const QByteArray all = file.readAll();
    journal.endsWithNewline = all.isEmpty() || all.endsWith('\n');
    QHash<int, qsizetype> renameAt;
    for (const QByteArray& text : all.split('\n')) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        // A line cut short by a crash, or anything else that is no record, is passed over.
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject record = document.object();
        const QString op = record.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("begin")) {
            journal.begun = QDateTime::fromString(record.value(QStringLiteral("time")).toString(),
                                                  Qt::ISODateWithMs);
        } else if (op == QLatin1String("rename")) {
            Record entry;
            const QString kind = record.value(QStringLiteral("kind")).toString();
            if (kind != QLatin1String("file") && kind != QLatin1String("folder"))
                continue;
            entry.subject = kind == QLatin1String("folder") ? Subject::Folder : Subject::File;
            entry.oldPath = record.value(QStringLiteral("old")).toString();
            entry.newPath = record.value(QStringLiteral("new")).toString();
            entry.number = record.value(QStringLiteral("n")).toInt();
            if (entry.oldPath.isEmpty() || entry.newPath.isEmpty())
                continue;
            renameAt.insert(entry.number, journal.records.size());
            journal.records << entry;
        } else if (op == QLatin1String("failed")) {
            const auto at = renameAt.constFind(record.value(QStringLiteral("n")).toInt());
            if (at != renameAt.constEnd())
                journal.records[*at].failed = true;
        } else if (op == QLatin1String("created")) {
            Record entry;
            entry.subject = Subject::Created;
            entry.newPath = record.value(QStringLiteral("path")).toString();
            entry.sha256 = record.value(QStringLiteral("sha256")).toString().toLatin1();
            if (!entry.newPath.isEmpty())
                journal.records << entry;
        } else if (op == QLatin1String("undone")) {
            journal.undone = true;
        }
    }
    if (!journal.begun.isValid())
        journal.begun = QFileInfo(path).birthTime().isValid() ? QFileInfo(path).birthTime()
                                                              : QFileInfo(path).lastModified();
    return journal;
}

RunInfo infoOf(const QString& path, const Journal& journal) {
    RunInfo info;
    info.path = path;
    info.time = journal.begun;
    info.undone = journal.undone;
    for (const Record& record : journal.records) {
        if (record.subject == Subject::Created)
            ++info.createdFiles;
        else if (!record.failed)
            ++(record.subject == Subject::Folder ? info.folderRenames : info.fileRenames);
    }
    return info;
}

// Whether anything (a dangling link too) is at path; errno tells the caller why not.
enum class Presence { Present, Absent, Unknown };

Presence presence(const QByteArray& path, struct stat* info) {
    if (::lstat(path.constData(), info) == 0)
        return Presence::Present;
    return errno == ENOENT || errno == ENOTDIR ? Presence::Absent : Presence::Unknown;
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
    bytes +=
        line({{QStringLiteral("op"), QStringLiteral("undone")}, {QStringLiteral("time"), now()}});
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
               return entry.outcome == Outcome::SkippedOldTaken ||
                      entry.outcome == Outcome::SkippedNewGone || entry.outcome == Outcome::Failed;
           });
}

int UndoReport::count(Outcome outcome) const {
    return int(std::count_if(entries.begin(), entries.end(),
                             [outcome](const Entry& entry) { return entry.outcome == outcome; }));
}

QList<RunInfo> listRuns() {
    const QDir folder(RenameJournal::folder());
    QStringList names = journalNames(folder);
    QList<RunInfo> runs;
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        const QString path = folder.filePath(*name);
        const Journal journal = readJournal(path);
        if (journal.readable)
            runs << infoOf(path, journal);
    }
    return runs;
}

std::optional<RunInfo> lastRun() {
    for (const RunInfo& run : listRuns()) {
        if (!run.undone)
            return run;
    }
    return std::nullopt;
}

UndoReport undoRun(const QString& journalPath, bool removeCreatedFiles) {
    UndoReport report;
    report.journalPath = journalPath;
    const Journal journal = readJournal(journalPath);
    if (!journal.readable) {
        report.error = journal.error;
        return report;
    }
    report.journalRead = true;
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
