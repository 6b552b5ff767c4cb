#pragma once

#include "journal/journalrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

/// Reading and reversing the journals that RenameJournal wrote.
namespace JournalUndo {

enum class Subject { File, Folder, Created };

/// One line of a journal that undo may act on: a rename (oldPath to newPath) or a file the
/// run created (newPath, with its content's digest). Nothing in it is trusted: undo checks the
/// paths and the identity before it touches anything.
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
};

/// Reads the journal at path. Lines that are no record (a torn last line after a power cut,
/// or anything else) are passed over.
Journal readJournal(const QString& path);

/// One kept run.
struct RunInfo {
    QString path;
    QDateTime time;      // when the run's journal was begun
    int fileRenames = 0; // renames written down and not recorded as failed
    int folderRenames = 0;
    int createdFiles = 0;
    /// Renames without an identity (journals of an earlier version): undo refuses them.
    int uncheckedRenames = 0;
    bool undone = false; // the run was reversed completely

    /// Not undone yet, and not all of it unchecked: undo has something to do.
    bool offered() const;
};

/// Every kept run, newest first.
QList<RunInfo> listRuns();

/// "The last run": the newest run offered(), if any.
std::optional<RunInfo> lastRun();

} // namespace JournalUndo
