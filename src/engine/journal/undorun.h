#pragma once

#include "base/logentry.h"
#include "journal/journalundo.h"

#include <QList>

/// Undo of the last run, for the window and the command line alike.
namespace UndoRun {

struct Result {
    /// A run was there to undo.
    bool found = false;
    /// Another undo or a renaming run held the journals, or undid this run while this one
    /// waited: nothing was done, and problems says so.
    bool busy = false;
    JournalUndo::UndoReport report;
    /// What could not be undone, as log entries.
    QList<LogEntry> problems;
    /// Renames and writes reversed.
    int undone = 0;
};

/// Reverses the newest run not undone yet: its renames, what it wrote into files and what the
/// gain tools changed (tools names the tools of the settings). Covers the run saved are
/// removed only when removeCreatedCovers is set and their content is still what the run saved.
Result undoLast(bool removeCreatedCovers, const JournalUndo::UndoTools& tools = {});

/// The entries of a report that tell of something not undone. A path or a text from the
/// journal longer than a log line should hold is cut (a journal edited by hand may hold
/// anything).
QList<LogEntry> problems(const JournalUndo::UndoReport& report);

/// The longest path or text an entry of problems() holds, ellipsis included.
constexpr int longestLogField = 300;

} // namespace UndoRun
