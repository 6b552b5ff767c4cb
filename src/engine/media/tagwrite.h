#pragma once

#include "base/mediakind.h"
#include "media/writelog.h"

#include <QString>

#include <functional>
#include <sys/types.h>

class MediaFile;

/// The one way the program writes into a media file (gain tags, a cover picture): a crash or a
/// power cut leaves the old file or the new one, never one that no longer plays, and the run's
/// journal keeps what the write replaces before it takes effect. Safe to call from worker
/// threads on different files.
namespace TagWrite {

/// What to write. apply edits the file at name (a copy) with TagLib and saves it; check reads
/// it back and says whether it holds what it should. For FLAC, applyInPlace and checkInPlace
/// do the same on the file's metadata blocks alone (opened as a MediaFile of them; the caller
/// need not save), which are then written in place when they keep their size (the audio is
/// neither copied nor moved); without them FLAC is written as a copy.
struct Edit {
    std::function<bool(const char* name, MediaKind::Kind kind)> apply;
    std::function<bool(const char* name, MediaKind::Kind kind)> check;
    std::function<bool(MediaFile& head)> applyInPlace;
    std::function<bool(MediaFile& head)> checkInPlace;
    /// Where the write is written down first (the run's journal); none writes without one.
    WriteLog* log = nullptr;
    WriteLog::WriteKind kind = WriteLog::WriteKind::Gain;
    /// The copy needs at least this much room beyond the file's size, and may grow by no more.
    qint64 room = 1 << 20;
};

/// How a write ended: done, or why not (the file is then as it was, no copy left behind).
struct Result {
    bool written = false;
    QString why;
};

/// Writes edit into the file at path: as a hidden copy beside it, synced, given the old
/// file's owner, mode, extended attributes (ACLs among them) and modification time and
/// renamed over it; or, for FLAC blocks that keep their size, in place. The file is locked
/// (flock) from the first read to the rename, so two Sonvel processes never write it at once;
/// it is looked at again just before the rename, and one renamed, replaced or written to
/// meanwhile is left as it is. A symbolic link is followed and the file it names is written.
/// Left alone as well: a file or a folder someone made read-only, a disk without room for the
/// copy, a file with more than one hard link that cannot be written in place, an MP4 whose
/// atoms claim more than the file holds, and a copy that grows by more than edit.room.
Result write(const QString& path, const Edit& edit);

/// The one rule of whether the program lets a tool or its own scanner write into the file at
/// path (a link is followed): 0 when it may, else the errno that says why not. A file or a
/// folder without any write bit is refused even for root, whom access() lets through:
/// someone made it read-only. The folder counts because a copy is written beside the file and
/// renamed over it (by the tools, by the scanner, and by metaflac when the tags outgrow the
/// padding).
int writeRefusal(const QString& path);

/// Whether the disk that holds the folder has room for bytes more (true when it cannot be
/// told). The scanner asks it before it writes a copy of a file; the tools' passes before
/// metaflac runs, which rewrites a FLAC file without room in its padding and, on a full disk,
/// puts a cut-off copy in its place and ends with 0.
bool hasRoom(const QString& folder, quint64 bytes);

/// For tests: called with the file's path between the written copy and its rename over the
/// file (on the writing thread), so that a test can change the file just then. None unless set.
void setBeforeRenameHook(std::function<void(const QString& path)> hook);

/// Reads exactly size bytes of the open file fd at offset; false when the file is shorter or
/// cannot be read.
bool readAt(int fd, char* into, size_t size, off_t offset);

/// Writes bytes as the whole new content of the file at path, in the same safe way (undo's
/// way back), keeping the owner, mode, extended attributes and times of the file there now;
/// into a file with more than one hard link in place, when it keeps its size.
Result replaceContent(const QString& path, const QByteArray& bytes);

/// The mark a hidden copy made by the process pid carries in its name: this boot, the id and
/// when the process began. A write removes at once the copies beside its file whose process
/// has ended (killed, say, before its copy took the file's name); a live one's are kept.
QByteArray ownerMark(qint64 pid);

} // namespace TagWrite
