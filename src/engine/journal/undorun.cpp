/*
 * Undoes the newest run that can be undone and turns the outcome into log entries. undoLast()
 * picks the run, has JournalUndo reverse it and passes the report to problems(), which gives first
 * what concerns the journal as a whole and then the single entries that were not undone. Paths and
 * texts pass through cut() on their way into a log entry.
 */
#include "journal/undorun.h"

#include "journal/journalfiles.h"

namespace UndoRun {

namespace {

// The ellipsis counts towards the limit: a text of 300 characters stays whole, one of 301 becomes
// its first 299 and the ellipsis.
QString cut(const QString& text) {
    if (text.size() <= longestLogField)
        return text;
    return text.left(longestLogField - 1) + QChar(0x2026);
}

} // namespace

// At most one entry speaks for the whole journal, with busy before tooNew before error. The order
// of report.entries is kept.
QList<LogEntry> problems(const JournalUndo::UndoReport& report) {
    using JournalUndo::Outcome;
    QList<LogEntry> list;
    if (report.busy)
        list.append(LogEntry(LogEntry::UndoBusy, cut(JournalFiles::folder())));
    else if (report.tooNew)
        list.append(LogEntry(LogEntry::UndoJournalTooNew, cut(report.journalPath), QString(),
                             QString(), report.format));
    else if (!report.error.isEmpty())
        list.append(LogEntry(LogEntry::UndoJournalError, cut(report.journalPath), QString(),
                             cut(report.error)));
    for (const JournalUndo::Entry& done : report.entries) {
        LogEntry::Kind kind;
        // Tested before the outcome, since a damaged line is reported by its line number and not
        // by paths.
        if (done.refusal == JournalUndo::Refusal::Damaged) {
            list.append(LogEntry(LogEntry::UndoLineDamaged, cut(report.journalPath), QString(),
                                 QString(), done.line));
            continue;
        }
        const bool written = done.subject == JournalUndo::Subject::Written ||
                             done.subject == JournalUndo::Subject::Tool;
        // A refused write or tool change is left to the second switch, which reports refusals of
        // every subject alike, with the reason.
        if (written && done.outcome != Outcome::Refused) {
            switch (done.outcome) {
            case Outcome::Changed:
                kind = LogEntry::UndoWriteChanged;
                break;
            case Outcome::SkippedNewGone:
                kind = LogEntry::UndoWriteGone;
                break;
            case Outcome::Failed:
                kind = LogEntry::UndoWriteFailed;
                break;
            default:
                // This continues the loop over the entries, not the switch: an outcome without a
                // case here, such as Undone, gives no log entry, and kind is not read unset.
                continue;
            }
            list.append(LogEntry(kind, cut(done.newPath), QString(), cut(done.error)));
            continue;
        }
        switch (done.outcome) {
        case Outcome::SkippedOldTaken:
            kind = LogEntry::UndoNameTaken;
            break;
        case Outcome::SkippedNewGone:
            kind = LogEntry::UndoNameGone;
            break;
        case Outcome::Failed:
            kind = LogEntry::UndoFailed;
            break;
        case Outcome::CoverChanged:
            kind = LogEntry::UndoCoverChanged;
            break;
        case Outcome::Changed:
            kind = LogEntry::UndoEntryChanged;
            break;
        case Outcome::Refused:
            kind = LogEntry::UndoRecordRefused;
            break;
        default:
            continue;
        }
        list.append(LogEntry(kind, cut(done.newPath), cut(done.oldPath), cut(done.error),
                             int(done.refusal)));
    }
    return list;
}

// With no run to undo, the result keeps its defaults: found is false and there are no problems.
Result undoLast(bool removeCreatedCovers, const JournalUndo::UndoTools& tools) {
    Result result;
    const std::optional<JournalUndo::RunInfo> last = JournalUndo::lastRun();
    if (!last)
        return result;
    result.found = true;
    // The run offered is the one to undo: when another undo finished it while this one
    // waited for the lock, the run before it is not undone in its place.
    result.report =
        JournalUndo::undoRun(last->path, removeCreatedCovers, JournalUndo::IfUndone::Stop, tools);
    // A run that was already undone is treated as busy too. problems() has no entry for wasUndone,
    // so the message is made here, and undone stays 0.
    if (result.report.busy || result.report.wasUndone) {
        result.busy = true;
        result.problems = {LogEntry(LogEntry::UndoBusy, cut(JournalFiles::folder()))};
        return result;
    }
    result.problems = problems(result.report);
    result.undone = result.report.count(JournalUndo::Outcome::Undone);
    return result;
}

} // namespace UndoRun
