#pragma once

#include <QSettings>
#include <QString>

/// Folder of the tests' sources (fake tools live under it).
inline QString testsDir() {
    return QStringLiteral(SONVEL_TESTS_DIR);
}

/// Points the per-user settings store at folder; call before anything reads settings.
inline void useSettingsFolder(const QString& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}
