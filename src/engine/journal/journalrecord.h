#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <sys/stat.h>

/// What a journal says of a renamed entry, so that undo knows it again: for a file its device,
/// inode, size and modification time, for a folder its device and inode (its time changes
/// whenever a file in it is renamed). A rename keeps all four; a file deleted and made anew
/// under the same name, or written to, has another identity.
struct EntryIdentity {
    bool folder = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0; // since the epoch

    static EntryIdentity fromStat(const struct stat& info);
    /// The entry at path itself (a link, not what it points to); nothing when it cannot be
    /// looked at.
    static std::optional<EntryIdentity> of(const QString& path);
    bool matches(const struct stat& info) const;
    bool operator==(const EntryIdentity& other) const {
        return folder == other.folder && device == other.device && inode == other.inode &&
               size == other.size && modifiedNanoseconds == other.modifiedNanoseconds;
    }

    /// In the journal the numbers are decimal strings: a JSON number is a double, and an inode
    /// or a device number may need all of 64 bits.
    QJsonObject toJson() const;
    /// Nothing when the value is not an identity the writer could have written.
    static std::optional<EntryIdentity> fromJson(const QJsonValue& value);
};

/// The rules of the journal's lines, shared by its writer and its reader. Each line is one
/// JSON object; "op" says what it is:
///   begin    format, time (the first line)
///   given    entries (each path, kind "file" or "folder", id, its EntryIdentity, and real,
///            the path with links resolved where it differs), time: what the run was given to
///            walk, written before any record of what it changed there; undo refuses what lies
///            outside them
///   rename   n (numbered from 1), kind ("file" or "folder"), old, new, time, and id (the
///            EntryIdentity of old before the rename; absent in format 1, or when the entry
///            could not be looked at)
///   failed   n: the rename of that number was not done
///   created  path, sha256 (hex), time: a file the run saved (a cover)
///   write    w (numbered from 1 with the tools' records), what ("gain" or "picture"), path,
///            before and after (sha256, size), id (the EntryIdentity of the new file) and
///            pieces (FileDelta: the old file from the new one), time: the run rewrote the
///            file; written before the new file takes the name
///   unwritten w: that write was not done
///   tool     w, tool ("mp3gain", "aacgain", "vorbisgain", "metaflac"), path (the name the
///            tool is given: a link's target), tags (the REPLAYGAIN_* comments before, key to
///            values), time: written before the tool runs
///   tooldone w, after (sha256, size), id, time: the tool changed the file
///   gaveback path, was, now, time: undo gave the file at path the content it had when its
///            identity was was (write and tool records keep it as beforeId); now is its
///            identity after, so that undo of an earlier run knows the file of its rename
///   undone   time: the run was reversed completely
/// Write and tool records carry listed too, the name the walk found, where the path written
/// into is a link's target. A reader passes over fields it does not know; a line it cannot parse,
/// of an op it does not know or with a field of the wrong type is damaged, and undo names it.
namespace JournalFormat {

/// Written into each journal's first line. 1: renames without the identity of what was renamed.
/// 2: with it. 3: with what the run wrote into files and what the gain tools changed. 4: with
/// what the run was given. A journal of a later format is not read.
constexpr int version = 4;

/// One compact JSON object and its newline.
QByteArray line(const QJsonObject& record);
/// Now, with the offset to UTC, so that the time stays right when read in another zone.
QString now();

/// Absolute, and nothing to resolve: no "." or ".." component, no doubled or trailing slash,
/// no NUL (which would end the name early for the system), and not the root itself.
bool isCleanAbsolute(const QString& path);
/// The program renames within a folder only: both names have the same parent.
bool shareParent(const QString& oldPath, const QString& newPath);

} // namespace JournalFormat
