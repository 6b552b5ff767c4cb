#pragma once

#include <QSettings>
#include <QString>
#include <QVariantHash>

/// Folder of the tests' sources (fake tools live under it).
inline QString testsDir() {
    return QStringLiteral(SONVEL_TESTS_DIR);
}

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
