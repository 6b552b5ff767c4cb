#include "gain/toolfiles.h"

#include "base/keptattributes.h"
#include "gain/gainrules.h"
#include "gain/gaintools.h"
#include "media/tagwrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ToolFiles {

Original::Original(const QString& path)
    : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {
    if (fd >= 0 && ::fstat(fd, &info) != 0) {
        ::close(fd);
        fd = -1;
    }
}

Original::~Original() {
    if (fd >= 0)
        ::close(fd);
}

QString Original::giveTo(const QString& path) const {
    if (fd < 0)
        return QString();
    const int now = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (now < 0)
        return QString();
    struct stat nowInfo = {};
    QString why;
    // The tool wrote into the file itself (metaflac where the tags fit): it is what it was.
    if (::fstat(now, &nowInfo) == 0 &&
        (nowInfo.st_dev != info.st_dev || nowInfo.st_ino != info.st_ino))
        why = KeptAttributes::keep(fd, now, info);
    ::close(now);
    return why;
}

namespace {
bool writesTemporaryCopy(GainTools::Kind kind) {
    // aacgain is built on mp3gain and writes its copy the same way.
    return kind == GainTools::Kind::Mp3 || kind == GainTools::Kind::Mp4;
}
} // namespace

bool Taken::contains(const FileIdentity& identity) const {
    return identity.known && keys.contains(FileKey(identity));
}

bool Taken::take(const FileIdentity& identity) {
    if (!identity.known)
        return true;
    const FileKey key(identity);
    if (keys.contains(key))
        return false;
    keys.insert(key);
    return true;
}

void Taken::keepReplaced(const QString& path) {
    const FileIdentity now = FileIdentity::of(path);
    if (now.known)
        keys.insert(FileKey(now));
}

bool replacedSince(const FileIdentity& before, const QString& path) {
    if (!before.known)
        return false;
    const FileIdentity now = FileIdentity::of(path);
    return now.known && (now.device != before.device || now.inode != before.inode);
}

QString temporaryCopyOf(const QString& path) {
    if (!writesTemporaryCopy(GainTools::kindOf(path)))
        return QString();
    return GainRules::mp3gainTemporaryFile(path);
}

QString copyKey(const QString& path, const FileIdentity& identity) {
    if (!writesTemporaryCopy(GainTools::kindOf(path)))
        return QString();
    const QString copy = GainRules::mp3gainTemporaryFile(identity.known ? identity.path : path);
    if (copy.isEmpty())
        return QString();
    if (!identity.known)
        return copy;
    return QStringLiteral("%1:%2/%3")
        .arg(identity.folderDevice)
        .arg(identity.folderInode)
        .arg(QFileInfo(copy).fileName());
}

std::optional<LogEntry> refusal(const QString& path, const FileIdentity& identity) {
    if (!identity.known) {
        // A link whose file was gone when it was looked at cannot be read; any other name
        // that leads nowhere is no media file, as a zero-byte one.
        return LogEntry(QFileInfo(path).isSymLink() ? LogEntry::CannotRead : LogEntry::NotValid,
                        path);
    }
    const QString& tool = identity.path;
    if (GainRules::verdictBeforeRun(QFileInfo(tool).size()))
        return LogEntry(LogEntry::NotValid, path);
    // Unreadable is said first: the tool would say so, and a file without any read bit has
    // none to write either.
    const QByteArray toolName = QFile::encodeName(tool);
    struct stat st = {};
    if (::stat(toolName.constData(), &st) != 0 || ::access(toolName.constData(), R_OK) != 0 ||
        (st.st_mode & 0444) == 0)
        return LogEntry(LogEntry::CannotRead, path);
    int error = TagWrite::writeRefusal(tool);
    if (!error && GainTools::kindOf(tool) == GainTools::Kind::Flac &&
        !TagWrite::hasRoom(QFileInfo(tool).absolutePath(), quint64(st.st_size) + metaflacRoom))
        error = ENOSPC;
    if (error)
        return LogEntry(LogEntry::ScanCannotWrite, path, QString(),
                        QString::fromLocal8Bit(std::strerror(error)));
    if (writesTemporaryCopy(GainTools::kindOf(path))) {
        const QString temporary = GainRules::mp3gainTemporaryFile(tool);
        const QFileInfo copy(temporary);
        if (!temporary.isEmpty() && (copy.exists() || copy.isSymLink()))
            return LogEntry(LogEntry::TemporaryInTheWay, path, copy.fileName());
    }
    return std::nullopt;
}

void removeLeftoverCopies(const QStringList& files) {
    for (const QString& path : files) {
        const QString temporary = temporaryCopyOf(path);
        if (temporary.isEmpty())
            continue;
        const QFileInfo copy(temporary);
        if (!copy.isFile() || copy.isSymLink())
            continue;
        // mp3gain removes the file only once its copy is written whole, and renames the copy
        // over it next: a tool killed between the two leaves the gained file as the copy
        // alone. refusal() made sure no such copy was there before the tool started.
        const QFileInfo file(path);
        if (file.exists() || file.isSymLink())
            QFile::remove(temporary);
        else
            QFile::rename(temporary, path);
    }
}

QByteArray mp3gainUndoOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The APE tag ends the file, or comes right before an ID3v1 tag of 128 bytes.
    constexpr qint64 footerSize = 32;
    for (const qint64 end : {file.size(), file.size() - 128}) {
        if (end < footerSize || !file.seek(end - footerSize))
            continue;
        const QByteArray footer = file.read(footerSize);
        if (!footer.startsWith("APETAGEX"))
            continue;
        const auto number = [&footer](int at) {
            return quint32(uchar(footer.at(at))) | quint32(uchar(footer.at(at + 1))) << 8 |
                   quint32(uchar(footer.at(at + 2))) << 16 |
                   quint32(uchar(footer.at(at + 3))) << 24;
        };
        const qint64 size = number(12); // the items and this footer
        const quint32 count = number(16);
        if (size < footerSize || size > end || size > (1 << 20) || !file.seek(end - size))
            return QByteArray();
        const QByteArray items = file.read(size - footerSize);
        qsizetype at = 0;
        for (quint32 i = 0; i < count && at + 8 < items.size(); ++i) {
            const quint32 length =
                quint32(uchar(items.at(at))) | quint32(uchar(items.at(at + 1))) << 8 |
                quint32(uchar(items.at(at + 2))) << 16 | quint32(uchar(items.at(at + 3))) << 24;
            const qsizetype keyEnd = items.indexOf('\0', at + 8);
            if (keyEnd < 0 || keyEnd + 1 + qsizetype(length) > items.size())
                return QByteArray();
            if (items.mid(at + 8, keyEnd - at - 8).toUpper() == "MP3GAIN_UNDO")
                return items.mid(keyEnd + 1, length);
            at = keyEnd + 1 + length;
        }
        return QByteArray();
    }
    return QByteArray();
}

QStringList unevenlyGained(const QStringList& files) {
    QStringList gained;
    QSet<QByteArray> gains;
    for (const QString& file : files) {
        const QByteArray undo = mp3gainUndoOf(file);
        gains.insert(undo);
        if (!undo.isEmpty())
            gained.append(file);
    }
    return gains.size() > 1 ? gained : QStringList();
}

namespace {
// Whether any process this one may look at has a file of these identities open.
QSet<QPair<quint64, quint64>> heldOpen(const QSet<QPair<quint64, quint64>>& files) {
    QSet<QPair<quint64, quint64>> held;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        bool number = false;
        process.toLongLong(&number);
        if (!number)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(process);
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
            struct stat info = {};
            if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &info) != 0)
                continue;
            const QPair<quint64, quint64> key(info.st_dev, info.st_ino);
            if (files.contains(key))
                held.insert(key);
        }
    }
    return held;
}
} // namespace

void removeAbandonedCopies(const QString& path) {
    if (GainTools::kindOf(path) != GainTools::Kind::Ogg)
        return;
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QStringLiteral(".vgain.tmp");
    QDir folder = file.absoluteDir();
    QHash<QString, QPair<quint64, quint64>> copies;
    // Compared by hand: a name may hold what a wildcard reads as a pattern ("[Live]").
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
            continue;
        struct stat info = {};
        const QByteArray full = QFile::encodeName(folder.filePath(name));
        if (::lstat(full.constData(), &info) == 0 && S_ISREG(info.st_mode))
            copies.insert(name, {info.st_dev, info.st_ino});
    }
    if (copies.isEmpty())
        return;
    const QList<QPair<quint64, quint64>> keys = copies.values();
    const QSet<QPair<quint64, quint64>> held =
        heldOpen(QSet<QPair<quint64, quint64>>(keys.cbegin(), keys.cend()));
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy) {
        if (!held.contains(copy.value()))
            folder.remove(copy.key());
    }
}

} // namespace ToolFiles
