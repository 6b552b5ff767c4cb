/*
 * Writes down a run's renames, file writes and tool changes as JSON lines, each synced to disk
 * before success is reported. The record methods build a JSON object and hand its line to
 * append(), some through appendRecord(), which adds the time. append() does the disk work under
 * the mutex and, for the first record, has create() take the shared lock and open a new file. What
 * recordGiven() gets before that waits in givenLines and goes out right after the begin line. A
 * failed step leaves its reason in error, and after close() nothing more is accepted.
 */
#include "journal/renamejournal.h"

#include "journal/filedelta.h"
#include "journal/journalrecord.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString journalSuffix = QStringLiteral(".jsonl");

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// keep is taken out of the list before counting, so it must be spelled as JournalFiles::journals()
// spells it, or it counts as one more run. Files go from the front of the list, which relies on
// the oldest coming first.
void pruneOldJournals(const QString& keep) {
    QStringList paths = JournalFiles::journals();
    paths.removeAll(keep);
    // Our own journal is one of the kept runs.
    while (paths.size() > JournalFiles::keptRuns - 1)
        QFile::remove(paths.takeFirst());
}

// The path as the rename will address it, absolute in any case: undo may run elsewhere.
QString absolute(const QString& path) {
    // A relative path is resolved against the working directory at the time of the call: in
    // /music, a/b.mp3 becomes /music/a/b.mp3. An absolute path passes unchanged, with any ".."
    // still in it.
    return QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

RenameJournal::RenameJournal() = default;

RenameJournal::~RenameJournal() = default;

// QFile keeps its name when closed, so this still answers after close(). When the first record
// fails the name is blanked again, so no path is given for a journal that did not come about.
QString RenameJournal::path() const {
    return file.fileName();
}

QString RenameJournal::errorString() const {
    const QMutexLocker locker(&mutex);
    return error;
}

// errorString() takes the mutex, which is not recursive, so this must not be called with it held.
LogEntry RenameJournal::failureEntry() const {
    return LogEntry(LogEntry::JournalWriteFailed, folder(), QString(), errorString());
}

// Waits for a record in progress, since append() holds the mutex throughout. The closed flag is
// needed beside the closed file: append() takes a file that is not open for a run without a
// journal yet, and would begin a new one. The lock goes last, when the file is already closed.
void RenameJournal::close() {
    const QMutexLocker locker(&mutex);
    closed = true;
    file.close();
    lock.release();
}

// Called by append() with the mutex held, hence error is set directly: setError() would deadlock
// here. On success the lock stays held and the file open; on failure both are given up, so that
// the next record can try again.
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
    // Padding to a fixed width makes the names sort as text in number order: process 99 and
    // process 100 become 0000000099 and 0000000100, where unpadded "100" would come before "99".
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
        // NewOnly makes open() fail on a name already in use; then the file exists and the next
        // counter value is tried. If there is no such file, the failure has another cause, such as
        // a folder that cannot be written to, and another name would not help.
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

// The one way to the disk for every record. The mutex is held from the check of closed to the end,
// so lines from several threads do not mix and close() cannot come in between. True is returned
// only after the sync.
bool RenameJournal::append(const QByteArray& lines) {
    const QMutexLocker locker(&mutex);
    if (closed) {
        error = QStringLiteral("The run is over, its journal takes no more");
        return false;
    }
    const bool first = !file.isOpen();
    QByteArray bytes;
    if (first) {
        if (!create())
            return false;
        const QJsonObject begin{{QStringLiteral("op"), QStringLiteral("begin")},
                                {QStringLiteral("format"), JournalFormat::version},
                                {QStringLiteral("time"), JournalFormat::now()}};
        // The begin line, the given entries and the first record go out in a single write, so they
        // succeed or fail together.
        bytes = JournalFormat::line(begin) + givenLines;
    } else if (tornTail) {
        // A failed write may have left half a line: end it, the reader skips it.
        bytes = "\n";
    }
    bytes += lines;
    const qint64 sizeBefore = first ? 0 : file.size();
    QString failure;
    // A short write counts as a failure. fsync() makes the file's content durable, but the name of
    // a new file lives in its folder, so the first record syncs that too; without it a power cut
    // could lose the whole journal.
    if (file.write(bytes) != bytes.size() || !file.flush())
        failure = file.errorString();
    else if (::fsync(file.handle()) != 0 ||
             (first && !JournalFiles::syncFolder(QFileInfo(file.fileName()).absolutePath())))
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
            // Half a line would be a damaged line that undo names: cut it off again, or, when
            // that fails too, end it with the next record.
            tornTail = ::ftruncate(file.handle(), sizeBefore) != 0 || ::fsync(file.handle()) != 0;
        }
        return false;
    }
    tornTail = false;
    // Only now that the new journal is on disk are the given lines dropped and old journals
    // deleted. A failed first record keeps givenLines, and the next attempt writes them again.
    if (first) {
        givenLines.clear();
        pruneOldJournals(file.fileName());
    }
    return true;
}

// The identity is read from oldPath, so this has to run while the entry still has that name. A
// number is used up even when the write fails: if attempt 1 fails and attempt 2 is written, the
// record has n 2 and lastRename goes from 0 to 2.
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

// Goes by lastRename, which a recordRename() that returned false leaves at the earlier rename, so
// call it only after one that returned true. With no rename yet, or one already marked, there is
// nothing to write and the answer is true. If the write fails the mark is not set, and a second
// call tries again.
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
    return FileDelta::digest(content.constData(), content.size());
}

bool RenameJournal::recordCreated(const QString& path, const QByteArray& content) {
    return recordCreatedDigest(path, contentDigest(content));
}

// The file is not read here: the digest stands for the bytes the caller saved, so a change made to
// the file since then is not taken for the run's own content.
bool RenameJournal::recordCreatedDigest(const QString& path, const QByteArray& digest) {
    const QJsonObject record{{QStringLiteral("op"), QStringLiteral("created")},
                             {QStringLiteral("path"), absolute(path)},
                             {QStringLiteral("sha256"), QString::fromLatin1(digest)},
                             {QStringLiteral("time"), JournalFormat::now()}};
    return append(JournalFormat::line(record));
}

bool RenameJournal::recordGiven(const QStringList& paths) {
    QJsonArray entries;
    for (const QString& path : paths) {
        // As the run will spell the paths below it, and as undo finds them.
        const QString given = QDir::cleanPath(absolute(path));
        const std::optional<EntryIdentity> identity = EntryIdentity::of(given);
        QFileInfo info(given);
        QJsonObject entry{{QStringLiteral("path"), given},
                          {QStringLiteral("kind"),
                           info.isDir() ? QStringLiteral("folder") : QStringLiteral("file")}};
        if (identity)
            entry.insert(QStringLiteral("id"), identity->toJson());
        // The program writes into a file through its real path: a given folder reached
        // through a link holds those too.
        const QString real = info.canonicalFilePath();
        // canonicalFilePath() is empty for a path that does not exist, and then, as when no link
        // is involved, the entry has no "real".
        if (!real.isEmpty() && real != given)
            entry.insert(QStringLiteral("real"), real);
        entries.append(entry);
    }
    if (entries.isEmpty())
        return true;
    const QByteArray line = JournalFormat::line({{QStringLiteral("op"), QStringLiteral("given")},
                                                 {QStringLiteral("entries"), entries},
                                                 {QStringLiteral("time"), JournalFormat::now()}});
    {
        // The mutex is held only to look at the state and to store the line. It must be free again
        // before append(), which locks it itself. After close() the line goes to append() as well,
        // which refuses it and sets the error.
        const QMutexLocker locker(&mutex);
        if (!closed && !file.isOpen()) {
            givenLines += line;
            return true;
        }
    }
    return append(line);
}

namespace {

QString kindName(RenameJournal::WriteKind kind) {
    return kind == RenameJournal::WriteKind::Picture ? QStringLiteral("picture")
                                                     : QStringLiteral("gain");
}

// The size is stored as text, which keeps every digit; a JSON number read as a double is exact
// only up to 2^53.
QJsonObject stateOf(const QByteArray& digest, qint64 size) {
    return {{QStringLiteral("sha256"), QString::fromLatin1(digest)},
            {QStringLiteral("size"), QString::number(size)}};
}

} // namespace

// For code that does not hold the mutex. append() and create() run under it and assign error
// directly.
void RenameJournal::setError(const QString& text) {
    const QMutexLocker locker(&mutex);
    error = text;
}

// Numbers start at 1, which leaves 0 free as the failure value of the methods that return one. A
// number whose record then fails to be written is not used again.
int RenameJournal::nextWrite() {
    const QMutexLocker locker(&mutex);
    return ++writes;
}

bool RenameJournal::appendRecord(const QJsonObject& record) {
    QJsonObject stamped = record;
    stamped.insert(QStringLiteral("time"), JournalFormat::now());
    return append(JournalFormat::line(stamped));
}

namespace {

// The name the run knows a file by, beside the path written into, when they differ.
void addListed(QJsonObject* record, const QString& path, const QString& listed) {
    // Both names are made absolute before they are compared, so a relative and an absolute
    // spelling of one path do not count as different.
    if (!listed.isEmpty() && absolute(listed) != absolute(path))
        record->insert(QStringLiteral("listed"), absolute(listed));
}

} // namespace

// Everything is read through the two descriptors, and path only goes into the record and the
// messages: before the rename that name still leads to the old file. The "id" is taken from the
// copy, the file that will have the name afterwards, and "beforeId" from the one it replaces.
// Digests and pieces come from the same mappings, so they describe the same bytes.
int RenameJournal::recordWrite(const QString& path, WriteKind kind, int before, int after,
                               const QString& listed) {
    struct stat afterInfo = {};
    if (::fstat(after, &afterInfo) != 0) {
        setError(QStringLiteral("Cannot look at the copy of %1: %2").arg(path, errnoText(errno)));
        return 0;
    }
    struct stat beforeInfo = {};
    if (::fstat(before, &beforeInfo) != 0) {
        setError(QStringLiteral("Cannot look at %1: %2").arg(path, errnoText(errno)));
        return 0;
    }
    const FileDelta::Mapped old(before);
    const FileDelta::Mapped now(after);
    if (!old.ok() || !now.ok()) {
        setError(QStringLiteral("Cannot read %1: %2").arg(path, errnoText(errno ? errno : EIO)));
        return 0;
    }
    const QList<FileDelta::Piece> pieces =
        FileDelta::between(old.data(), old.size(), now.data(), now.size());
    const int number = nextWrite();
    QJsonObject record{
        {QStringLiteral("op"), QStringLiteral("write")},
        {QStringLiteral("w"), number},
        {QStringLiteral("what"), kindName(kind)},
        {QStringLiteral("path"), absolute(path)},
        {QStringLiteral("before"), stateOf(FileDelta::digest(old.data(), old.size()), old.size())},
        {QStringLiteral("after"), stateOf(FileDelta::digest(now.data(), now.size()), now.size())},
        {QStringLiteral("id"), EntryIdentity::fromStat(afterInfo).toJson()},
        {QStringLiteral("beforeId"), EntryIdentity::fromStat(beforeInfo).toJson()},
        {QStringLiteral("pieces"), FileDelta::toJson(pieces)}};
    addListed(&record, path, listed);
    return appendRecord(record) ? number : 0;
}

// Must run before the bytes are written: the file has to start with oldHead still, or the record
// is refused. The tests stand in this order because the length check keeps memcmp() within the
// mapped bytes.
int RenameJournal::recordWriteInPlace(const QString& path, WriteKind kind, int fd,
                                      const QByteArray& oldHead, const QByteArray& newHead,
                                      const QString& listed) {
    struct stat info = {};
    const FileDelta::Mapped old(fd);
    if (oldHead.size() != newHead.size() || ::fstat(fd, &info) != 0 || !old.ok() ||
        old.size() < oldHead.size() ||
        std::memcmp(old.data(), oldHead.constData(), size_t(oldHead.size())) != 0) {
        setError(QStringLiteral("Cannot read %1: %2").arg(path, errnoText(errno ? errno : EIO)));
        return 0;
    }
    // The digest of the file as it will be, worked out before it exists: the new head, followed by
    // the rest of the file, which the write does not touch.
    FileDelta::Digest hash;
    hash.add(newHead.constData(), newHead.size());
    hash.add(old.data() + oldHead.size(), old.size() - oldHead.size());
    QList<FileDelta::Piece> pieces = FileDelta::between(oldHead.constData(), oldHead.size(),
                                                        newHead.constData(), newHead.size());
    // The unchanged rest becomes one piece without bytes of its own. With a head of 4096 bytes in
    // a file of 10000, it has offset 4096 and length 5904. A file that is all head gets no such
    // piece.
    if (old.size() > oldHead.size())
        pieces.append({oldHead.size(), old.size() - oldHead.size(), QByteArray()});
    const int number = nextWrite();
    QJsonObject record{
        {QStringLiteral("op"), QStringLiteral("write")},
        {QStringLiteral("w"), number},
        {QStringLiteral("what"), kindName(kind)},
        {QStringLiteral("path"), absolute(path)},
        {QStringLiteral("before"), stateOf(FileDelta::digest(old.data(), old.size()), old.size())},
        {QStringLiteral("after"), stateOf(hash.result(), old.size())},
        // Written in place with its time kept: the file keeps its identity.
        {QStringLiteral("id"), EntryIdentity::fromStat(info).toJson()},
        {QStringLiteral("beforeId"), EntryIdentity::fromStat(info).toJson()},
        {QStringLiteral("pieces"), FileDelta::toJson(pieces)}};
    addListed(&record, path, listed);
    return appendRecord(record) ? number : 0;
}

bool RenameJournal::recordUnwritten(int number) {
    return appendRecord(
        {{QStringLiteral("op"), QStringLiteral("unwritten")}, {QStringLiteral("w"), number}});
}

// Either all the changes are written down or the call fails as a whole. An empty list also gives
// 0, with nothing written and no error set.
int RenameJournal::recordTools(const QList<ToolChange>& changes) {
    if (changes.isEmpty())
        return 0;
    int first = 0;
    {
        // The whole block of numbers is reserved in one step, so it stays consecutive while other
        // threads call nextWrite(). With writes at 4 and three changes, first is 5, the records
        // get 5, 6 and 7, and writes ends at 7.
        const QMutexLocker locker(&mutex);
        first = writes + 1;
        writes += int(changes.size());
    }
    // One write and one sync for all of them: a run over thousands of files the tools find
    // gained already costs no sync per file.
    QByteArray lines;
    int number = first;
    for (const ToolChange& change : changes) {
        QJsonObject record{{QStringLiteral("op"), QStringLiteral("tool")},
                           {QStringLiteral("w"), number++},
                           {QStringLiteral("tool"), change.tool},
                           {QStringLiteral("path"), absolute(change.path)},
                           {QStringLiteral("tags"), change.previousTags},
                           {QStringLiteral("time"), JournalFormat::now()}};
        addListed(&record, change.path, change.listed);
        struct stat info = {};
        // A file that cannot be looked at is still recorded, only without these two fields. The
        // change time is kept as text in nanoseconds: 1700000000 s and 5 ns give
        // 1700000000000000005, too large for a double to hold exactly.
        if (::lstat(QFile::encodeName(change.path).constData(), &info) == 0) {
            record.insert(QStringLiteral("beforeId"), EntryIdentity::fromStat(info).toJson());
            // Any write changes it, one that keeps the size and the time (metaflac's with
            // --preserve-modtime) too: undo knows by it a file no tool touched.
            record.insert(
                QStringLiteral("beforeChange"),
                QString::number(qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec));
        }
        lines += JournalFormat::line(record);
    }
    return append(lines) ? first : 0;
}

// Opens the file anew by its name, because a tool may have put a new file in place of the old one.
// Identity and digest are then read through that one handle, so both belong to the same file even
// if the name changes hands meanwhile. number is the one recordTools() assigned to this file.
bool RenameJournal::recordToolDone(int number, const QString& path) {
    QFile gained(path);
    if (!gained.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("Cannot read %1: %2").arg(path, gained.errorString()));
        return false;
    }
    struct stat info = {};
    if (::fstat(gained.handle(), &info) != 0) {
        setError(QStringLiteral("Cannot read %1: %2").arg(path, errnoText(errno)));
        return false;
    }
    const FileDelta::Mapped now(gained.handle());
    if (!now.ok()) {
        setError(QStringLiteral("Cannot read %1: %2").arg(path, errnoText(errno ? errno : EIO)));
        return false;
    }
    return appendRecord(
        {{QStringLiteral("op"), QStringLiteral("tooldone")},
         {QStringLiteral("w"), number},
         {QStringLiteral("after"), stateOf(FileDelta::digest(now.data(), now.size()), now.size())},
         {QStringLiteral("id"), EntryIdentity::fromStat(info).toJson()}});
}
