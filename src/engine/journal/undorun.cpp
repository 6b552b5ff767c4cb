#include "journal/undorun.h"

namespace UndoRun {

QList<LogEntry> problems(const JournalUndo::UndoReport& report) {
    using JournalUndo::Outcome;
    QList<LogEntry> list;
    if (!report.error.isEmpty()) {
        LogEntry entry;
        entry.kind = LogEntry::UndoJournalError;
        entry.path = report.journalPath;
        entry.detail = report.error;
        list.append(entry);
    }
    for (const JournalUndo::Entry& done : report.entries) {
        LogEntry entry;
        entry.path = done.newPath;
        entry.target = done.oldPath;
        entry.detail = done.error;
        switch (done.outcome) {
        case Outcome::SkippedOldTaken:
            entry.kind = LogEntry::UndoNameTaken;
            break;
        case Outcome::SkippedNewGone:
            entry.kind = LogEntry::UndoNameGone;
            break;
        case Outcome::Failed:
            entry.kind = LogEntry::UndoFailed;
            break;
        case Outcome::CoverChanged:
            entry.kind = LogEntry::UndoCoverChanged;
            break;
        default:
            continue;
        }
        list.append(entry);
    }
    return list;
}

Result undoLast(bool removeCreatedCovers) {
    Result result;
    const std::optional<JournalUndo::RunInfo> last = JournalUndo::lastRun();
    if (!last)
        return result;
    result.found = true;
    result.report = JournalUndo::undoRun(last->path, removeCreatedCovers);
    result.problems = problems(result.report);
    result.undone = result.report.count(JournalUndo::Outcome::Undone);
    return result;
}

} // namespace UndoRun
