#include "settings/settingsrules.h"
#include "settings/settingsstore.h"
#include "ui/preferences.h"
#include "ui/sonvel.h"

#include <QMessageBox>
#include <QSettings>

QStringList& Sonvel::defaultToolPaths() {
    return SettingsStore::defaultToolPaths();
}

void Sonvel::loadSettings() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));

    // An absent geometry gives an empty array, which the restore ignores.
    restoreGeometry(settings.value(QStringLiteral("windowGeometrie")).toByteArray());

    if (!SettingsStore::load(*this, settings)) {
        ui.Statustext->setText(tr("<font color=red>No replay gain tools found!</font>"));
        showPreferencesDialog();
    }
}

void Sonvel::saveSettings() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    settings.setValue(QStringLiteral("windowGeometrie"), saveGeometry());
    if (SettingsStore::save(*this, settings) != QSettings::NoError) {
        // The statistics of the run and any changed preference would be lost without a word.
        QMessageBox::warning(
            this, QStringLiteral("Sonvel"),
            tr("The settings could not be saved to %1.").arg(settings.fileName().toHtmlEscaped()));
    }
}

void Sonvel::showPreferencesDialog() {
    Preferences dialog(this);

    dialog.MP3GainPfad->setText(mp3GainPath);
    dialog.MP4GainPfad->setText(aacGainPath);
    dialog.VorbisGainPfad->setText(vorbisGainPath);
    dialog.FlacGainPfad->setText(metaflacPath);
    dialog.setIcons();

    dialog.TemplateFolderRename->setText(folderTemplate);
    dialog.TemplateFileRename->setText(fileTemplate);
    // The spin box keeps the value within its range of 80 to 99.
    dialog.Pegel->setValue(targetVolume);
    // TrackGain is checked in the form; checking AlbumGain unchecks it.
    if (!trackGainMode)
        dialog.isAlbumGain->setChecked(true);

    dialog.isStartBrowserAtStartup->setChecked(showBrowser);
    dialog.isLogSkippedFiles->setChecked(logSkippedFiles);
    dialog.isAutoExit->setChecked(autoExit);
    dialog.isReplayGain->setChecked(replayGainEnabled);
    dialog.isAutorenameFiles->setChecked(autorenameFiles);
    dialog.isAutorenameFolder->setChecked(autorenameFolders);
    dialog.isDownloadCovers->setChecked(downloadCovers);
    dialog.searchEngine->setCurrentIndex(searchEngine);
    dialog.coverFallback->setChecked(coverFallback);
    dialog.parallelJobs->setValue(parallelJobs);
    dialog.isAlbumPerFolder->setChecked(albumPerFolder);
    dialog.previewRenames->setChecked(previewRenames);

    if (dialog.exec() != QDialog::Accepted)
        return;

    mp3GainPath = dialog.MP3GainPfad->text();
    aacGainPath = dialog.MP4GainPfad->text();
    vorbisGainPath = dialog.VorbisGainPfad->text();
    metaflacPath = dialog.FlacGainPfad->text();
    targetVolume = dialog.Pegel->value();
    trackGainMode = dialog.isTrackGain->isChecked();
    showBrowser = dialog.isStartBrowserAtStartup->isChecked();
    logSkippedFiles = dialog.isLogSkippedFiles->isChecked();
    autoExit = dialog.isAutoExit->isChecked();
    folderTemplate = dialog.TemplateFolderRename->text();
    fileTemplate = dialog.TemplateFileRename->text();
    replayGainEnabled = dialog.isReplayGain->isChecked();
    autorenameFolders = dialog.isAutorenameFolder->isChecked();
    autorenameFiles = dialog.isAutorenameFiles->isChecked();
    downloadCovers = dialog.isDownloadCovers->isChecked();
    searchEngine = dialog.searchEngine->currentIndex();
    coverFallback = dialog.coverFallback->isChecked();
    parallelJobs = dialog.parallelJobs->value();
    albumPerFolder = dialog.isAlbumPerFolder->isChecked();
    previewRenames = dialog.previewRenames->isChecked();

    // A run always has at least one job.
    if (!replayGainEnabled && !autorenameFiles && !autorenameFolders && !downloadCovers)
        replayGainEnabled = true;

    mp3GainFound = SettingsRules::toolPresent(mp3GainPath);
    aacGainFound = SettingsRules::toolPresent(aacGainPath);
    vorbisGainFound = SettingsRules::toolPresent(vorbisGainPath);
    metaflacFound = SettingsRules::toolPresent(metaflacPath);
}
