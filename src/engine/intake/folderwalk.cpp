#include "intake/folderwalk.h"

#include <QFile>

#include <QPair>

#include <cerrno>
#include <climits>

#include <dirent.h>
#include <sys/stat.h>

namespace {
// Entries of a folder walk between two questions whether it goes on.
constexpr int askBatch = 64;
} // namespace

QString FolderWalk::shownName(const QByteArray& bytes) {
    // Each byte that does not belong to a valid UTF-8 sequence is shown as \xNN.
    QString shown;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = uchar(bytes.at(i));
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length > 0 && i + length <= bytes.size()) {
            const QByteArray sequence = bytes.mid(i, length);
            const QString decoded = QString::fromUtf8(sequence);
            if (decoded.toUtf8() == sequence && !decoded.contains(QChar::ReplacementCharacter)) {
                shown += decoded;
                i += length;
                continue;
            }
        }
        shown += QLatin1String("\\x") +
                 QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return shown;
}

FolderWalk::FolderWalk(QStringList& list, QSet<QString>& index, const MediaRules::ToolsFound& found,
                       QObject* parent)
    : QObject(parent)
    , list(list)
    , index(index)
    , found(found) {}

bool FolderWalk::walk(const QString& folder, WalkControl& control) {
    shown = -1;
    entries = 0;
    const bool done = walkFolder(QFile::encodeName(folder), control);
    if (done)
        show();
    return done;
}

void FolderWalk::show() {
    if (list.size() != shown) {
        shown = list.size();
        Q_EMIT listed(int(shown));
    }
}

bool FolderWalk::walkFolder(const QByteArray& folder, WalkControl& control) {
    // Read with readdir: QDir leaves out or mangles names that are not valid UTF-8, and such
    // a file must be reported, not lost without a word.
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return true;
    // The folder's own identity is the one of every plain file in it.
    struct stat self {};
    if (fstat(dirfd(dir), &self) != 0) {
        closedir(dir);
        return true;
    }
    // The entry's type as readdir tells it: most file systems say whether an entry is a
    // plain file, a folder or a link, which saves a stat per folder and per name that is no
    // media file.
    QList<QPair<QByteArray, unsigned char>> names;
    while (const dirent* entry = readdir(dir)) {
        // Hidden entries (and "." and "..") are neither listed nor entered.
        if (entry->d_name[0] != '.')
            names.append({QByteArray(entry->d_name), entry->d_type});
    }
    closedir(dir);

    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const auto& item : std::as_const(names)) {
        // Plain names, not a structured binding: the lambda below captures the type.
        const QByteArray& name = item.first;
        const unsigned char type = item.second;
        // Stop is looked at and the count told every few entries: once per entry, the
        // figures of the growing count would cost more than the walk itself.
        if (entries++ % askBatch == 0) {
            show();
            if (!control.keepGoing())
                return false;
        }
        const QByteArray path = prefix + name;
        // A path longer than the system allows cannot be looked at, let alone gained: a
        // folder's files or a media file are reported, not left out without a word.
        const auto tooLong = [&] {
            if (type == DT_DIR || MediaRules::isMediaFile(shownName(path), found))
                tooLongEntries.append(shownName(path));
        };
        if (path.size() >= PATH_MAX) {
            tooLong();
            continue;
        }
        const QString decoded = QFile::decodeName(path);
        const bool named = QFile::encodeName(decoded) == path;
        // A name that cannot be listed as a media file needs no stat of its own unless it may
        // be a folder.
        if (type != DT_DIR && type != DT_UNKNOWN && type != DT_LNK &&
            (type != DT_REG || !MediaRules::isMediaFile(named ? decoded : shownName(path), found)))
            continue;

        struct stat file {};
        bool isLink = false;
        if (type == DT_DIR) {
            file.st_mode = S_IFDIR;
        } else {
            struct stat link {};
            if (lstat(path.constData(), &link) != 0) {
                if (errno == ENAMETOOLONG)
                    tooLong();
                continue;
            }
            isLink = S_ISLNK(link.st_mode);
            if (isLink && stat(path.constData(), &file) != 0)
                continue; // a dangling link
            if (!isLink)
                file = link;
        }
        const mode_t mode = file.st_mode;

        if (!named) {
            // A folder of that name cannot be walked by name; a file is reported when its name
            // ends like a media file's.
            const QString shownPath = shownName(path);
            if ((S_ISDIR(mode) && !isLink) ||
                (S_ISREG(mode) && MediaRules::isMediaFile(shownPath, found)))
                unnamed.append(shownPath);
            continue;
        }
        if (S_ISDIR(mode)) {
            // Links to folders are not followed.
            if (!isLink && !walkFolder(path, control))
                return false;
            continue;
        }
        // Only regular files: a folder, a pipe or a device named like a song is no song.
        if (S_ISREG(mode) && MediaRules::isMediaFile(decoded, found) &&
            MediaRules::appendNew(list, index, decoded))
            listedIdentities.insert(decoded, FileIdentity::of(decoded, file, isLink, &self));
    }
    return true;
}
