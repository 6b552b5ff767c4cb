#pragma once

#include "base/job.h"
#include "intake/fileidentity.h"
#include "intake/folderwalk.h"
#include "intake/mediarules.h"

#include <QMetaType>
#include <QSet>
#include <QStringList>

/// What a walk found: the media files new to the run, in the order found, with the identity
/// of each; the entries it could not name and those whose paths are too long.
struct WalkFound {
    QStringList files;
    FileIdentities identities;
    QStringList unnamed;
    QStringList tooLong;
};

Q_DECLARE_METATYPE(WalkFound)

/// The walk of what a run was given, off the window's thread: folders and their subfolders
/// (FolderWalk) and media files given directly, each file once, none the run has listed
/// already. Its progress counts the files listed (no total); walked() tells what it found,
/// just before ended(false). Stopped, it ends between two entries and tells nothing found.
class WalkJob : public Job, private WalkControl {
    Q_OBJECT
public:
    /// listed: the files the run has already, which the walk does not list again.
    WalkJob(const QStringList& paths, const MediaRules::ToolsFound& found,
            const QSet<QString>& listed);

    /// Called before each path given and every few entries of a folder (the item is then
    /// empty).
    void setHook(JobHook hook) { this->hook = std::move(hook); }

    void start() override;

Q_SIGNALS:
    void walked(const WalkFound& found);

private:
    bool keepGoing() override;
    bool ask(const QString& item);

    QStringList paths;
    MediaRules::ToolsFound found;
    QSet<QString> index;
    WalkFound result;
    JobHook hook;
};
