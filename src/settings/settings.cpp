/*
 * Carries the program's settings between the QSettings store, the window's fields and the
 * preferences dialog. loadSettings fills the fields and replaces tool paths that lead to no file,
 * the dialog edits the fields, and saveSettings writes them back. The dialog itself stores
 * nothing, so its changes last beyond the program only after a save. Both loading and an accepted
 * dialog end by setting the found flags anew, which keeps them in step with the paths.
 */
#include "nametemplate.h"
#include "preferences.h"
#include "settingsrules.h"
#include "sonvel.h"

#include <QDate>
#include <QSettings>

using SettingsRules::ToolCheck;

QStringList& Sonvel::defaultToolPaths() {
    // Built on the first call and then shared: the reference is not const, so a change made
    // through it holds for every later caller.
    static QStringList paths = SettingsRules::standardToolPaths();
    return paths;
}

void Sonvel::loadSettings() {
    // The two names select the store, so saveSettings has to use the same pair.
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));

    // An absent geometry gives an empty array, which the restore ignores.
    restoreGeometry(settings.value(QStringLiteral("windowGeometrie")).toByteArray());

    const QStringList& defaults = defaultToolPaths();
    // The default given to value() counts only when the key is absent. A stored path whose tool
    // has gone is replaced further down by checkTools.
    mp3GainPath =
        settings.value(QStringLiteral("MP3Gain"), defaults.at(SettingsRules::MP3Gain)).toString();
    aacGainPath =
        settings.value(QStringLiteral("aacgain"), defaults.at(SettingsRules::AACGain)).toString();
    vorbisGainPath =
        settings.value(QStringLiteral("VorbisGain"), defaults.at(SettingsRules::VorbisGain))
            .toString();
    metaflacPath =
        settings.value(QStringLiteral("FlacGain"), defaults.at(SettingsRules::Metaflac)).toString();
    targetVolume = settings.value(QStringLiteral("Volume"), 89).toInt();
    trackGainMode = settings.value(QStringLiteral("TrackGain"), true).toBool();
    showBrowser = settings.value(QStringLiteral("ShowBrowser"), false).toBool();
    // Without a stored date this is today; the first save writes it, and later starts read that
    // date back.
    installDate = settings.value(QStringLiteral("installDate"), QDate::currentDate()).toDate();
    totalFilesGained = settings.value(QStringLiteral("filesGained"), 0).toInt();
    totalFilesProcessed = settings.value(QStringLiteral("filesProcessed"), 0).toInt();
    logSkippedFiles = settings.value(QStringLiteral("isLogSkippedFiles"), false).toBool();
    autoExit = settings.value(QStringLiteral("isAutoExit"), false).toBool();
    replayGainEnabled = settings.value(QStringLiteral("isReplayGain"), true).toBool();
    autorenameFolders = settings.value(QStringLiteral("isAutorenameFolder"), false).toBool();
    autorenameFiles = settings.value(QStringLiteral("isAutorenameFiles"), false).toBool();
    downloadCovers = settings.value(QStringLiteral("isDownloadCovers"), false).toBool();
    searchEngine = settings.value(QStringLiteral("SearchEngine"), 0).toInt();
    // The defaults are translated texts. Once saved, they are read back as stored and no longer
    // follow the program's language.
    folderTemplate =
        settings
            .value(QStringLiteral("TemplateFolderRename"), NameTemplate::defaultFolderTemplate())
            .toString();
    fileTemplate =
        settings.value(QStringLiteral("TemplateFileRename"), NameTemplate::defaultFileTemplate())
            .toString();

    // The tag tool's path is not stored: it starts empty and so always takes its default.
    id3v2Path.clear();
    // The order has to match the indices used below and the order of defaults. If a stored
    // "/opt/mp3gain" is gone, the path becomes the default "/usr/bin/mp3gain" and found tells
    // whether that one exists; the next save then stores the default.
    const QList<ToolCheck> tools = SettingsRules::checkTools(
        {mp3GainPath, aacGainPath, vorbisGainPath, metaflacPath, id3v2Path}, defaults);
    mp3GainPath = tools.at(SettingsRules::MP3Gain).path;
    aacGainPath = tools.at(SettingsRules::AACGain).path;
    vorbisGainPath = tools.at(SettingsRules::VorbisGain).path;
    metaflacPath = tools.at(SettingsRules::Metaflac).path;
    id3v2Path = tools.at(SettingsRules::Id3v2).path;
    mp3GainFound = tools.at(SettingsRules::MP3Gain).found;
    aacGainFound = tools.at(SettingsRules::AACGain).found;
    vorbisGainFound = tools.at(SettingsRules::VorbisGain).found;
    metaflacFound = tools.at(SettingsRules::Metaflac).found;
    id3v2Found = tools.at(SettingsRules::Id3v2).found;

    // The tag tool alone does not count here. This check stays last because the dialog shows the
    // fields set above, and loadSettings returns only after the dialog is closed.
    if (!SettingsRules::anyGainToolFound(tools)) {
        ui.Statustext->setText(tr("<font color=red>No replay gain tools found!</font>"));
        showPreferencesDialog();
    }
}

void Sonvel::saveSettings() {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    settings.setValue(QStringLiteral("windowGeometrie"), saveGeometry());
    // Keys must be spelled exactly as in loadSettings, however uneven they look: under a changed
    // key the user's stored value would no longer be found and the default would return.
    settings.setValue(QStringLiteral("MP3Gain"), mp3GainPath);
    settings.setValue(QStringLiteral("aacgain"), aacGainPath);
    settings.setValue(QStringLiteral("VorbisGain"), vorbisGainPath);
    settings.setValue(QStringLiteral("FlacGain"), metaflacPath);
    // id3v2Path is left out on purpose of the load: loadSettings clears it, so a path entered in
    // the dialog lasts only until the next load.
    settings.setValue(QStringLiteral("Volume"), targetVolume);
    settings.setValue(QStringLiteral("TrackGain"), trackGainMode);
    settings.setValue(QStringLiteral("ShowBrowser"), showBrowser);
    settings.setValue(QStringLiteral("isLogSkippedFiles"), logSkippedFiles);
    settings.setValue(QStringLiteral("isAutoExit"), autoExit);
    settings.setValue(QStringLiteral("isReplayGain"), replayGainEnabled);
    settings.setValue(QStringLiteral("isAutorenameFolder"), autorenameFolders);
    settings.setValue(QStringLiteral("isAutorenameFiles"), autorenameFiles);
    settings.setValue(QStringLiteral("isDownloadCovers"), downloadCovers);
    settings.setValue(QStringLiteral("SearchEngine"), searchEngine);
    settings.setValue(QStringLiteral("TemplateFolderRename"), folderTemplate);
    settings.setValue(QStringLiteral("TemplateFileRename"), fileTemplate);
    settings.setValue(QStringLiteral("filesProcessed"), totalFilesProcessed);
    settings.setValue(QStringLiteral("filesGained"), totalFilesGained);
    settings.setValue(QStringLiteral("installDate"), installDate);
}

void Sonvel::showPreferencesDialog() {
    Preferences dialog(this);

    dialog.MP3GainPfad->setText(mp3GainPath);
    dialog.MP4GainPfad->setText(aacGainPath);
    dialog.VorbisGainPfad->setText(vorbisGainPath);
    dialog.FlacGainPfad->setText(metaflacPath);
    dialog.id3v2Path->setText(id3v2Path);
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
    // The engine is kept as its position in this box, so a new order of the entries would change
    // what stored settings mean.
    dialog.searchEngine->setCurrentIndex(searchEngine);

    // Any other way of closing the dialog leaves the fields and found flags as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;

    mp3GainPath = dialog.MP3GainPfad->text();
    aacGainPath = dialog.MP4GainPfad->text();
    vorbisGainPath = dialog.VorbisGainPfad->text();
    metaflacPath = dialog.FlacGainPfad->text();
    targetVolume = dialog.Pegel->value();
    // Album mode has no field of its own: it is trackGainMode being false.
    trackGainMode = dialog.isTrackGain->isChecked();
    showBrowser = dialog.isStartBrowserAtStartup->isChecked();
    logSkippedFiles = dialog.isLogSkippedFiles->isChecked();
    autoExit = dialog.isAutoExit->isChecked();
    id3v2Path = dialog.id3v2Path->text();
    folderTemplate = dialog.TemplateFolderRename->text();
    fileTemplate = dialog.TemplateFileRename->text();
    replayGainEnabled = dialog.isReplayGain->isChecked();
    autorenameFolders = dialog.isAutorenameFolder->isChecked();
    autorenameFiles = dialog.isAutorenameFiles->isChecked();
    downloadCovers = dialog.isDownloadCovers->isChecked();
    searchEngine = dialog.searchEngine->currentIndex();

    // A run always has at least one job.
    if (!replayGainEnabled && !autorenameFiles && !autorenameFolders && !downloadCovers)
        replayGainEnabled = true;

    // Unlike in loadSettings, no default steps in: an entered path without a file stays as typed
    // and only turns its flag off. If it is saved that way, the next load replaces it with the
    // default.
    mp3GainFound = SettingsRules::toolPresent(mp3GainPath);
    aacGainFound = SettingsRules::toolPresent(aacGainPath);
    vorbisGainFound = SettingsRules::toolPresent(vorbisGainPath);
    metaflacFound = SettingsRules::toolPresent(metaflacPath);
    id3v2Found = SettingsRules::toolPresent(id3v2Path);
}
