#include "media/saferename.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool pathTaken(const QByteArray& path) {
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 || errno != ENOENT;
}

bool fallback(const QByteArray& source, const QByteArray& target) {
    struct stat info;
    if (::lstat(source.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) == 0)
                return true;
            // The new link was ours (link() never replaces): take it back.
            const int error = errno;
            ::unlink(target.constData());
            errno = error;
            return false;
        }
        if (errno == EEXIST)
            return false;
        // No hard links here (EPERM and the like): check first, then rename.
    }
    if (pathTaken(target)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

} // namespace

bool renameNoReplace(const QString& from, const QString& to) {
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

bool renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a file system (or kernel) without the flag is worth a second way.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    return fallback(from, to);
}

bool renameNoReplaceFallback(const QString& from, const QString& to) {
    return fallback(QFile::encodeName(from), QFile::encodeName(to));
}

int createNoReplace(const QString& path, const QByteArray& content, const QByteArray& pattern) {
    const QFileInfo info(path);
    const QByteArray folderName = QFile::encodeName(info.absolutePath());
    QByteArray temporary = folderName + "/" + pattern;
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    // mkstemp makes it 0600; the new file is for everyone the umask lets read it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    int code = 0;
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n =
            ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        written += n;
    }
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && !renameNoReplace(temporary, QFile::encodeName(path)))
        code = errno ? errno : EIO;
    if (code != 0) {
        ::unlink(temporary.constData());
        return code;
    }
    // The new name is only safe once the folder is synced as well.
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return 0;
}
