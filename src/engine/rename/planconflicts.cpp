#include "rename/planconflicts.h"

#include "gain/gainrules.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

namespace PlanConflicts {

namespace {

QString folderOf(const QString& path) {
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// True when the folder lists an entry of exactly this name, byte for byte.
bool listsExactly(const QString& folder, const QString& name) {
    DIR* dir = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder));
    if (!dir)
        return true;
    const QByteArray wanted = QFile::encodeName(name);
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (wanted == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool isNoOp(const PlannedRename& rename) {
    return rename.oldPath == rename.newPath;
}

// Files are renamed first, then folders, deeper ones first: a rename can only free a name for
// one that comes after it or in the same step.
std::pair<int, qsizetype> stepOf(const PlannedRename& rename) {
    if (rename.kind == PlannedRename::File)
        return {0, 0};
    return {1, -rename.oldPath.count(QLatin1Char('/'))};
}

bool moves(const PlannedRename& rename) {
    return rename.chosen && rename.conflict == PlannedRename::Conflict::None && !isNoOp(rename);
}

void mark(PlannedRename& rename, PlannedRename::Conflict conflict, const QString& path) {
    rename.conflict = conflict;
    rename.conflictPath = path;
}

// For each entry, the entry whose old path is its new path (that must move first), or -1.
QList<int> freedBy(const QList<PlannedRename>& plan) {
    QHash<QString, int> byOldPath;
    for (int i = int(plan.size()) - 1; i >= 0; --i)
        byOldPath.insert(plan.at(i).oldPath, i);
    QList<int> freed(plan.size(), -1);
    for (int i = 0; i < plan.size(); ++i) {
        const int other = byOldPath.value(plan.at(i).newPath, -1);
        if (other != i && !isNoOp(plan.at(i)))
            freed[i] = other;
    }
    return freed;
}

} // namespace

bool holdsOnDisk(const QString& path, const QString& self) {
    struct stat target {};
    if (::lstat(QFile::encodeName(path).constData(), &target) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    if (path == self)
        return false;
    struct stat own {};
    if (::lstat(QFile::encodeName(self).constData(), &own) != 0)
        return true;
    if (target.st_dev != own.st_dev || target.st_ino != own.st_ino)
        return true;
    // The same entry under a name in other letter case: a case insensitive file system found
    // the entry itself, unless the folder holds a twin of exactly that name (a hard link).
    if (folderOf(path) != folderOf(self) ||
        nameOf(path).compare(nameOf(self), Qt::CaseInsensitive) != 0)
        return true;
    return listsExactly(folderOf(path), nameOf(path));
}

int markConflicts(QList<PlannedRename>& plan, const NameHolder& holds) {
    for (PlannedRename& rename : plan)
        mark(rename, PlannedRename::Conflict::None, QString());

    QHash<QString, QList<int>> byNewPath;
    for (int i = 0; i < plan.size(); ++i) {
        if (!isNoOp(plan.at(i)))
            byNewPath[plan.at(i).newPath].append(i);
    }
    for (int i = 0; i < plan.size(); ++i) {
        if (isNoOp(plan.at(i)))
            continue;
        for (const int other : byNewPath.value(plan.at(i).newPath)) {
            if (other != i && plan.at(other).chosen) {
                mark(plan[i], PlannedRename::Conflict::SameNewName, plan.at(other).oldPath);
                break;
            }
        }
    }

    // A conflict keeps its entry where it is, which may take the name another one was to get:
    // marking goes on until nothing changes.
    const QList<int> freed = freedBy(plan);
    QHash<int, bool> heldOnDisk;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < plan.size(); ++i) {
            PlannedRename& rename = plan[i];
            if (rename.conflict != PlannedRename::Conflict::None || isNoOp(rename))
                continue;
            const int other = freed.at(i);
            bool taken = false;
            if (other >= 0) {
                taken = !moves(plan.at(other)) || stepOf(plan.at(other)) > stepOf(rename);
            } else {
                if (!heldOnDisk.contains(i))
                    heldOnDisk.insert(i, holds(rename.newPath, rename.oldPath));
                taken = heldOnDisk.value(i);
            }
            if (taken) {
                mark(rename, PlannedRename::Conflict::NameTaken, rename.newPath);
                changed = true;
            }
        }
        // Entries that wait for each other in a ring: each name is taken when its turn comes.
        for (int i = 0; i < plan.size() && !changed; ++i) {
            if (!moves(plan.at(i)) || freed.at(i) < 0)
                continue;
            int at = freed.at(i);
            for (int steps = 0; at >= 0 && at != i && steps < plan.size(); ++steps)
                at = moves(plan.at(at)) ? freed.at(at) : -1;
            if (at != i)
                continue;
            do {
                mark(plan[at], PlannedRename::Conflict::NameTaken, plan.at(at).newPath);
                at = freed.at(at);
            } while (at != i);
            changed = true;
        }
    }
    return static_cast<int>(std::count_if(plan.begin(), plan.end(), [](const PlannedRename& r) {
        return r.conflict != PlannedRename::Conflict::None;
    }));
}

void orderForRenaming(QList<PlannedRename>& plan) {
    std::stable_sort(plan.begin(), plan.end(), [](const PlannedRename& a, const PlannedRename& b) {
        return stepOf(a) < stepOf(b);
    });
    const QList<int> freed = freedBy(plan);
    QList<PlannedRename> ordered;
    ordered.reserve(plan.size());
    QList<int> state(plan.size(), 0); // 0 waiting, 1 on the way, 2 placed
    std::function<void(int)> place = [&](int i) {
        if (state.at(i) != 0)
            return;
        state[i] = 1;
        const int other = freed.at(i);
        if (other >= 0 && moves(plan.at(other)) && stepOf(plan.at(other)) == stepOf(plan.at(i)))
            place(other);
        state[i] = 2;
        ordered.append(plan.at(i));
    };
    for (int i = 0; i < plan.size(); ++i)
        place(i);
    plan = ordered;
}

QString conflictText(const PlannedRename& rename) {
    switch (rename.conflict) {
    case PlannedRename::Conflict::None:
        break;
    case PlannedRename::Conflict::NameTaken:
        return QCoreApplication::translate("renameFiles", "the name is taken");
    case PlannedRename::Conflict::SameNewName:
        return rename.kind == PlannedRename::Folder
                   ? QCoreApplication::translate("renameFiles", "two folders would get this name")
                   : QCoreApplication::translate("renameFiles", "two files would get this name");
    }
    return QString();
}

QList<AlbumFolder> albumFolders(const QStringList& files) {
    QList<AlbumFolder> folders;
    QHash<QString, qsizetype> indexOf;
    for (const QString& file : files) {
        const QString folder = GainRules::albumFolderOf(file);
        const auto found = indexOf.constFind(folder);
        if (found != indexOf.constEnd()) {
            folders[*found].files.append(file);
            continue;
        }
        indexOf.insert(folder, folders.size());
        folders.append({folder, {file}});
    }
    return folders;
}

} // namespace PlanConflicts
