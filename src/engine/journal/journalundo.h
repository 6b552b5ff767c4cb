#pragma once

#include "journal/journalreader.h"

#include <QList>
#include <QString>

namespace JournalUndo {

enum class Outcome {
    Undone,          // renamed back (or the new name of a half-done rename taken away)
    NeverDone,       // the new name is absent and the old one there: nothing to do
    SkippedOldTaken, // both names exist: nothing is replaced
    SkippedNewGone,  // neither name exists, or a file is now a folder (or the other way round)
    Failed,          // the rename back, or a removal, failed: see error
    CoverKept,       // a created file left in place (not asked to remove)
    CoverRemoved,    // a created file removed, its content was still what the run saved
    CoverChanged,    // a created file kept because it is no longer what the run saved
    CoverGone,       // a created file no longer there
    Changed,         // the entry at the new name is not the one the run renamed, or a file the
                     // run wrote into changed since: left alone
    Refused,         // a record the program would not have written, or cannot check: see why
    FollowsChanged,  // an earlier step of a file whose later step was left alone: left too,
                     // without a word of its own
};

/// Why a record was refused.
enum class Refusal {
    None,
    NotClean,     // a path is not absolute, or has ".", ".." or a doubled slash
    NotOneFolder, // the old and the new name are in different folders
    NoIdentity,   // the journal holds no identity to check the entry against
    OutsideGiven, // a path lies outside what the run was given
    Protected,    // a folder the run never renames (the root, the home folder, ...)
    Damaged,      // a line of the journal is no record (see Entry::line)
};

/// What undo did with one record. For a rename, undo moves newPath back to oldPath; for a
/// created file, newPath is the file and oldPath is empty.
struct Entry {
    Outcome outcome = Outcome::NeverDone;
    Subject subject = Subject::File;
    Refusal refusal = Refusal::None;
    QString oldPath;
    QString newPath;
    QString error; // the system's text when outcome is Failed
    int line = 0;  // the journal's line of the record, from 1
};

struct UndoReport {
    QString journalPath;
    QList<Entry> entries; // in the order undo went through them
    bool journalRead = false;
    /// Another undo, or a run writing a journal, held the journal folder: nothing was done.
    bool busy = false;
    /// The journal said the run was undone already when this undo read it.
    bool wasUndone = false;
    bool markedUndone = false;
    /// The journal is of a format newer than this program's (format): nothing was done.
    bool tooNew = false;
    int format = 0;
    QString error; // the journal could not be read, or not be marked undone, or busy

    /// Every rename is reversed (or was never done) and no removal failed.
    bool complete() const;
    int count(Outcome outcome) const;
};

/// The gain tools undo asks to take back their own changes (mp3gain -u, then -s d); the
/// program's settings name them, never the journal.
struct UndoTools {
    QString mp3gain;
    QString aacgain;
    /// Their own clean gives a file that had no ReplayGain comments its very bytes back.
    QString vorbisgain;
    QString metaflac;
};

/// What undoRun does with a run that is marked undone already.
enum class IfUndone {
    GoThrough, // look at every record again (and find them done)
    Stop,      // nothing: report wasUndone
};

/// Reverses the run of the journal at journalPath: its records in reverse order, so the
/// folders (renamed last, deeper ones first) get their old names back first, then the files.
/// The journal folder is locked for the whole undo (waiting briefly for another undo or a
/// run; busy when it does not end in time). Nothing is ever replaced, and only an entry that
/// still has the identity the run recorded is renamed back; an entry that cannot be reversed
/// is reported and skipped and the rest goes on. When the report is complete() the journal is
/// marked undone, and lastRun() offers the run before it; otherwise it stays offered and a
/// second undo skips what was reversed already. Created files are removed only when
/// removeCreatedFiles is true and their content is still what the run saved.
///
/// A file the run wrote into (gain tags, a picture) is given back its old bytes, and one a gain
/// tool changed is handed back to the tool (mp3gain, aacgain) or given its old ReplayGain tags
/// (vorbisgain, metaflac); each only while its identity and content are what the run left, and
/// each gets back the modification time it had before the run.
///
/// A record is refused when it lies outside what the run was given (journals that say so), or
/// names a folder the run never renames (NameTemplate::isProtectedFolder); a damaged line is
/// named by its number. A journal of a newer format is not undone at all.
UndoReport undoRun(const QString& journalPath, bool removeCreatedFiles,
                   IfUndone ifUndone = IfUndone::GoThrough, const UndoTools& tools = {});

/// A file handed to a gain tool whose end the run did not write down (it was stopped, killed
/// or crashed while the tool worked): whether the tool changed it, so that undo has it to take
/// back. False for every other record.
bool unfinishedToolChanged(const Record& record);

} // namespace JournalUndo
