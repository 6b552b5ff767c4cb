/*
 * Moves the settings between their store on disk, the window's stored copy, the run and the
 * preferences dialog. Loading fills stored and hands its run part to the run, then opens the
 * dialog if no tool was found. The dialog edits that same run part and passes it on again after
 * OK. Disk is written only by saveSettings(), so an accepted change lasts beyond the session only
 * once that has been called.
 */
#include "settings/settingsrules.h"
#include "settings/settingsstore.h"
#include "ui/preferences.h"
#include "ui/sonvel.h"

#include <QMessageBox>
#include <QSettings>

// Returns a reference, so a change made through it alters the list itself, not a copy.
QStringList& Sonvel::defaultToolPaths() {
    return SettingsStore::defaultToolPaths();
}

void Sonvel::loadSettings() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));

    // An absent geometry gives an empty array, which the restore ignores.
    restoreGeometry(settings.value(QStringLiteral("windowGeometrie")).toByteArray());

    const bool toolFound = SettingsStore::load(stored, settings);
    // Comes before the dialog below, so the run has the loaded settings even if the user cancels.
    run->setSettings(stored.run);
    if (!toolFound) {
        ui.Statustext->setText(tr("<font color=red>No replay gain tools found!</font>"));
        showPreferencesDialog();
    }
}

void Sonvel::saveSettings() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    // The key must match the one loadSettings() reads, odd spelling included, or the window's
    // place is forgotten.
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
    // A reference, not a copy: the assignments after OK change stored directly, and Cancel must
    // return before them.
    RunSettings& s = stored.run;

    dialog.MP3GainPfad->setText(s.tools.mp3gain);
    dialog.MP4GainPfad->setText(s.tools.aacgain);
    dialog.VorbisGainPfad->setText(s.tools.vorbisgain);
    dialog.FlacGainPfad->setText(s.tools.metaflac);
    // Needs the four path fields filled first, as it judges each tool by the text there.
    dialog.setIcons();

    dialog.TemplateFolderRename->setText(s.folderTemplate);
    dialog.TemplateFileRename->setText(s.fileTemplate);
    // The spin box keeps the value within its range of 80 to 99.
    dialog.Pegel->setValue(s.targetVolume);
    // TrackGain is checked in the form; checking AlbumGain unchecks it.
    if (!s.trackGainMode)
        dialog.isAlbumGain->setChecked(true);

    dialog.isStartBrowserAtStartup->setChecked(s.showBrowser);
    dialog.isLogSkippedFiles->setChecked(s.logSkippedFiles);
    dialog.isAutoExit->setChecked(s.autoExit);
    dialog.isReplayGain->setChecked(s.replayGainEnabled);
    dialog.isAutorenameFiles->setChecked(s.renameFiles);
    dialog.isAutorenameFolder->setChecked(s.renameFolders);
    dialog.isDownloadCovers->setChecked(s.downloadCovers);
    // The choice is kept as a position in the list, so reordering the entries changes what a saved
    // value means.
    dialog.searchEngine->setCurrentIndex(s.searchEngine);
    dialog.coverFallback->setChecked(s.coverFallback);
    dialog.parallelJobs->setValue(s.parallelJobs);
    dialog.isAlbumPerFolder->setChecked(s.albumPerFolder);
    dialog.previewRenames->setChecked(s.previewRenames);

    if (dialog.exec() != QDialog::Accepted)
        return;

    s.tools.mp3gain = dialog.MP3GainPfad->text();
    s.tools.aacgain = dialog.MP4GainPfad->text();
    s.tools.vorbisgain = dialog.VorbisGainPfad->text();
    s.tools.metaflac = dialog.FlacGainPfad->text();
    // A stored 120 was shown as 99, so OK writes 99 even if the user never touched the box; Cancel
    // keeps 120.
    s.targetVolume = dialog.Pegel->value();
    s.trackGainMode = dialog.isTrackGain->isChecked();
    s.showBrowser = dialog.isStartBrowserAtStartup->isChecked();
    s.logSkippedFiles = dialog.isLogSkippedFiles->isChecked();
    s.autoExit = dialog.isAutoExit->isChecked();
    s.folderTemplate = dialog.TemplateFolderRename->text();
    s.fileTemplate = dialog.TemplateFileRename->text();
    s.replayGainEnabled = dialog.isReplayGain->isChecked();
    s.renameFolders = dialog.isAutorenameFolder->isChecked();
    s.renameFiles = dialog.isAutorenameFiles->isChecked();
    s.downloadCovers = dialog.isDownloadCovers->isChecked();
    s.searchEngine = dialog.searchEngine->currentIndex();
    s.coverFallback = dialog.coverFallback->isChecked();
    s.parallelJobs = dialog.parallelJobs->value();
    s.albumPerFolder = dialog.isAlbumPerFolder->isChecked();
    s.previewRenames = dialog.previewRenames->isChecked();

    // A run always has at least one job.
    if (!s.replayGainEnabled && !s.renameFiles && !s.renameFolders && !s.downloadCovers)
        s.replayGainEnabled = true;

    // The flags still describe the old paths until they are worked out again here, after the new
    // paths are in and before the run gets them.
    s.tools.mp3gainFound = SettingsRules::toolPresent(s.tools.mp3gain);
    s.tools.aacgainFound = SettingsRules::toolPresent(s.tools.aacgain);
    s.tools.vorbisgainFound = SettingsRules::toolPresent(s.tools.vorbisgain);
    s.tools.metaflacFound = SettingsRules::toolPresent(s.tools.metaflac);
    run->setSettings(s);
}
