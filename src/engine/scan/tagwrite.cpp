#include "scan/tagwrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/tbytevectorstream.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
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

// Copies of fileName a write left behind when it was killed before its rename: named as
// createTemporary() names them, by a process that no longer lives, so no write under way still
// owns them. The file itself is whole (the old one or the new one); the copy only takes room.
void removeStaleTemporaries(const QString& folder, const QString& fileName) {
    QByteArray base = QFile::encodeName(fileName);
    if (base.size() > 200)
        base.truncate(200);
    const QByteArray prefix = "." + base + ".sonvel-";
    const QByteArray folderName = QFile::encodeName(folder);
    DIR* dir = ::opendir(folderName.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || !name.endsWith(".tmp"))
            continue;
        const QByteArray middle = name.mid(prefix.size(), name.size() - prefix.size() - 4);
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
std::optional<Result> writeFlacInPlace(const QString& path, const QByteArray& name,
                                       const Edit& edit, const struct stat& original) {
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto done = [fd](std::optional<Result> result) {
        ::close(fd);
        return result;
    };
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
        TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid() || file.hasID3v2Tag() || file.hasID3v1Tag())
            return done(std::nullopt);
        if (!edit.applyFlac(&file) || !file.save())
            return done(std::nullopt);
    }
    // TagLib sizes the padding after the length it sees, which is the head alone; the
    // padding block takes back the difference, so the head keeps its size.
    TagLib::ByteVector written = *stream.data();
    if (written.size() != head.size() && !refitPadding(&written, head.size()))
        return done(std::nullopt);
    {
        TagLib::ByteVectorStream check(written);
        TagLib::FLAC::File file(&check, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid() || !edit.checkFlac(&file))
            return done(std::nullopt);
    }
    const QByteArray oldHead(head.data(), int(head.size()));
    const QByteArray newHead(written.data(), int(written.size()));
    int number = 0;
    if (edit.journal) {
        number = edit.journal->recordWriteInPlace(path, edit.kind, fd, oldHead, newHead);
        if (number == 0)
            return done(Result{false, edit.journal->errorString()});
    }
    // Only the bytes that differ are written.
    uint first = 0;
    while (first < head.size() && head[first] == written[first])
        ++first;
    uint end = head.size();
    while (end > first && head[end - 1] == written[end - 1])
        --end;
    for (uint at = first; at < end;) {
        const ssize_t put = ::pwrite(fd, written.data() + at, end - at, off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int error = errno ? errno : EIO;
            // Part of it may be on disk: undo compares the file with what the run recorded and
            // leaves it alone when it is neither.
            return done(Result{false, systemText(error)});
        }
        at += uint(put);
    }
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::futimens(fd, times) != 0 || ::fsync(fd) != 0)
        return done(Result{false, systemText(errno)});
    return done(Result{true, QString()});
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
    // The rename below needs only the folder: a file someone made read-only stays as it is,
    // and so does a folder, even for root, whom access() lets through.
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    struct stat folderStat = {};
    errno = 0;
    if (::access(targetName.constData(), W_OK) != 0 || (original.st_mode & 0222) == 0)
        return {false, systemText(errno ? errno : EACCES)};
    errno = 0;
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) != 0 ||
        ::access(QFile::encodeName(folder).constData(), W_OK) != 0 ||
        (folderStat.st_mode & 0222) == 0)
        return {false, systemText(errno ? errno : EACCES)};
    // TagLib does not tell when a write fails; a disk without room for the copy and its grown
    // tags is refused before anything is written.
    struct statvfs space = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) == 0) {
        const unsigned long long room =
            (unsigned long long)space.f_bavail * (unsigned long long)space.f_frsize;
        if (room < (unsigned long long)original.st_size + (unsigned long long)edit.room)
            return {false, systemText(ENOSPC)};
    }

    removeStaleTemporaries(folder, targetInfo.fileName());
    if (kind == MediaKind::Kind::Flac && edit.applyFlac && edit.checkFlac) {
        if (const std::optional<Result> result =
                writeFlacInPlace(target, targetName, edit, original))
            return *result;
    }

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
    if (::fchmod(fd, original.st_mode & 07777) != 0)
        return fail(systemText(errno));
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::futimens(fd, times) != 0 || ::fsync(fd) != 0)
        return fail(systemText(errno));
    if (::close(fd) != 0) {
        fd = -1;
        return fail(systemText(errno));
    }
    fd = -1;
    int number = 0;
    if (edit.journal) {
        const int before = ::open(targetName.constData(), O_RDONLY | O_CLOEXEC);
        const int after = ::open(temporary.constData(), O_RDONLY | O_CLOEXEC);
        if (before >= 0 && after >= 0)
            number = edit.journal->recordWrite(target, edit.kind, before, after);
        const QString why =
            before < 0 || after < 0 ? systemText(errno) : edit.journal->errorString();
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
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int error = errno;
        if (number != 0)
            edit.journal->recordUnwritten(number);
        return fail(systemText(error));
    }
    return {true, QString()};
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
    if (::stat(name.constData(), &original) != 0)
        return {false, systemText(errno)};
    const QFileInfo info(path);
    removeStaleTemporaries(info.absolutePath(), info.fileName());
    QByteArray temporary;
    int fd = createTemporary(info.absolutePath(), info.fileName(), &temporary);
    if (fd < 0)
        return {false, systemText(errno)};
    const auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return Result{false, systemText(error)};
    };
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return fail(errno ? errno : EIO);
        done += put;
    }
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::fchmod(fd, original.st_mode & 07777) != 0 || ::futimens(fd, times) != 0 ||
        ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        fd = -1;
        return fail(errno);
    }
    fd = -1;
    if (::rename(temporary.constData(), name.constData()) != 0)
        return fail(errno);
    return {true, QString()};
}

} // namespace TagWrite
