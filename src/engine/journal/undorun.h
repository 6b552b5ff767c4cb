#pragma once

#include "base/logentry.h"
#include "journal/renamejournal.h"

#include <QList>

/// Undo of the last renaming run, for the window and the command line alike.
namespace UndoRun {

struct Result {
    /// A run was there to undo.
    bool found = false;
    JournalUndo::UndoReport report;
    /// What could not be undone, as log entries.
    QList<LogEntry> problems;
    /// Renames reversed.
    int undone = 0;
};

/// Reverses the newest run not undone yet. Covers the run saved are removed only when
/// removeCreatedCovers is set and their content is still what the run saved.
Result undoLast(bool removeCreatedCovers);

/// The entries of a report that tell of something not undone.
QList<LogEntry> problems(const JournalUndo::UndoReport& report);

} // namespace UndoRun
