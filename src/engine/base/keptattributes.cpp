#include "base/keptattributes.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>

namespace KeptAttributes {

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The names of the extended attributes of fd, or nothing (and errno) when they cannot be
// listed. A file system without extended attributes has none.
bool attributeNames(int fd, QList<QByteArray>* names) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        QByteArray list(int(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue; // grown meanwhile
        if (got < 0)
            return false;
        list.truncate(int(got));
        for (const QByteArray& name : list.split('\0'))
            if (!name.isEmpty())
                names->append(name);
        return true;
    }
    errno = ERANGE;
    return false;
}

// The value of the attribute name of fd; false (and errno) when it cannot be read.
bool attributeValue(int fd, const QByteArray& name, QByteArray* value) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value->resize(int(size));
        const ssize_t got = ::fgetxattr(fd, name.constData(), value->data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value->truncate(int(got));
        return true;
    }
    errno = ERANGE;
    return false;
}

} // namespace

QString keep(int from, int to, const struct stat& original) {
    struct stat copy = {};
    if (::fstat(to, &copy) != 0)
        return systemText(errno);
    // First the owner, which clears the set-ID bits and file capabilities; they are given
    // back below.
    if ((copy.st_uid != original.st_uid || copy.st_gid != original.st_gid) &&
        ::fchown(to, original.st_uid, original.st_gid) != 0)
        return QStringLiteral("cannot give the new file the owner %1:%2 (%3)")
            .arg(original.st_uid)
            .arg(original.st_gid)
            .arg(systemText(errno));
    QList<QByteArray> names;
    if (!attributeNames(from, &names))
        return QStringLiteral("cannot read the extended attributes (%1)").arg(systemText(errno));
    for (const QByteArray& name : std::as_const(names)) {
        QByteArray value;
        if (!attributeValue(from, name, &value)) {
            // A security.* label this user may list but not read is the system's to give.
            if ((errno == EACCES || errno == EPERM) && !name.startsWith("user."))
                continue;
            if (errno == ENODATA)
                continue; // removed meanwhile
            return QStringLiteral("cannot read the extended attribute %1 (%2)")
                .arg(QString::fromLatin1(name), systemText(errno));
        }
        QByteArray present;
        if (attributeValue(to, name, &present) && present == value)
            continue; // a label the system gave the new file already
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return QStringLiteral("cannot keep the extended attribute %1 (%2)")
                .arg(QString::fromLatin1(name), systemText(errno));
    }
    // Last the mode, set-ID bits and all; with an ACL its group bits are the ACL's mask.
    if (::fchmod(to, original.st_mode & 07777) != 0)
        return QStringLiteral("cannot give the new file the mode %1 (%2)")
            .arg(original.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(systemText(errno));
    // The kernel drops a set-group-ID bit it would not let this user set, without a word.
    if (::fstat(to, &copy) != 0)
        return systemText(errno);
    if ((copy.st_mode & 07777) != (original.st_mode & 07777))
        return QStringLiteral("cannot give the new file the mode %1")
            .arg(original.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

} // namespace KeptAttributes
