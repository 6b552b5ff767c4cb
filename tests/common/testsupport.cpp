/*
 * Answers two questions about the test's surroundings: which folder another user can reach, and
 * which cover hosts the settings store holds. The first is settled by climbing from a folder to
 * the root and checking the permissions of each level.
 */
#include "testsupport.h"

#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
/// The first folder from folder up to the root that other users may not pass through, or an
/// empty string when they may pass through all.
QString firstClosedFolder(const QString& folder) {
    // Links are resolved first, so that the climb checks the real parent folders.
    QDir dir(QFileInfo(folder).canonicalFilePath());
    if (dir.path().isEmpty())
        return folder;
    for (;;) {
        // The execute bit is what lets others pass. For /a/b/c with only /a/b at 0700, c passes
        // and /a/b is returned.
        if (!(QFileInfo(dir.path()).permissions() & QFileDevice::ExeOther))
            return dir.path();
        if (dir.isRoot())
            return QString();
        dir.setPath(QFileInfo(dir.path()).path());
    }
}
} // namespace

QString othersReachableTemplate(QString* whyNot) {
    const QString pattern = QStringLiteral("/sonvel-shared-XXXXXX");
    if (whyNot)
        whyNot->clear();
    const QString closedTemp = firstClosedFolder(QDir::tempPath());
    if (closedTemp.isEmpty())
        return QDir::tempPath() + pattern;
    const QString build = QStringLiteral(SONVEL_BUILD_DIR);
    const QString closedBuild = firstClosedFolder(build);
    if (closedBuild.isEmpty())
        return build + pattern;
    if (whyNot)
        *whyNot = QStringLiteral("another user must reach the test's files, but neither the "
                                 "temporary folder (%1 is closed to others) nor the build "
                                 "folder (%2 is) lets them through")
                      .arg(closedTemp, closedBuild);
    return QDir::tempPath() + pattern;
}

CoverHosts storedCoverHosts() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    // Filled afresh on each call, so later changes to the store are seen.
    SettingsStore::Stored stored;
    SettingsStore::load(stored, settings);
    return stored.run.coverHosts;
}
