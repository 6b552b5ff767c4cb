/*
 * Turns a listed name into the device and inode of its file and of the folder holding it, and
 * collects these per run. Links are followed first, so a link and its target's own name give equal
 * FileKeys. A failed lookup returns a default identity, with known still false.
 */
#include "intake/fileidentity.h"

#include <QFile>

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

FileIdentity FileIdentity::of(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    struct stat file {};
    // lstat() describes a link itself, so only links need the second stat(); a dangling one fails
    // there.
    if (lstat(name.constData(), &named) != 0)
        return FileIdentity();
    const bool link = S_ISLNK(named.st_mode);
    if (link && stat(name.constData(), &file) != 0)
        return FileIdentity();
    return of(path, link ? file : named, link);
}

FileIdentity FileIdentity::of(const QString& path, const struct stat& file, bool link,
                              const struct stat* folder) {
    FileIdentity identity;
    identity.device = quint64(file.st_dev);
    identity.inode = quint64(file.st_ino);
    identity.link = link;
    identity.hardLinked = file.st_nlink > 1;
    QByteArray holderName;
    if (link) {
        // mp3gain and vorbisgain rename their copy over the name they are given, which would
        // put a plain file in the link's place: the tool gets the file the link leads to.
        char resolved[PATH_MAX];
        if (!realpath(QFile::encodeName(path).constData(), resolved))
            return FileIdentity();
        identity.path = QFile::decodeName(resolved);
        holderName = QByteArray(resolved);
    } else {
        identity.path = path;
        holderName = QFile::encodeName(path);
    }
    struct stat holder {};
    // A link's target may lie in another folder than the link, so the caller's folder stat is not
    // used for links.
    if (folder && !link) {
        holder = *folder;
    } else {
        const qsizetype slash = holderName.lastIndexOf('/');
        // "/music/a.mp3" gives "/music", "/a.mp3" gives "/", and a bare "a.mp3" gives ".".
        holderName = slash > 0 ? holderName.left(slash) : QByteArray(slash == 0 ? "/" : ".");
        if (stat(holderName.constData(), &holder) != 0)
            return FileIdentity();
    }
    identity.folderDevice = quint64(holder.st_dev);
    identity.folderInode = quint64(holder.st_ino);
    identity.known = true;
    return identity;
}

void keepIdentities(FileIdentities& kept, const QStringList& paths, const FileIdentities& known) {
    for (const QString& path : paths) {
        // The first identity kept for a name stays, even if a tool has replaced the file since.
        if (kept.contains(path))
            continue;
        const auto found = known.constFind(path);
        kept.insert(path, found != known.cend() ? *found : FileIdentity::of(path));
    }
}

FileKey::FileKey(const FileIdentity& identity)
    : device(identity.device)
    , inode(identity.inode) {
    // Otherwise folder and name stay empty, so differently spelled paths still compare equal.
    if (identity.hardLinked) {
        folderDevice = identity.folderDevice;
        folderInode = identity.folderInode;
        name = identity.path.mid(identity.path.lastIndexOf(QLatin1Char('/')) + 1);
    }
}
