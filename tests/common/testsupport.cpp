#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
/// The first folder from folder up to the root that other users may not pass through, or an
/// empty string when they may pass through all.
QString firstClosedFolder(const QString& folder) {
    QDir dir(QFileInfo(folder).canonicalFilePath());
    if (dir.path().isEmpty())
        return folder;
    for (;;) {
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

ToolHold::ToolHold(const QString& gate, const QString& realTool, const QByteArray& said)
    : gate(gate) {
    qputenv("SONVEL_FAKE_HOLD", QFile::encodeName(gate));
    qputenv("SONVEL_FAKE_TOOL", QFile::encodeName(realTool));
    if (!said.isEmpty()) {
        const QString saidFile = gate + QStringLiteral(".said");
        QFile file(saidFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(said);
        qputenv("SONVEL_FAKE_SAY", QFile::encodeName(saidFile));
    }
}

ToolHold::~ToolHold() {
    release();
    qunsetenv("SONVEL_FAKE_HOLD");
    qunsetenv("SONVEL_FAKE_TOOL");
    qunsetenv("SONVEL_FAKE_SAY");
}

bool ToolHold::waitUntilHeld(int timeoutMs) const {
    const QString started = gate + QStringLiteral(".started");
    return QTest::qWaitFor([&started] { return QFile::exists(started); }, timeoutMs);
}

void ToolHold::release() {
    QFile file(gate);
    if (!file.exists())
        file.open(QIODevice::WriteOnly);
}
