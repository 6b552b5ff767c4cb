#include "settings/settingsstore.h"
#include "ui/mainwindow.h"
#include "ui/preferences.h"

#include <QMessageBox>
#include <QSettings>

void Sonvel::loadSettings() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));

    // An absent geometry gives an empty array, which the restore ignores.
    restoreGeometry(settings.value(QStringLiteral("windowGeometrie")).toByteArray());

    const bool toolFound = SettingsStore::load(stored, settings);
    run->setSettings(stored.run);
    if (!toolFound) {
        ui.Statustext->setText(tr("<font color=red>No replay gain tools found!</font>"));
        showPreferencesDialog();
    }
}

void Sonvel::saveSettings() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    settings.setValue(QStringLiteral("windowGeometrie"), saveGeometry());
    if (SettingsStore::save(stored, settings) != QSettings::NoError) {
        // The statistics of the run and any changed preference would be lost without a word.
        QMessageBox::warning(
            this, QStringLiteral("Sonvel"),
            tr("The settings could not be saved to %1.").arg(settings.fileName().toHtmlEscaped()));
    }
}

void Sonvel::showPreferencesDialog() {
    Preferences dialog(this);
    dialog.showSettings(stored.run);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog keeps a run to at least one job and looks at the tools again.
    dialog.readSettings(stored.run);
    run->setSettings(stored.run);
}
