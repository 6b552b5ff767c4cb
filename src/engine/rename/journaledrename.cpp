#include "rename/journaledrename.h"

#include "media/saferename.h"

JournaledRenames::Renamed JournaledRenames::rename(const QString& from, const QString& to,
                                                   WriteLog::EntryKind kind) {
    if (journalBroken)
        return Renamed::Stopped;
    // Without a journal the renames are written down nowhere.
    if (journal && !journal->recordRename(from, to, kind)) {
        journalBroken = true;
        failure = journal->failureEntry();
        return Renamed::Stopped;
    }
    if (renameNoReplace(from, to))
        return Renamed::Done;
    // The record stands; undo leaves both names alone without the word that it failed, but
    // reports the entry.
    if (journal && !journal->recordFailed()) {
        journalBroken = true;
        failure = journal->failureEntry();
    }
    return Renamed::Failed;
}

std::optional<LogEntry> JournaledRenames::takeFailure() {
    return std::exchange(failure, std::nullopt);
}
