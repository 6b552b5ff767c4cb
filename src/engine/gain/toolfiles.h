#pragma once

#include "base/logentry.h"
#include "intake/fileidentity.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <sys/stat.h>

/// What the tools' passes look at on disk around a tool run: whether a file may go to its
/// tool, and what a killed tool left beside its file.
namespace ToolFiles {

/// A file as a tool is about to rewrite it, held open: mp3gain, aacgain and vorbisgain write a
/// copy and rename it over the file, and the copy gets the tool's owner and mode. giveTo()
/// gives the file the tool left the original's owner, group, mode and extended attributes
/// (ACLs among them), as the program's own writes keep them.
class Original {
public:
    explicit Original(const QString& path);
    ~Original();
    Original(const Original&) = delete;
    Original& operator=(const Original&) = delete;

    /// Empty when the file under path is the original still, or has been given all it had;
    /// else why not.
    QString giveTo(const QString& path) const;

private:
    int fd = -1;
    struct stat info = {};
};
using Originals = QList<std::shared_ptr<const Original>>;

/// Files given on (by a tools' pass to a tool, by the run to a pass), by the identity the walk
/// fixed: a file reached twice (by its name and through a link, or by two spellings of its
/// folder) is given once, under the first of its names.
class Taken {
public:
    /// True when identity names a file given already: the name is a second one.
    bool contains(const FileIdentity& identity) const;
    /// Records the file as given; false when it was given already. A name that led to no file
    /// is never a second one.
    bool take(const FileIdentity& identity);
    /// After a tool has ended: it may have replaced the file under path, and a name of it
    /// dropped from now on is looked at after the replacement; that file counts as given too.
    void keepReplaced(const QString& path);
    void clear() { keys.clear(); }

private:
    QSet<FileKey> keys;
};

/// Why path must not go to its tool, if it must not, judged by the file its identity names
/// (the walk resolved a link once; it is not resolved again): a name that led to no file, a
/// zero-byte file is no media file (mp3gain says nothing of it and ends with 0), a file that
/// cannot be read, one that TagWrite::writeRefusal() refuses (the scanner's log line,
/// ScanCannotWrite, with the system's words), a FLAC file on a disk without room for metaflac's
/// copy (the same line), and mp3gain (and aacgain, built on it) would overwrite a file where it
/// writes its temporary copy.
std::optional<LogEntry> refusal(const QString& path, const FileIdentity& identity);

/// True when the name path leads to another file now than the one before named (both
/// looked at with FileIdentity::of()): mp3gain, aacgain and vorbisgain write a copy and rename
/// it over the file, so a file they changed is a new one.
bool replacedSince(const FileIdentity& before, const QString& path);

/// What metaflac needs beyond the file's own size when it rewrites it: its new tags and
/// padding.
constexpr quint64 metaflacRoom = quint64(64) * 1024;

/// The name of the temporary copy the tool of path writes beside it (mp3gain's and aacgain's
/// "X.TMP"); empty for the tools that write none.
QString temporaryCopyOf(const QString& path);

/// The temporary copy the tool of the file named path writes, as a key that is the same for
/// every spelling of its folder: the folder's device and inode with the copy's name. Two files
/// with the same key must never be gained at the same time: "a.mp3" and "a.MP3" (or "a.m4a")
/// would share one copy, as would "alias/a.mp3" and "real/a.MP3" with alias a link to real.
/// Empty for the tools that write none.
QString copyKey(const QString& path, const FileIdentity& identity);

/// After the tools working on files were killed: a temporary copy mp3gain or aacgain left
/// beside a file that is still there is removed; one left where the file is gone (the tool was
/// killed between removing it and renaming the copy over it) becomes the file again.
/// refusal() made sure no copy was there before they started.
void removeLeftoverCopies(const QStringList& files);

/// The undo data mp3gain keeps in the APE tag at the end of an MP3 file it gained
/// (MP3GAIN_UNDO, "+003,+003,N": the steps it changed the frames by); empty when the file
/// carries none or cannot be read.
QByteArray mp3gainUndoOf(const QString& path);

/// Of the files of one album (MP3, as the tool is handed them): those mp3gain gained already,
/// when the album's files carry different gains (a run stopped in the middle of the album, or
/// files added to it since); empty when they carry one gain, or none. Gaining such an album
/// whole would add its gain to what those carry already: they are taken back first.
QStringList unevenlyGained(const QStringList& files);

/// Before vorbisgain is handed path: the temporary files it writes beside a file ("name.ogg.
/// vgain.tmpXXXXXX") that a killed vorbisgain left there are removed. One that a process holds
/// open (a vorbisgain at work, of another run too) is kept.
void removeAbandonedCopies(const QString& path);

} // namespace ToolFiles
