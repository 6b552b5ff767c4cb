#pragma once

#include "settings/runsettings.h"

#include <QSettings>
#include <QString>
#include <QVariantHash>

/// Folder of the tests' sources (fake tools live under it).
inline QString testsDir() {
    return QStringLiteral(SONVEL_TESTS_DIR);
}

/// A QTemporaryDir template for a test whose tool runs as another user (tests/fakes/nobody-*):
/// in the temporary folder when others may pass through every folder above it, else in the
/// build folder (a per-user TMPDIR of mode 0700 lets no other user in). When neither lets
/// others through, it is the temporary folder's and whyNot (if given) says why the test cannot
/// run; otherwise whyNot is cleared.
QString othersReachableTemplate(QString* whyNot = nullptr);

/// Points the per-user settings store at folder; call before anything reads settings.
inline void useSettingsFolder(const QString& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

/// Writes values into the program's settings store (pointed at by useSettingsFolder) and
/// syncs them, so that the program under test reads them at once.
inline void writeProgramSettings(const QVariantHash& values) {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

/// Where the program's settings store (pointed at by useSettingsFolder) puts the cover
/// services, as a run loaded from it would have them.
CoverHosts storedCoverHosts();
