/*
 * Goes through the given paths in order, handing folders to a FolderWalk and testing single files
 * itself. Both add to the same list through one index, so a file reached twice is listed once. A
 * stop asked between entries, at either level, ends the job with ended(true) and no walked().
 */
#include "intake/walkjob.h"

#include <QFileInfo>

WalkJob::WalkJob(const QStringList& paths, const MediaRules::ToolsFound& found,
                 const QSet<QString>& listed)
    : paths(paths)
    , found(found)
    , index(listed) {
    // A queued signal to another thread can carry WalkFound only once the type is registered.
    qRegisterMetaType<WalkFound>();
}

bool WalkJob::ask(const QString& item) {
    if (hook)
        hook(*this, item);
    return !stopAsked();
}

bool WalkJob::keepGoing() {
    return ask(QString());
}

void WalkJob::start() {
    for (const QString& path : std::as_const(paths)) {
        if (!ask(path)) {
            Q_EMIT ended(true);
            return;
        }
        const QFileInfo info(path);
        if (info.isDir()) {
            // Lives for this one folder, so its findings are merged into result before it goes.
            FolderWalk folderWalk(result.files, index, found);
            connect(&folderWalk, &FolderWalk::listed, this, [this](int count) {
                JobProgress progress;
                progress.done = count;
                Q_EMIT progressed(progress);
            });
            const bool walked = folderWalk.walk(path, *this);
            result.unnamed += folderWalk.unnamedEntries();
            result.tooLong += folderWalk.tooLong();
            result.identities.insert(folderWalk.identities());
            if (!walked) {
                Q_EMIT ended(true);
                return;
            }
        } else if (info.isFile() && MediaRules::isMediaFile(path, found)) {
            // Only a regular file (or a link to one) goes to a tool; a pipe or a device
            // named like a song is no song.
            if (MediaRules::appendNew(result.files, index, path))
                result.identities.insert(path, FileIdentity::of(path));
        }
    }
    Q_EMIT walked(result);
    Q_EMIT ended(false);
}
