/*
 * Captures which file or folder a path stood for at one moment, so that it can later be told from
 * another entry under the same name, and supplies shared rules for journal text and paths. An
 * identity is taken from lstat(), written to JSON and read back, then compared with a stat result
 * by matches(). Device and inode decide for a folder; a file must also agree in size and
 * modification time.
 */
#include "journal/journalrecord.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>

namespace {

const QString deviceKey = QStringLiteral("dev");
const QString inodeKey = QStringLiteral("ino");
const QString sizeKey = QStringLiteral("size");
const QString modifiedKey = QStringLiteral("mtime_ns");

// An absent key or a value that is not a string becomes an empty string, which fails to convert,
// so the result is nothing rather than 0.
std::optional<quint64> unsignedField(const QJsonObject& object, const QString& key) {
    bool ok = false;
    const quint64 number = object.value(key).toString().toULongLong(&ok);
    return ok ? std::optional<quint64>(number) : std::nullopt;
}

std::optional<qint64> signedField(const QJsonObject& object, const QString& key) {
    bool ok = false;
    const qint64 number = object.value(key).toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

qint64 modifiedOf(const struct stat& info) {
    return qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
}

} // namespace

EntryIdentity EntryIdentity::fromStat(const struct stat& info) {
    EntryIdentity identity;
    identity.folder = S_ISDIR(info.st_mode);
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    // A folder's modification time changes when entries in it are made or renamed, and its size
    // may too, so neither is part of its identity.
    if (!identity.folder) {
        identity.size = qint64(info.st_size);
        identity.modifiedNanoseconds = modifiedOf(info);
    }
    return identity;
}

std::optional<EntryIdentity> EntryIdentity::of(const QString& path) {
    struct stat info;
    // lstat() describes a symbolic link itself, not its target.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return fromStat(info);
}

bool EntryIdentity::matches(const struct stat& info) const {
    if (folder != S_ISDIR(info.st_mode) || device != quint64(info.st_dev) ||
        inode != quint64(info.st_ino))
        return false;
    return folder || (size == qint64(info.st_size) && modifiedNanoseconds == modifiedOf(info));
}

QJsonObject EntryIdentity::toJson() const {
    // Written as strings, because inode numbers and nanosecond times can exceed 2^53, beyond which
    // a JSON double is no longer exact.
    QJsonObject object{{deviceKey, QString::number(device)}, {inodeKey, QString::number(inode)}};
    if (!folder) {
        object.insert(sizeKey, QString::number(size));
        object.insert(modifiedKey, QString::number(modifiedNanoseconds));
    }
    return object;
}

std::optional<EntryIdentity> EntryIdentity::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<quint64> device = unsignedField(object, deviceKey);
    const std::optional<quint64> inode = unsignedField(object, inodeKey);
    if (!device || !inode)
        return std::nullopt;
    EntryIdentity identity;
    identity.device = *device;
    identity.inode = *inode;
    // Neither key means a folder, as toJson() writes it; just one of them is an incomplete file
    // record and yields nothing below.
    if (!object.contains(sizeKey) && !object.contains(modifiedKey)) {
        identity.folder = true;
        return identity;
    }
    const std::optional<qint64> size = signedField(object, sizeKey);
    const std::optional<qint64> modified = signedField(object, modifiedKey);
    if (!size || !modified)
        return std::nullopt;
    identity.size = *size;
    identity.modifiedNanoseconds = *modified;
    return identity;
}

namespace JournalFormat {

QByteArray line(const QJsonObject& record) {
    // Compact JSON escapes line breaks within strings, so the newline added here is the only one
    // and a reader can split on it.
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

QString now() {
    const QDateTime time = QDateTime::currentDateTime();
    // Qt writes no offset for a plain local time; converting first puts one such as +02:00 into
    // the text.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

bool isCleanAbsolute(const QString& path) {
    if (path.size() < 2 || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    // A backslash is part of a name on Linux, not a separator.
    const QStringList components = path.mid(1).split(QLatin1Char('/'));
    // Turns away "/a//b" and "/a/" for an empty component, and "/a/../b" for its "..".
    return std::none_of(components.begin(), components.end(), [](const QString& component) {
        return component.isEmpty() || component == QLatin1String(".") ||
               component == QLatin1String("..");
    });
}

bool shareParent(const QString& oldPath, const QString& newPath) {
    const qsizetype oldSlash = oldPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype newSlash = newPath.lastIndexOf(QLatin1Char('/'));
    // "/m/a" and "/m/b" both have their last slash at 2 with "/m" before it, so they share a
    // parent; a path without a slash gives -1 and is refused.
    return oldSlash >= 0 && oldSlash == newSlash &&
           QStringView(oldPath).left(oldSlash) == QStringView(newPath).left(newSlash);
}

} // namespace JournalFormat
