#include "journal/renamejournal.h"

#include "journal/journalrecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString journalSuffix = QStringLiteral(".jsonl");

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void pruneOldJournals(const QString& keep) {
    QStringList paths = JournalFiles::journals();
    paths.removeAll(keep);
    // Our own journal is one of the kept runs.
    while (paths.size() > JournalFiles::keptRuns - 1)
        QFile::remove(paths.takeFirst());
}

// The path as the rename will address it, absolute in any case: undo may run elsewhere.
QString absolute(const QString& path) {
    return QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

RenameJournal::RenameJournal() = default;

RenameJournal::~RenameJournal() = default;

QString RenameJournal::path() const {
    return file.fileName();
}

QString RenameJournal::errorString() const {
    return error;
}

void RenameJournal::close() {
    file.close();
    lock.release();
}

bool RenameJournal::create() {
    if (!lock.acquire(JournalLock::Mode::Shared)) {
        error = lock.errorString();
        return false;
    }
    const QDir dir(folder());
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
            break;
        }
    }
    if (!file.isOpen() && error.isEmpty())
        error = QStringLiteral("Cannot find a free journal name in %1").arg(dir.path());
    file.setFileName(QString());
    lock.release();
    return false;
}

bool RenameJournal::append(const QByteArray& lines) {
    const bool first = !file.isOpen();
    QByteArray bytes;
    if (first) {
        if (!create())
            return false;
        const QJsonObject begin{{QStringLiteral("op"), QStringLiteral("begin")},
                                {QStringLiteral("format"), JournalFormat::version},
                                {QStringLiteral("time"), JournalFormat::now()}};
        bytes = JournalFormat::line(begin);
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
    else if (first && !JournalFiles::syncFolder(QFileInfo(file.fileName()).absolutePath()))
        failure = errnoText(errno);
    if (!failure.isEmpty()) {
        error = QStringLiteral("Cannot write the journal %1: %2").arg(file.fileName(), failure);
        if (first) {
            // Nothing of this journal can be relied on: begin anew with the next record.
            const QString name = file.fileName();
            file.close();
            file.setFileName(QString());
            QFile::remove(name);
            lock.release();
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
                       {QStringLiteral("old"), absolute(oldPath)},
                       {QStringLiteral("new"), absolute(newPath)},
                       {QStringLiteral("time"), JournalFormat::now()}};
    // Without it (the entry cannot be looked at, so the rename is bound to fail) undo will
    // not rename the entry back.
    if (const std::optional<EntryIdentity> identity = EntryIdentity::of(oldPath))
        record.insert(QStringLiteral("id"), identity->toJson());
    if (!append(JournalFormat::line(record)))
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
    const QJsonObject record{{QStringLiteral("op"), QStringLiteral("failed")},
                             {QStringLiteral("n"), lastRename},
                             {QStringLiteral("time"), JournalFormat::now()}};
    if (!append(JournalFormat::line(record)))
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
    const QJsonObject record{{QStringLiteral("op"), QStringLiteral("created")},
                             {QStringLiteral("path"), absolute(path)},
                             {QStringLiteral("sha256"), QString::fromLatin1(digest)},
                             {QStringLiteral("time"), JournalFormat::now()}};
    return append(JournalFormat::line(record));
}
