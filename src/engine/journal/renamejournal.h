#pragma once

#include "base/logentry.h"
#include "journal/journalfiles.h"
#include "media/writelog.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

/// The write-ahead journal of one run, the WriteLog its jobs are handed: every rename of a
/// file or folder is written down and synced to disk before it happens, with the identity of what
/// is renamed, so that the run can be reversed even after a crash or a power cut in the middle of
/// it, and undo knows the entry again (see JournalUndo).
///
/// One JSON object per line (JSON Lines), in a file of its own under folder(). The file is
/// created on the first record, so a run that renames nothing leaves no journal; creating it
/// deletes the oldest journals beyond keptRuns. From the first record until close() (or the
/// end of the object) the journal folder's lock is held shared: an undo waits for the run, and
/// a run begun while an undo is under way writes nothing and renames nothing.
///
/// The paths are kept as the QString the caller passed, made absolute where they were not, so
/// undo addresses the same bytes (QFile::encodeName) that the run's rename did.
class RenameJournal : public WriteLog {
public:
    static constexpr int keptRuns = JournalFiles::keptRuns;
    static QString folder() { return JournalFiles::folder(); }

    RenameJournal();
    ~RenameJournal() override;
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    /// Writes down, and syncs to disk, that oldPath (with its identity as it is now) is about
    /// to be renamed to newPath. Call it right before the rename; when it returns false
    /// nothing durable was written and the caller must not rename (errorString() says why).
    /// When the rename then fails, call recordFailed() so that undo leaves both names alone.
    bool recordRename(const QString& oldPath, const QString& newPath, EntryKind kind) override;

    /// Writes down that the rename recorded last was not done (the rename call failed, which
    /// leaves everything in place). Without it undo still copes, but reports the entry.
    bool recordFailed() override;

    /// Writes down, and syncs, that the run saved a new file at path with content (a cover).
    /// Call it after the file is saved; undo can then remove the file while its content is
    /// still the same.
    bool recordCreated(const QString& path, const QByteArray& content) override;
    /// The same with the content's contentDigest(), for a file written down later than saved.
    bool recordCreatedDigest(const QString& path, const QByteArray& digest);
    /// What the journal keeps of a created file's content (SHA-256, in hex).
    static QByteArray contentDigest(const QByteArray& content);

    /// Writes down what the run was given to walk (folders and files, as given, with their
    /// identity now): undo refuses every record outside them. Kept until the journal's first
    /// record, which writes it with the begin line; once the journal is open it is written at
    /// once. False when nothing could be written (errorString() says why).
    bool recordGiven(const QStringList& paths);

    /// Writes down, and syncs, what replacing the file at path (open as before) by the
    /// finished copy open as after will replace: the bytes of the old file that the copy does
    /// not hold (its tag blocks), the digests of both and the copy's identity, so that undo can
    /// give the file back byte for byte while it is still what the run left. Call it right
    /// before the copy is renamed over path; 0 means nothing durable was written and the copy
    /// must not take the name. Else the write's number, for recordUnwritten(). Safe to call
    /// from any thread. listed is the name the run knows the file by, when path is the target
    /// of a link.
    int recordWrite(const QString& path, WriteKind kind, int before, int after,
                    const QString& listed = QString()) override;
    /// The same for a write in place that changes nothing but the bytes of oldHead at the
    /// start of the file open as fd into those of newHead (of the same size).
    int recordWriteInPlace(const QString& path, WriteKind kind, int fd, const QByteArray& oldHead,
                           const QByteArray& newHead, const QString& listed = QString()) override;
    /// The write of that number was not done after all.
    bool recordUnwritten(int number) override;

    /// A gain tool about to change a file: the ReplayGain tags the file has now (for
    /// vorbisgain and metaflac, which undo puts back; mp3gain and aacgain keep their own undo
    /// data in the file).
    struct ToolChange {
        QString path; // what the tool is given: a link's target
        QString tool;
        QJsonObject previousTags;
        QString listed; // the name the walk found, when path is the target of a link
    };
    /// Writes down, and syncs once, that the tools are about to change these files. Returns
    /// the number of the first (the others follow one by one) for recordToolDone(), 0 on
    /// failure (the tools must then not run on them).
    int recordTools(const QList<ToolChange>& changes);
    /// The tool gained the file: its digest and identity now, which undo checks first.
    bool recordToolDone(int number, const QString& path);

    /// The run is over: the journal is closed and the lock let go, so that an undo (from this
    /// process too) can go ahead. A record after it is refused: a job still
    /// under way when its run ends writes nothing more.
    void close();

    /// The journal file (the last one, after close()); empty until the first record created it.
    QString path() const;

    /// Why the last record failed.
    QString errorString() const override;
    /// The log line that says so: nothing more is renamed or written.
    LogEntry failureEntry() const override;

private:
    bool create();
    bool append(const QByteArray& lines);

    int nextWrite();
    void setError(const QString& text);
    bool appendRecord(const QJsonObject& record);

    mutable QMutex mutex;
    QFile file;
    JournalLock lock;
    int writes = 0;
    bool closed = false;
    QString error;
    int renameAttempts = 0;
    int lastRename = 0; // number of the last rename written, 0 before the first
    bool lastRenameFailed = false;
    bool tornTail = false;
    QByteArray givenLines; // what recordGiven() keeps for the first record
};
