#include "media/saferename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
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

bool renameNoReplace(const QByteArray& source, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // Only a file system (or kernel) without the flag is worth a second way.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    return fallback(source, target);
}

bool renameNoReplaceFallback(const QString& from, const QString& to) {
    return fallback(QFile::encodeName(from), QFile::encodeName(to));
}
