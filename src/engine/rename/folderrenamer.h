#pragma once

#include "base/job.h"
#include "rename/journaledrename.h"

#include <QHash>
#include <QString>

#include <memory>

/// Renames a run's album folders at its end, off the window's thread: the plan the tag walk
/// made (TagRenamer::foldersPlanned, what the review left ticked), deeper folders first, each
/// rename written to the run's journal before it is done. A protected folder (the home
/// folder, a folder above it) is passed over and logged. Stopped, it ends between two folders.
class FolderRenamer : public Job {
    Q_OBJECT
public:
    /// folders: present absolute path -> new absolute path.
    FolderRenamer(const QHash<QString, QString>& folders, std::shared_ptr<WriteLog> journal);

    /// Called before each folder is renamed, with its present path.
    void setHook(JobHook hook) { this->hook = std::move(hook); }

    void start() override;

Q_SIGNALS:
    /// An album folder has its new name now.
    void folderRenamed(const QString& from, const QString& to);

private:
    QHash<QString, QString> folders;
    JournaledRenames renames;
    JobHook hook;
};
