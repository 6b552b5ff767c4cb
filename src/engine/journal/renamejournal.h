#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>

/// The write-ahead journal of one run: every rename of a file or folder is written down and
/// synced to disk before it happens, so that the run can be reversed even after a crash or a
/// power cut in the middle of it (see JournalUndo).
///
/// One JSON object per line (JSON Lines), in a file of its own under folder(). The file is
/// created on the first record, so a run that renames nothing leaves no journal; creating it
/// deletes the oldest journals beyond keptRuns.
///
/// The paths are kept as the QString the caller passed, so undo addresses the same bytes
/// (QFile::encodeName) that the run's rename did.
class RenameJournal {
public:
    enum class EntryKind { File, Folder };

    /// How many journals are kept; creating a new one deletes the oldest beyond this.
    static constexpr int keptRuns = 20;

    /// $XDG_DATA_HOME/Tavlin/Sonvel/journal, or ~/.local/share/Tavlin/Sonvel/journal when
    /// XDG_DATA_HOME is unset, empty or not absolute. Read anew on every call; not created here.
    static QString folder();

    RenameJournal();
    ~RenameJournal();
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    /// Writes down, and syncs to disk, that oldPath is about to be renamed to newPath. Call it
    /// right before the rename; when it returns false nothing durable was written and the
    /// caller must not rename (errorString() says why). When the rename then fails, call
    /// recordFailed() so that undo leaves both names alone.
    bool recordRename(const QString& oldPath, const QString& newPath, EntryKind kind);

    /// Writes down that the rename recorded last was not done (the rename call failed, which
    /// leaves everything in place). Without it undo still copes, but reports the entry.
    bool recordFailed();

    /// Writes down, and syncs, that the run saved a new file at path with content (a cover).
    /// Call it after the file is saved; undo can then remove the file while its content is
    /// still the same.
    bool recordCreated(const QString& path, const QByteArray& content);
    /// The same with the content's contentDigest(), for a file written down later than saved.
    bool recordCreatedDigest(const QString& path, const QByteArray& digest);
    /// What the journal keeps of a created file's content (SHA-256, in hex).
    static QByteArray contentDigest(const QByteArray& content);

    /// The journal file; empty until the first record created it.
    QString path() const;

    /// Why the last record failed.
    QString errorString() const;

private:
    bool create();
    bool append(const QByteArray& lines);

    QFile file;
    QString error;
    int renameAttempts = 0;
    int lastRename = 0; // number of the last rename written, 0 before the first
    bool lastRenameFailed = false;
    bool tornTail = false;
};

/// Reading and reversing the journals that RenameJournal wrote.
namespace JournalUndo {

/// One kept run.
struct RunInfo {
    QString path;
    QDateTime time;      // when the run's journal was begun
    int fileRenames = 0; // renames written down and not recorded as failed
    int folderRenames = 0;
    int createdFiles = 0;
    bool undone = false; // the run was reversed completely
};

/// Every kept run, newest first. Journal lines that cannot be read (a torn last line after a
/// power cut) are left out.
QList<RunInfo> listRuns();

/// "The last run": the newest run not undone yet, if any.
std::optional<RunInfo> lastRun();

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
};

enum class Subject { File, Folder, Created };

/// What undo did with one record. For a rename, undo moves newPath back to oldPath; for a
/// created file, newPath is the file and oldPath is empty.
struct Entry {
    Outcome outcome = Outcome::NeverDone;
    Subject subject = Subject::File;
    QString oldPath;
    QString newPath;
    QString error; // the system's text when outcome is Failed
};

struct UndoReport {
    QString journalPath;
    QList<Entry> entries; // in the order undo went through them
    bool journalRead = false;
    bool markedUndone = false;
    QString error; // the journal could not be read, or not be marked undone

    /// Every rename is reversed (or was never done) and no removal failed.
    bool complete() const;
    int count(Outcome outcome) const;
};

/// Reverses the run of the journal at journalPath: its records in reverse order, so the
/// folders (renamed last, deeper ones first) get their old names back first, then the files.
/// Nothing is ever replaced; an entry that cannot be reversed is reported and skipped and the
/// rest goes on. When the report is complete() the journal is marked undone, and lastRun()
/// offers the run before it; otherwise it stays offered and a second undo skips what was
/// reversed already. Created files are removed only when removeCreatedFiles is true and their
/// content is still what the run saved.
UndoReport undoRun(const QString& journalPath, bool removeCreatedFiles);

} // namespace JournalUndo
