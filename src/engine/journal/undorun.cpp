#include "journal/undorun.h"

#include "journal/journalfiles.h"

namespace UndoRun {

namespace {

QString cut(const QString& text) {
    if (text.size() <= longestLogField)
        return text;
    return text.left(longestLogField - 1) + QChar(0x2026);
}

LogEntry logEntry(LogEntry::Kind kind, const QString& path, const QString& target = QString(),
                  const QString& detail = QString(), int code = 0) {
    LogEntry entry;
    entry.kind = kind;
    entry.path = cut(path);
    entry.target = cut(target);
    entry.detail = cut(detail);
    entry.code = code;
    return entry;
}

} // namespace

QList<LogEntry> problems(const JournalUndo::UndoReport& report) {
    using JournalUndo::Outcome;
    QList<LogEntry> list;
    if (report.busy)
        list.append(logEntry(LogEntry::UndoBusy, JournalFiles::folder()));
    else if (report.tooNew)
        list.append(logEntry(LogEntry::UndoJournalTooNew, report.journalPath, QString(), QString(),
                             report.format));
    else if (!report.error.isEmpty())
        list.append(
            logEntry(LogEntry::UndoJournalError, report.journalPath, QString(), report.error));
    for (const JournalUndo::Entry& done : report.entries) {
        LogEntry::Kind kind;
        if (done.refusal == JournalUndo::Refusal::Damaged) {
            list.append(logEntry(LogEntry::UndoLineDamaged, report.journalPath, QString(),
                                 QString(), done.line));
            continue;
        }
        const bool written = done.subject == JournalUndo::Subject::Written ||
                             done.subject == JournalUndo::Subject::Tool;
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
                continue;
            }
            list.append(logEntry(kind, done.newPath, QString(), done.error));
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
        list.append(logEntry(kind, done.newPath, done.oldPath, done.error, int(done.refusal)));
    }
    return list;
}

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
    if (result.report.busy || result.report.wasUndone) {
        result.busy = true;
        result.problems = {logEntry(LogEntry::UndoBusy, JournalFiles::folder())};
        return result;
    }
    result.problems = problems(result.report);
    result.undone = result.report.count(JournalUndo::Outcome::Undone);
    return result;
}

} // namespace UndoRun
