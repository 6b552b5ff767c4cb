#include "media/tagwrite.h"

#include "base/keptattributes.h"
#include "media/mediafile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

#include <taglib/tbytevectorstream.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace TagWrite {

namespace {
std::optional<QByteArray> startOf(qint64 pid);
QByteArray bootMark();
} // namespace

QByteArray ownerMark(qint64 pid) {
    const std::optional<QByteArray> start = startOf(pid);
    return bootMark() + "." + QByteArray::number(pid) + "." + start.value_or(QByteArray("0"));
}

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes into fd the bytes of want that differ from present (both size long), from the first
// that differs to the last: the rest of the file is not touched. 0, or the system's error.
int writeDiffering(int fd, const char* want, const char* present, qsizetype size) {
    qsizetype first = 0;
    while (first < size && want[first] == present[first])
        ++first;
    qsizetype end = size;
    while (end > first && want[end - 1] == present[end - 1])
        --end;
    for (qsizetype at = first; at < end;) {
        const ssize_t put = ::pwrite(fd, want + at, size_t(end - at), off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return errno ? errno : EIO;
        at += put;
    }
    return 0;
}

// Gives fd the access and modification times of original and syncs it: 0, or the system's
// error.
int keepTimesAndSync(int fd, const struct stat& original) {
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    return ::futimens(fd, times) == 0 && ::fsync(fd) == 0 ? 0 : errno;
}

// The finished copy open as fd gets the original's owner, mode, attributes and times, and is
// synced and closed (fd is -1 after the close, whether it failed or not); empty, or why not.
QString finishCopy(int& fd, int locked, const struct stat& original) {
    const QString notKept = KeptAttributes::keep(locked, fd, original);
    if (!notKept.isEmpty())
        return notKept;
    if (const int error = keepTimesAndSync(fd, original))
        return systemText(error);
    const int closed = ::close(fd);
    const int error = errno;
    fd = -1;
    return closed != 0 ? systemText(error) : QString();
}

// Copies the bytes of from into the open descriptor to; 0 or the errno of the failure.
int copyInto(const QByteArray& from, int to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += put;
        }
        if (error)
            break;
    }
    ::close(in);
    return error;
}

// The hidden copy beside name: ".name.sonvel-<owner>.1a2b3c4d.tmp", the name cut so that the
// whole stays within what a folder entry may hold; made with O_EXCL, so nothing is ever
// overwritten. The owner mark names the process that writes it (see ownerMark()), so that a
// later write knows at once a copy whose process is gone.

// This boot of the machine: a process id of an earlier boot names nobody now.
QByteArray bootMark() {
    static const QByteArray mark = [] {
        QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        QByteArray id = boot.open(QIODevice::ReadOnly) ? boot.readAll() : QByteArray();
        id.replace('-', QByteArray());
        id = id.trimmed().left(8);
        return id.size() == 8 ? id : QByteArray("00000000");
    }();
    return mark;
}

// When the process pid began, in clock ticks since the boot: with the id it names one process.
std::optional<QByteArray> startOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces: the fields are counted after its end.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the line, the 20th after the name.
    if (fields.size() < 20 || fields.at(1) == "Z")
        return std::nullopt;
    return fields.at(19);
}

bool isHex(const QByteArray& text, int longest) {
    return !text.isEmpty() && text.size() <= longest &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(uchar(c)); });
}

bool isDigits(const QByteArray& text) {
    return !text.isEmpty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uchar(c)); });
}

// Whether the copy's middle part (between ".sonvel-" and ".tmp") names a process that is gone.
// A copy of the older naming (no owner) is judged by its age: untouched for an hour.
bool ownerGone(const QByteArray& middle, const struct stat& info) {
    const QList<QByteArray> parts = middle.split('.');
    if (parts.size() == 1)
        return isHex(middle, 8) && info.st_ctim.tv_sec < ::time(nullptr) - 3600;
    if (parts.size() != 4 || !isHex(parts.at(0), 8) || !isDigits(parts.at(1)) ||
        !isDigits(parts.at(2)) || !isHex(parts.at(3), 8))
        return false;
    if (parts.at(0) != bootMark())
        return true;
    const std::optional<QByteArray> start = startOf(parts.at(1).toLongLong());
    return !start || *start != parts.at(2);
}

// Copies a write left behind in folder when it was killed before its rename: named as
// createTemporary() names them (".NAME.sonvel-OWNER.tmp"), by a process that no longer lives,
// so no write under way still owns them. The files themselves are whole (the old one or the
// new one); the copies only take room. Each folder is looked through once a minute at most,
// not once a write: in a folder of thousands of files that listing cost more than the writes.
void removeStaleTemporaries(const QString& folder) {
    const QByteArray folderName = QFile::encodeName(folder);
    {
        static QMutex lock;
        static QHash<QByteArray, qint64> lookedAt;
        const QMutexLocker locker(&lock);
        const qint64 now = ::time(nullptr);
        const auto last = lookedAt.constFind(folderName);
        if (last != lookedAt.constEnd() && now - *last < 60)
            return;
        lookedAt.insert(folderName, now);
    }
    DIR* dir = ::opendir(folderName.constData());
    if (!dir)
        return;
    static const QByteArray mark = ".sonvel-";
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith('.') || !name.endsWith(".tmp"))
            continue;
        const qsizetype at = name.lastIndexOf(mark);
        if (at <= 1)
            continue;
        const QByteArray middle = name.mid(at + mark.size(), name.size() - at - mark.size() - 4);
        const QByteArray full = folderName + "/" + name;
        struct stat info = {};
        if (::lstat(full.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            ownerGone(middle, info))
            ::unlink(full.constData());
    }
    ::closedir(dir);
}

int createTemporary(const QString& folder, const QString& fileName, QByteArray* made) {
    QByteArray base = QFile::encodeName(fileName);
    if (base.size() > 200)
        base.truncate(200);
    const QByteArray owner = ownerMark(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(folder) + "/." + base + ".sonvel-" + owner + "." +
                                QByteArray::number(QRandomGenerator::global()->generate(), 16) +
                                ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *made = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

std::function<void(const QString&)>& beforeRenameHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Opens the file at name and takes its lock, which every Sonvel process takes before it
// reads a file to write it: one writer at a time, from the first read to the rename. A copy
// another writer renamed over the name while this one waited is opened anew. The descriptor,
// or -1 and errno; locked is the file as it was when the lock was had.
int lockFile(const QByteArray& name, struct stat* locked) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return -1;
        int error = 0;
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error = errno;
                break;
            }
        }
        struct stat named = {};
        if (!error && ::fstat(fd, locked) != 0)
            error = errno;
        if (error) {
            ::close(fd);
            errno = error;
            return -1;
        }
        if (::stat(name.constData(), &named) == 0 && named.st_dev == locked->st_dev &&
            named.st_ino == locked->st_ino)
            return fd;
        ::close(fd);
    }
    errno = EBUSY;
    return -1;
}

bool sameFile(const struct stat& now, const struct stat& was) {
    return now.st_dev == was.st_dev && now.st_ino == was.st_ino && now.st_size == was.st_size &&
           now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec;
}

// Whether the file open as fd is as it was and still goes by name: not renamed away,
// replaced, nor written to since it was locked.
bool unchanged(int fd, const QByteArray& name, const struct stat& was) {
    struct stat now = {};
    struct stat named = {};
    return ::fstat(fd, &now) == 0 && ::stat(name.constData(), &named) == 0 && sameFile(now, was) &&
           sameFile(named, was);
}

const QString changedText() {
    return QStringLiteral("the file was renamed, replaced or written to while its tags were "
                          "written; left as it is");
}

// Puts the copy at temporary in the place of name, the file locked as fd. Just before, the
// file is looked at again: renamed, replaced or written to meanwhile, it stays as it is. The
// two are exchanged, not renamed, so that a name gone in the last instant is not made anew,
// and what comes out from under the name is checked once more (and put back when it is not
// the locked file). 0 when done (the old file is then gone), ESTALE when the file changed,
// else the errno of the failure; the copy is then still at temporary.
int replaceChecked(const QByteArray& temporary, const QByteArray& name, int fd,
                   const struct stat& was) {
    if (const std::function<void(const QString&)>& hook = beforeRenameHook())
        hook(QFile::decodeName(name));
    if (!unchanged(fd, name, was))
        return ESTALE;
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE) !=
        0) {
        if (errno == ENOENT)
            return ESTALE;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system that cannot exchange: the plain rename, the file checked just before.
        return ::rename(temporary.constData(), name.constData()) == 0 ? 0 : errno;
    }
    struct stat out = {};
    struct stat now = {};
    if (::lstat(temporary.constData(), &out) != 0 || out.st_dev != was.st_dev ||
        out.st_ino != was.st_ino || ::fstat(fd, &now) != 0 || !sameFile(now, was)) {
        ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE);
        return ESTALE;
    }
    ::unlink(temporary.constData());
    return 0;
}

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Whether every atom of the MP4 file fd between begin and end fits in the atom (or the file)
// that holds it, down through the atoms that hold the tags. TagLib trusts the sizes: a
// "free" atom beside the tags that claims gigabytes becomes gigabytes of padding.
bool atomsFit(int fd, off_t begin, off_t end, int depth) {
    static const char* const containers[] = {"moov", "udta", "meta", "ilst", "trak",
                                             "mdia", "minf", "stbl", "edts", "dinf"};
    for (off_t at = begin; end - at >= 8;) {
        unsigned char head[16];
        if (!readAt(fd, reinterpret_cast<char*>(head), 8, at))
            return false;
        std::uint64_t size = bigEndian(head, 4);
        off_t headSize = 8;
        if (size == 1) {
            if (end - at < 16 || !readAt(fd, reinterpret_cast<char*>(head) + 8, 8, at + 8))
                return false;
            size = bigEndian(head + 8, 8);
            headSize = 16;
        } else if (size == 0 && depth == 0) {
            size = std::uint64_t(end - at); // up to the end of the file
        }
        if (size < std::uint64_t(headSize) || size > std::uint64_t(end - at))
            return false;
        const bool container =
            std::any_of(std::begin(containers), std::end(containers),
                        [&head](const char* type) { return std::memcmp(head + 4, type, 4) == 0; });
        if (container && depth < 8) {
            off_t inner = at + headSize;
            // A "meta" of MP4 has a version and flags before its atoms, one of QuickTime not.
            unsigned char flags[4];
            if (std::memcmp(head + 4, "meta", 4) == 0 && at + off_t(size) - inner >= 4 &&
                readAt(fd, reinterpret_cast<char*>(flags), 4, inner) && bigEndian(flags, 4) == 0)
                inner += 4;
            if (!atomsFit(fd, inner, at + off_t(size), depth + 1))
                return false;
        }
        at += off_t(size);
    }
    return true;
}

// Grows or shrinks the PADDING block of the FLAC metadata in blocks so that they take size
// bytes; false when there is none or it cannot shrink that far.
bool refitPadding(TagLib::ByteVector* blocks, uint size) {
    const long long delta = (long long)size - (long long)blocks->size();
    uint at = 4;
    for (bool last = false; !last && at + 4 <= blocks->size();) {
        const unsigned char* block = reinterpret_cast<const unsigned char*>(blocks->data()) + at;
        last = block[0] & 0x80;
        const uint length = (uint(block[1]) << 16) | (uint(block[2]) << 8) | uint(block[3]);
        if ((block[0] & 0x7f) == 1) {
            const long long grown = (long long)length + delta;
            if (grown < 0 || grown >= (1 << 24) || at + 4 + length > blocks->size())
                return false;
            TagLib::ByteVector result = blocks->mid(0, at + 1);
            result.append(char((grown >> 16) & 0xff));
            result.append(char((grown >> 8) & 0xff));
            result.append(char(grown & 0xff));
            result.append(TagLib::ByteVector(uint(grown), '\0'));
            result.append(blocks->mid(at + 4 + length));
            *blocks = result;
            return blocks->size() == size;
        }
        at += 4 + length;
    }
    return false;
}

// FLAC keeps its tags in metadata blocks before the audio, with padding to grow into: when
// the new tags fit, the blocks are rewritten where they are and the file keeps its size, so
// the audio is neither copied nor moved. Nothing when the file is no plain FLAC or the tags do
// not fit; then the file is written as a copy.
std::optional<Result> writeFlacInPlace(const QString& listed, const QString& path,
                                       const QByteArray& name, const Edit& edit,
                                       const struct stat& original) {
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    const auto done = [fd](std::optional<Result> result) {
        ::close(fd);
        return result;
    };
    // The file locked, not another one renamed to its name meanwhile.
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, original))
        return done(Result{false, changedText()});
    char header[4];
    if (!readAt(fd, header, 4, 0) || std::memcmp(header, "fLaC", 4) != 0)
        return done(std::nullopt);
    // The blocks: a last-block flag and a type in the first byte, then a 24-bit length.
    off_t audio = 4;
    for (bool last = false; !last;) {
        unsigned char block[4];
        if (!readAt(fd, reinterpret_cast<char*>(block), 4, audio))
            return done(std::nullopt);
        last = block[0] & 0x80;
        audio += 4 + ((off_t(block[1]) << 16) | (off_t(block[2]) << 8) | off_t(block[3]));
        if (audio > original.st_size || audio > (64 << 20))
            return done(std::nullopt);
    }
    TagLib::ByteVector head(uint(audio), '\0');
    if (!readAt(fd, head.data(), size_t(audio), 0))
        return done(std::nullopt);

    TagLib::ByteVectorStream stream(head);
    {
        MediaFile file(&stream, MediaKind::Kind::Flac);
        if (!file.isValid() || !file.isPlainFlac())
            return done(std::nullopt);
        if (!edit.applyInPlace(file) || !file.save())
            return done(std::nullopt);
    }
    // TagLib sizes the padding after the length it sees, which is the head alone; the
    // padding block takes back the difference, so the head keeps its size.
    TagLib::ByteVector written = *stream.data();
    if (written.size() != head.size() && !refitPadding(&written, head.size()))
        return done(std::nullopt);
    {
        TagLib::ByteVectorStream check(written);
        MediaFile file(&check, MediaKind::Kind::Flac);
        if (!file.isValid() || !edit.checkInPlace(file))
            return done(std::nullopt);
    }
    const QByteArray oldHead(head.data(), int(head.size()));
    const QByteArray newHead(written.data(), int(written.size()));
    int number = 0;
    if (edit.log) {
        number = edit.log->recordWriteInPlace(path, edit.kind, fd, oldHead, newHead, listed);
        if (number == 0)
            return done(Result{false, edit.log->errorString()});
    }
    // Part of it may be on disk after a failed write: undo compares the file with what the run
    // recorded and leaves it alone when it is neither.
    if (const int error = writeDiffering(fd, written.data(), head.data(), qsizetype(head.size())))
        return done(Result{false, systemText(error)});
    if (const int error = keepTimesAndSync(fd, original))
        return done(Result{false, systemText(error)});
    return done(Result{true, QString()});
}

// Undo's way back into a file with more than one name: the old bytes written over the
// present ones where they differ, so that every name keeps the one file. Only a write of
// the same size (a FLAC head written in place) is given back so; any other is refused.
Result writeBackInPlace(const QByteArray& name, const QByteArray& bytes,
                        const struct stat& original) {
    if (bytes.size() != original.st_size)
        return {false, QStringLiteral("it has %1 hard links, which a new copy would part")
                           .arg(original.st_nlink)};
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {false, systemText(errno)};
    const auto done = [fd](const QString& why) {
        ::close(fd);
        return Result{why.isEmpty(), why};
    };
    struct stat now = {};
    if (::fstat(fd, &now) != 0 || !sameFile(now, original))
        return done(changedText());
    QByteArray present(bytes.size(), '\0');
    if (!readAt(fd, present.data(), size_t(present.size()), 0))
        return done(systemText(errno ? errno : EIO));
    if (const int error = writeDiffering(fd, bytes.constData(), present.constData(), bytes.size()))
        return done(systemText(error));
    if (const int error = keepTimesAndSync(fd, original))
        return done(systemText(error));
    return done(QString());
}

} // namespace

Result write(const QString& path, const Edit& edit) {
    const MediaKind::Kind kind = MediaKind::of(path);
    if (kind == MediaKind::Kind::None)
        return {false, QStringLiteral("not a kind the scanner tags")};
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return {false, systemText(ENOENT)};
    const QByteArray targetName = QFile::encodeName(target);
    struct stat original = {};
    if (::stat(targetName.constData(), &original) != 0)
        return {false, systemText(errno)};
    if (!S_ISREG(original.st_mode))
        return {false, QStringLiteral("not a regular file")};
    // The rename below needs only the folder: a file someone made read-only stays as it is,
    // and so does a folder, even for root. The tools' passes refuse by the same rule.
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (const int error = writeRefusal(target))
        return {false, systemText(error)};
    // From here to the rename the file is locked: another run's write of it waits, and what
    // is read here is what the write changes.
    const int locked = lockFile(targetName, &original);
    if (locked < 0)
        return {false, systemText(errno)};
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{locked};
    if (!S_ISREG(original.st_mode))
        return {false, QStringLiteral("not a regular file")};
    // TagLib does not tell when a write fails; a disk without room for the copy and its grown
    // tags is refused before anything is written.
    if (!hasRoom(folder, quint64(original.st_size) + quint64(edit.room)))
        return {false, systemText(ENOSPC)};
    if (kind == MediaKind::Kind::Mp4 && !atomsFit(locked, 0, original.st_size, 0))
        return {false, QStringLiteral("its atoms claim more bytes than the file holds")};

    removeStaleTemporaries(folder);
    if (kind == MediaKind::Kind::Flac && edit.applyInPlace && edit.checkInPlace) {
        if (const std::optional<Result> result =
                writeFlacInPlace(path, target, targetName, edit, original))
            return *result;
    }
    // A copy renamed over one name of a file with more than one would part them, the other
    // names keeping the old content.
    if (original.st_nlink > 1)
        return {false, QStringLiteral("it has %1 hard links, which a new copy would part")
                           .arg(original.st_nlink)};

    QByteArray temporary;
    int fd = createTemporary(folder, targetInfo.fileName(), &temporary);
    if (fd < 0)
        return {false, systemText(errno)};
    const auto fail = [&](const QString& why) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return Result{false, why};
    };
    if (const int error = copyInto(targetName, fd))
        return fail(systemText(error));
    if (!edit.apply(temporary.constData(), kind))
        return fail(QStringLiteral("the tags could not be written"));
    // What TagLib wrote must read back, or the copy is not what it should be.
    if (!edit.check(temporary.constData(), kind))
        return fail(QStringLiteral("the tags could not be written"));
    struct stat copy = {};
    if (::fstat(fd, &copy) != 0)
        return fail(systemText(errno));
    if (copy.st_size > original.st_size + edit.room)
        return fail(QStringLiteral("the new file would grow by %1 bytes, more than its tags need")
                        .arg(copy.st_size - original.st_size));
    if (const QString why = finishCopy(fd, locked, original); !why.isEmpty())
        return fail(why);
    int number = 0;
    if (edit.log) {
        const int before = ::open(targetName.constData(), O_RDONLY | O_CLOEXEC);
        const int after = ::open(temporary.constData(), O_RDONLY | O_CLOEXEC);
        if (before >= 0 && after >= 0)
            number = edit.log->recordWrite(target, edit.kind, before, after, path);
        const QString why = before < 0 || after < 0 ? systemText(errno) : edit.log->errorString();
        if (before >= 0)
            ::close(before);
        if (after >= 0)
            ::close(after);
        if (number == 0)
            return fail(why);
    }
    // The copy is on disk before it takes the name, so after a crash the name holds the old
    // file or the new one. The folder is not synced as well: at worst a crash brings the old
    // file back, and a rerun gains it again.
    if (const int error = replaceChecked(temporary, targetName, locked, original)) {
        if (number != 0)
            edit.log->recordUnwritten(number);
        return fail(error == ESTALE ? changedText() : systemText(error));
    }
    return {true, QString()};
}

int writeRefusal(const QString& path) {
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return ENOENT;
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray folderName = QFile::encodeName(QFileInfo(target).absolutePath());
    for (const QByteArray& name : {targetName, folderName}) {
        struct stat st = {};
        errno = 0;
        if (::stat(name.constData(), &st) != 0 || ::access(name.constData(), W_OK) != 0 ||
            (st.st_mode & 0222) == 0)
            return errno ? errno : EACCES;
    }
    return 0;
}

bool hasRoom(const QString& folder, quint64 bytes) {
    struct statvfs space = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) != 0)
        return true;
    return quint64(space.f_bavail) * quint64(space.f_frsize) >= bytes;
}

void setBeforeRenameHook(std::function<void(const QString& path)> hook) {
    beforeRenameHook() = std::move(hook);
}

bool readAt(int fd, char* into, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

Result replaceContent(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat original = {};
    const int locked = lockFile(name, &original);
    if (locked < 0)
        return {false, systemText(errno)};
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{locked};
    if (!S_ISREG(original.st_mode))
        return {false, QStringLiteral("not a regular file")};
    if (original.st_nlink > 1)
        return writeBackInPlace(name, bytes, original);
    const QFileInfo info(path);
    removeStaleTemporaries(info.absolutePath());
    QByteArray temporary;
    int fd = createTemporary(info.absolutePath(), info.fileName(), &temporary);
    if (fd < 0)
        return {false, systemText(errno)};
    const auto fail = [&](const QString& why) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return Result{false, why};
    };
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return fail(systemText(errno ? errno : EIO));
        done += put;
    }
    if (const QString why = finishCopy(fd, locked, original); !why.isEmpty())
        return fail(why);
    if (const int error = replaceChecked(temporary, name, locked, original))
        return fail(error == ESTALE ? changedText() : systemText(error));
    return {true, QString()};
}

} // namespace TagWrite
