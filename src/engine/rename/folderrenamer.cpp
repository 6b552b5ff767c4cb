/*
 * Works through the planned folder renames one by one and reports each outcome by signal. A stop
 * request is looked at before each folder and ends the job with ended(true).
 */
#include "rename/folderrenamer.h"

#include "rename/nametemplate.h"
#include "rename/tagrenamer.h"

FolderRenamer::FolderRenamer(const QHash<QString, QString>& folders,
                             std::shared_ptr<WriteLog> journal)
    : folders(folders)
    , renames(std::move(journal)) {}

void FolderRenamer::start() {
    const QStringList homes = TagRenamer::homeFolders();
    for (const QString& oldPath : TagRenamer::folderOrder(folders)) {
        if (hook)
            hook(*this, oldPath);
        if (stopAsked()) {
            Q_EMIT ended(true);
            return;
        }
        const QString newPath = folders.value(oldPath);
        if (TagRenamer::isProtected(oldPath, homes)) {
            Q_EMIT logEntry(LogEntry(LogEntry::FolderProtected, oldPath));
            continue;
        }
        // Cut at the old parent's length: /m/Old to /m/New gives "New". A name that isSingleName()
        // refuses counts as failed without reaching the journal or the disk.
        const QString newName = newPath.mid(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
        const JournaledRenames::Renamed renamed =
            NameTemplate::isSingleName(newName)
                ? renames.rename(oldPath, newPath, WriteLog::EntryKind::Folder)
                : JournaledRenames::Renamed::Failed;
        // Once the journal breaks, later folders come back as Stopped and get neither signal
        // below; the failure itself is handed out once.
        if (const std::optional<LogEntry> failure = renames.takeFailure())
            Q_EMIT logEntry(*failure);
        if (renamed == JournaledRenames::Renamed::Done)
            Q_EMIT folderRenamed(oldPath, newPath);
        if (renamed == JournaledRenames::Renamed::Failed) {
            Q_EMIT logEntry(LogEntry(LogEntry::RenameFolderFailed, oldPath, newPath));
        }
    }
    Q_EMIT ended(false);
}
