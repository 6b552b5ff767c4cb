#pragma once

#include "base/mediakind.h"
#include "journal/renamejournal.h"

#include <QString>

#include <functional>
#include <sys/types.h>

namespace TagLib::FLAC {
class File;
}

/// The one way the program writes into a media file (gain tags, a cover picture): a crash or a
/// power cut leaves the old file or the new one, never one that no longer plays, and the run's
/// journal keeps what the write replaces before it takes effect. Safe to call from worker
/// threads on different files.
namespace TagWrite {

/// What to write. apply edits the file at name (a copy) with TagLib and saves it; check reads
/// it back and says whether it holds what it should. For FLAC, applyFlac and checkFlac do the
/// same on the file's metadata blocks alone, which are then written in place when they keep
/// their size (the audio is neither copied nor moved); without them FLAC is written as a copy.
struct Edit {
    std::function<bool(const char* name, MediaKind::Kind kind)> apply;
    std::function<bool(const char* name, MediaKind::Kind kind)> check;
    std::function<bool(TagLib::FLAC::File* file)> applyFlac;
    std::function<bool(TagLib::FLAC::File* file)> checkFlac;
    /// Where the write is written down first; none writes without a journal.
    RenameJournal* journal = nullptr;
    RenameJournal::WriteKind kind = RenameJournal::WriteKind::Gain;
    /// The copy needs at least this much room beyond the file's size.
    qint64 room = 1 << 20;
};

/// How a write ended: done, or why not (the file is then as it was, no copy left behind).
struct Result {
    bool written = false;
    QString why;
};

/// Writes edit into the file at path: as a hidden copy beside it, synced, given the old
/// file's mode and modification time and renamed over it; or, for FLAC blocks that keep their
/// size, in place. A symbolic link is followed and the file it names is written. A file or a
/// folder someone made read-only is left alone, and so is a disk without room for the copy.
Result write(const QString& path, const Edit& edit);

/// Reads exactly size bytes of the open file fd at offset; false when the file is shorter or
/// cannot be read.
bool readAt(int fd, char* into, size_t size, off_t offset);

/// Writes bytes as the whole new content of the file at path, in the same safe way (undo's
/// way back), keeping the mode and the times of the file there now.
Result replaceContent(const QString& path, const QByteArray& bytes);

/// The mark a hidden copy made by the process pid carries in its name: this boot, the id and
/// when the process began. A write removes at once the copies beside its file whose process
/// has ended (killed, say, before its copy took the file's name); a live one's are kept.
QByteArray ownerMark(qint64 pid);

} // namespace TagWrite
