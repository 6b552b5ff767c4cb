#pragma once

#include "base/logentry.h"

#include <QByteArray>
#include <QString>

/// Where the program writes down what it is about to change on disk, before it changes it:
/// the run's journal implements it (RenameJournal), so that undo can take every change back.
/// The code that renames files and writes into them is handed one and knows nothing more of
/// the journal. Safe to call from worker threads.
class WriteLog {
public:
    enum class EntryKind { File, Folder };
    /// What the program itself writes into a file.
    enum class WriteKind { Gain, Picture };

    virtual ~WriteLog() = default;

    /// oldPath is about to be renamed to newPath; written down and synced. False: nothing
    /// durable was written and the rename must not be done (errorString() says why).
    virtual bool recordRename(const QString& oldPath, const QString& newPath, EntryKind kind) = 0;
    /// The rename recorded last was not done after all.
    virtual bool recordFailed() = 0;

    /// The program saved a new file at path with content (a cover).
    virtual bool recordCreated(const QString& path, const QByteArray& content) = 0;

    /// The file at path (open as before) is about to be replaced by the finished copy open as
    /// after. 0: nothing durable was written and the copy must not take the name; else the
    /// write's number, for recordUnwritten(). listed is the name the run knows the file by,
    /// when path is the target of a link.
    virtual int recordWrite(const QString& path, WriteKind kind, int before, int after,
                            const QString& listed) = 0;
    /// The same for a write in place that turns the bytes of oldHead at the start of the file
    /// open as fd into those of newHead (of the same size).
    virtual int recordWriteInPlace(const QString& path, WriteKind kind, int fd,
                                   const QByteArray& oldHead, const QByteArray& newHead,
                                   const QString& listed) = 0;
    /// The write of that number was not done after all.
    virtual bool recordUnwritten(int number) = 0;

    /// Why the last record failed.
    virtual QString errorString() const = 0;
    /// The log line that says so: nothing more is renamed or written.
    virtual LogEntry failureEntry() const = 0;
};
