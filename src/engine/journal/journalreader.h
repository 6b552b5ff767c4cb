#pragma once

#include "journal/journalrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

/// Reading and reversing the journals that RenameJournal wrote.
namespace JournalUndo {

enum class Subject { File, Folder, Created, Written, Tool };

/// One line of a journal that undo may act on: a rename (oldPath to newPath), a file the
/// run created (newPath, with its content's digest), a file the run wrote into (newPath:
/// what the write replaced, the digests before and after) or one a gain tool changed
/// (newPath: the tool, the gain tags before, the digest after). Nothing in it is trusted: undo
/// checks the paths and the identity before it touches anything.
struct Record {
    Subject subject = Subject::File;
    QString oldPath;
    QString newPath;
    QByteArray sha256;
    /// What was renamed, as it was then; absent in the journals of the first format, or when
    /// the entry could not be looked at.
    std::optional<EntryIdentity> identity;
    int number = 0;
    bool failed = false;

    /// Written and Tool: "gain" or "picture"; the tool's name.
    QString what;
    /// Written: the digests and sizes before and after, and the pieces (FileDelta's JSON).
    QByteArray beforeSha256;
    qint64 beforeSize = -1;
    qint64 afterSize = -1;
    QJsonValue pieces;
    /// Tool: the ReplayGain tags before; done once the tool's end was written down (sha256,
    /// afterSize and identity then say what the tool left).
    QJsonObject previousTags;
    bool done = false;
    /// Written and Tool: the file's identity before the change.
    std::optional<EntryIdentity> beforeIdentity;
    /// Written and Tool: the name the walk found the file under, when newPath is the target
    /// of a link; else empty.
    QString listed;
    /// The journal's line that holds the record, from 1.
    int line = 0;
    /// Tool: the file's status change time before the tool (nanoseconds since the epoch), 0
    /// when the journal holds none.
    qint64 beforeChange = 0;
};

/// An entry the run was given to walk.
struct GivenEntry {
    QString path;
    QString real; // with links resolved, when it differs
    bool folder = false;
    std::optional<EntryIdentity> identity;
};

/// A file an undo gave back the content it had when its identity was was; now is its
/// identity after that undo.
struct GaveBack {
    QString path;
    EntryIdentity was;
    EntryIdentity now;
};

/// A journal as read from disk.
struct Journal {
    bool readable = false;
    QString error;
    QDateTime begun;
    int format = 1;
    QList<Record> records; // in the order they were written
    bool undone = false;
    bool endsWithNewline = true;
    QList<GaveBack> gaveBack;
    /// What the run was given; bounded once the journal says (older ones do not).
    QList<GivenEntry> given;
    bool bounded = false;
    /// The numbers of the lines that are no record the program writes (a torn last line after
    /// a power cut, garbage, a field of the wrong type), from 1.
    QList<int> damagedLines;
    /// Of a format newer than JournalFormat::version: nothing of it is read.
    bool tooNew = false;
};

/// Reads the journal at path. A line that is no record the program writes is counted in
/// damagedLines; a journal of a newer format is read no further than its first line.
Journal readJournal(const QString& path);

/// One kept run.
struct RunInfo {
    QString path;
    QDateTime time;      // when the run's journal was begun
    int fileRenames = 0; // renames written down and not recorded as failed
    int folderRenames = 0;
    int createdFiles = 0;
    int gainedFiles = 0;  // written by the scanner or a gain tool
    int pictureFiles = 0; // covers put into files
    int tools = 0;        // files handed to a gain tool, gained or not
    /// Renames without an identity (journals of an earlier version): undo refuses them.
    int uncheckedRenames = 0;
    bool undone = false; // the run was reversed completely
    /// Of a format newer than this program's: offered, so that undo says it cannot read it
    /// rather than undo an older run in its place.
    bool tooNew = false;

    /// Not undone yet, and not all of it unchecked: undo has something to do.
    bool offered() const;
};

/// Every kept run, newest first.
QList<RunInfo> listRuns();

/// "The last run": the newest run offered(), if any.
std::optional<RunInfo> lastRun();

} // namespace JournalUndo
