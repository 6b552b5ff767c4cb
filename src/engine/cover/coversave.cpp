#include "cover/coversave.h"

#include "media/saferename.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CoverSave {

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

Result save(const QString& path, const QByteArray& content, QString* error) {
    const QFileInfo info(path);
    if (info.isSymLink())
        return Result::IsLink;
    if (info.exists())
        return Result::Taken;

    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = QFile::encodeName(info.absolutePath()) + "/.cover.jpg.XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    const auto fail = [&](int code) {
        if (error)
            *error = systemError(code);
        return Result::Failed;
    };
    if (fd < 0)
        return fail(errno);
    // mkstemp makes it 0600; a cover is read by everyone who reads the album.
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
    if (code == 0) {
        if (!renameNoReplace(temporary, target))
            code = errno ? errno : EIO;
        if (code == EEXIST) {
            ::unlink(temporary.constData());
            return QFileInfo(path).isSymLink() ? Result::IsLink : Result::Taken;
        }
    }
    if (code != 0) {
        ::unlink(temporary.constData());
        return fail(code);
    }
    // The new name is only safe once the folder is synced as well.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Result::Saved;
}

} // namespace CoverSave
