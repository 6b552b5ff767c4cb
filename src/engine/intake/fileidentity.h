#pragma once

#include <QHash>
#include <QString>

struct stat;

/// Which file a listed name is, fixed once in the walk, before any tool runs on it. Two names
/// of one file (a link beside it, its folder reached under two spellings, a hard link) have the
/// same identity and no two files do, whatever the paths' strings say. It is not looked up
/// again while tools run: a tool that replaces a file leaves a new inode under the name, and
/// between its unlink and its rename the name leads nowhere.
struct FileIdentity {
    /// The file's device and inode; for a link, its target's.
    quint64 device = 0;
    quint64 inode = 0;
    /// The device and inode of the folder that holds the file (a link's target): a tool
    /// writes its temporary copy there.
    quint64 folderDevice = 0;
    quint64 folderInode = 0;
    /// The name the file is changed through: for a link its target, resolved once; else the
    /// listed name itself.
    QString path;
    /// The listed name is a symbolic link.
    bool link = false;
    /// False when the name led to no file when it was looked at.
    bool known = false;

    /// Looks at path now (following a link).
    static FileIdentity of(const QString& path);
    /// The same for a name whose stat (following links) the caller has made already, and for
    /// a name that is no link, the stat of the folder it was found in, if made.
    static FileIdentity of(const QString& path, const struct stat& file, bool link,
                           const struct stat* folder = nullptr);

    /// The same file.
    bool sameFile(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

/// The identities of a run's files, by the names they were listed under.
using FileIdentities = QHash<QString, FileIdentity>;

/// The file an identity names, as a key for sets and hashes: equal for the same file.
struct FileKey {
    quint64 device = 0;
    quint64 inode = 0;

    explicit FileKey(const FileIdentity& identity)
        : device(identity.device)
        , inode(identity.inode) {}
    bool operator==(const FileKey& other) const {
        return device == other.device && inode == other.inode;
    }
};

inline size_t qHash(const FileKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.device, key.inode);
}
