#include "intake/folderwalk.h"

#include "run/runpanel.h"

#include <QDirIterator>

namespace {
// Entries of a folder walk between two rounds of pending events.
constexpr int eventBatch = 64;
} // namespace

FolderWalk::FolderWalk(QStringList& list, QSet<QString>& index, const MediaRules::ToolsFound& found,
                       QObject* parent)
    : QObject(parent)
    , list(list)
    , index(index)
    , found(found) {}

bool FolderWalk::walk(const QString& folder, WalkControl& control) {
    qsizetype shown = -1;
    auto show = [&] {
        if (list.size() != shown) {
            shown = list.size();
            Q_EMIT listed(int(shown));
        }
    };

    QDirIterator it(folder, QDirIterator::Subdirectories);
    for (int entry = 0; it.hasNext(); ++entry) {
        const QString path = it.next();
        // Pending events (Stop, the timer, a running tool's output) are handled every few
        // entries: once per entry, the repaints of the growing figure would cost more than
        // the walk itself.
        if (entry % eventBatch == 0) {
            show();
            if (!control.keepGoing())
                return false;
        }
        // Judged by name only: a folder named like a media file is listed as well.
        if (MediaRules::isMediaFile(path, found))
            MediaRules::appendNew(list, index, path);
    }
    show();
    return true;
}
