#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

struct stat;

/// Which file a listed name is, fixed once in the walk, before any tool runs on it. Two names
/// of one file (a link beside it, its folder reached under two spellings) have the same
/// identity, whatever the paths' strings say. It is not looked up again while tools run: a
/// tool that replaces a file leaves a new inode under the name, and between its unlink and its
/// rename the name leads nowhere.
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
    /// The file has more than one hard link. A tool that writes a copy and renames it over
    /// the name it is given parts the names, so each of them is a file of its own.
    bool hardLinked = false;
    /// False when the name led to no file when it was looked at.
    bool known = false;

    /// Looks at path now (following a link).
    static FileIdentity of(const QString& path);
    /// The same for a name whose stat (following links) the caller has made already, and for
    /// a name that is no link, the stat of the folder it was found in, if made.
    static FileIdentity of(const QString& path, const struct stat& file, bool link,
                           const struct stat* folder = nullptr);
};

/// The identities of a run's files, by the names they were listed under.
using FileIdentities = QHash<QString, FileIdentity>;

/// Adds to kept the identity of each of paths it has not yet: the one in known (as the walk
/// fixed it), else the file's as it is now.
void keepIdentities(FileIdentities& kept, const QStringList& paths, const FileIdentities& known);

/// The file a known identity names, as a key for sets and hashes: equal for two names of one
/// file. For a file with several hard links, the entry in its folder counts too: each hard
/// link is gained as a file of its own, as its tool will make it one.
struct FileKey {
    quint64 device = 0;
    quint64 inode = 0;
    quint64 folderDevice = 0;
    quint64 folderInode = 0;
    QString name;

    explicit FileKey(const FileIdentity& identity);
    bool operator==(const FileKey& other) const {
        return device == other.device && inode == other.inode &&
               folderDevice == other.folderDevice && folderInode == other.folderInode &&
               name == other.name;
    }
};

inline size_t qHash(const FileKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.device, key.inode, key.folderDevice, key.folderInode, key.name);
}
