#pragma once

#include "base/logentry.h"
#include "media/writelog.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

/// The renames of one job, each written to the run's journal before it is done. Once the
/// journal cannot be written nothing more is renamed by it. Without a journal the renames are
/// done and written down nowhere.
class JournaledRenames {
public:
    enum class Renamed { Done, Failed, Stopped };

    explicit JournaledRenames(std::shared_ptr<WriteLog> journal = nullptr)
        : journal(std::move(journal)) {}

    /// Writes the rename to the journal and does it, never replacing what stands at to.
    /// Stopped: the journal could not be written (failure() says so), nothing was renamed and
    /// nothing more will be.
    Renamed rename(const QString& from, const QString& to, WriteLog::EntryKind kind);
    bool broken() const { return journalBroken; }
    /// The journal's failure, to be logged: once, when it broke.
    std::optional<LogEntry> takeFailure();

private:
    std::shared_ptr<WriteLog> journal;
    bool journalBroken = false;
    std::optional<LogEntry> failure;
};
