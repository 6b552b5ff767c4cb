/*
 * Carries the run's settings into the form and back, and refuses to close with OK while a template
 * holds an unknown placeholder. The caller fills the form with showSettings, runs the dialog and
 * calls readSettings only when it was accepted, so Cancel leaves the settings untouched. Several
 * combo boxes store an enum by its index, so their item order in the form has to follow the enum.
 * The tool marks and the found flags rest on the same presence test.
 */
#include "ui/preferences.h"

#include "rename/nametemplate.h"
#include "settings/settingsrules.h"

#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPixmap>

namespace {
void markTool(QLabel* mark, const QString& path) {
    mark->setPixmap(QPixmap(SettingsRules::toolPresent(path)
                                ? QStringLiteral(":/Icons/available.png")
                                : QStringLiteral(":/Icons/unavailable.png")));
}
} // namespace

Preferences::Preferences(QWidget* parent)
    : QDialog(parent) {
    // Creates the form's widgets; everything below uses them, so it has to come first.
    setupUi(this);
    // The true peak is measured by the scanner only; the tools know the sample peak alone.
    const auto offerTruePeak = [this] {
        // The combo box index is compared with the enum's value, so moving an item in the form
        // would change which method it means.
        const bool scanner =
            gainMethod->currentIndex() == static_cast<int>(RunSettings::GainMethod::Scanner);
        // The choices are only disabled, not reset: readSettings still stores them, and they are
        // there again when the scanner is chosen.
        for (QWidget* choice : {static_cast<QWidget*>(truePeak), static_cast<QWidget*>(clipping),
                                static_cast<QWidget*>(maxPeak), static_cast<QWidget*>(opusGain),
                                static_cast<QWidget*>(id3Version)})
            choice->setEnabled(scanner);
    };
    connect(gainMethod, &QComboBox::currentIndexChanged, this, offerTruePeak);
    // The signal comes only with a change of index, so the state for the initial index is set by
    // hand.
    offerTruePeak();
    // Every placeholder the templates know, in the language loaded, and a line under each
    // field for a template that holds one it does not know.
    const NameTemplate::Placeholders placeholders = NameTemplate::Placeholders::translated();
    label_9->setText(
        NameTemplate::knownPlaceholders(placeholders, false).join(QStringLiteral(", ")));
    label_13->setText(
        NameTemplate::knownPlaceholders(placeholders, true).join(QStringLiteral(", ")));
    // Appends a hidden red label to the layout of the field's parent, so that parent must have a
    // layout. The label is owned by the parent widget and is shown by checkTemplate.
    const auto problemLabel = [](QLineEdit* field, const QString& name) {
        auto* label = new QLabel(field->parentWidget());
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: red"));
        label->hide();
        field->parentWidget()->layout()->addWidget(label);
        // textEdited comes from typing only, not from setText, so the message goes as soon as the
        // user starts to mend the template.
        connect(field, &QLineEdit::textEdited, label, &QLabel::hide);
        return label;
    };
    fileTemplateProblem = problemLabel(TemplateFileRename, QStringLiteral("fileTemplateProblem"));
    folderTemplateProblem =
        problemLabel(TemplateFolderRename, QStringLiteral("folderTemplateProblem"));
    // The form opens at the size its texts need in the language loaded, and never smaller.
    resize(sizeHint());
}

void Preferences::showSettings(const RunSettings& settings) {
    MP3GainPfad->setText(settings.tools.mp3gain);
    MP4GainPfad->setText(settings.tools.aacgain);
    VorbisGainPfad->setText(settings.tools.vorbisgain);
    FlacGainPfad->setText(settings.tools.metaflac);
    // The marks are read from the path fields, so these must be filled before.
    setIcons();

    TemplateFolderRename->setText(settings.folderTemplate);
    TemplateFileRename->setText(settings.fileTemplate);
    // The spin boxes keep the values within their ranges (80 to 99 dB, 1 to 16 jobs).
    Pegel->setValue(settings.targetVolume);
    // The two are exclusive: checking one unchecks the other.
    if (settings.trackGainMode)
        isTrackGain->setChecked(true);
    else
        isAlbumGain->setChecked(true);
    gainMethod->setCurrentIndex(static_cast<int>(settings.gainMethod));
    truePeak->setChecked(settings.truePeak);
    clipping->setCurrentIndex(static_cast<int>(settings.clipping));
    // The spin box's lowest value reads "Standard": no maximum of its own.
    maxPeak->setValue(settings.maxPeak.value_or(maxPeak->minimum()));
    opusGain->setCurrentIndex(static_cast<int>(settings.opusGain));
    // Index 0 is Keep, 1 is V23 and 2 is V24. The versions table in readSettings holds the same
    // order, and the two must change together.
    id3Version->setCurrentIndex(settings.id3Version == RunSettings::Id3Version::V23   ? 1
                                : settings.id3Version == RunSettings::Id3Version::V24 ? 2
                                                                                      : 0);

    isStartBrowserAtStartup->setChecked(settings.showBrowser);
    isLogSkippedFiles->setChecked(settings.logSkippedFiles);
    isAutoExit->setChecked(settings.autoExit);
    isReplayGain->setChecked(settings.replayGainEnabled);
    isAutorenameFiles->setChecked(settings.renameFiles);
    isAutorenameFolder->setChecked(settings.renameFolders);
    isDownloadCovers->setChecked(settings.downloadCovers);
    searchEngine->setCurrentIndex(settings.searchEngine);
    coverFallback->setChecked(settings.coverFallback);
    embedCovers->setChecked(settings.embedCovers);
    coverSize->setCurrentIndex(static_cast<int>(settings.coverSize));
    refetchCovers->setChecked(settings.refetchCovers);
    parallelJobs->setValue(settings.parallelJobs);
    isAlbumPerFolder->setChecked(settings.albumPerFolder);
    albumsByTags->setChecked(settings.albumsByTags);
    previewRenames->setChecked(settings.previewRenames);
    portableNames->setChecked(settings.portableNames);
}

// Overwrites the settings with the form's state, field by field; what the form does not show stays
// as it was. Call it after the dialog was accepted, since the templates are checked in accept()
// and not here.
void Preferences::readSettings(RunSettings& settings) const {
    settings.tools.mp3gain = MP3GainPfad->text();
    settings.tools.aacgain = MP4GainPfad->text();
    settings.tools.vorbisgain = VorbisGainPfad->text();
    settings.tools.metaflac = FlacGainPfad->text();
    // The found flags are worked out from the paths just stored, so a path edited in the dialog
    // does not keep the flag of the old one.
    settings.tools.mp3gainFound = SettingsRules::toolPresent(settings.tools.mp3gain);
    settings.tools.aacgainFound = SettingsRules::toolPresent(settings.tools.aacgain);
    settings.tools.vorbisgainFound = SettingsRules::toolPresent(settings.tools.vorbisgain);
    settings.tools.metaflacFound = SettingsRules::toolPresent(settings.tools.metaflac);

    settings.targetVolume = Pegel->value();
    settings.trackGainMode = isTrackGain->isChecked();
    // Whatever is not the scanner counts as the tools, including the index -1 of a box with
    // nothing selected.
    settings.gainMethod =
        gainMethod->currentIndex() == static_cast<int>(RunSettings::GainMethod::Scanner)
            ? RunSettings::GainMethod::Scanner
            : RunSettings::GainMethod::Tools;
    settings.truePeak = truePeak->isChecked();
    // The bound keeps the cast within the enum: -1, no selection, becomes 0. The upper end names
    // the highest enumerator, so one added after it would be cut back to it until this line
    // changes too.
    settings.clipping = static_cast<RunSettings::Clipping>(
        qBound(0, clipping->currentIndex(), static_cast<int>(RunSettings::Clipping::Always)));
    // The lowest value stands for "no maximum" and is stored as an empty optional, which
    // showSettings turns back into the lowest value.
    settings.maxPeak = maxPeak->value() <= maxPeak->minimum()
                           ? std::nullopt
                           : SettingsRules::maxPeak(maxPeak->value());
    settings.opusGain = static_cast<RunSettings::OpusGain>(
        qBound(0, opusGain->currentIndex(), static_cast<int>(RunSettings::OpusGain::HeaderGain)));
    const RunSettings::Id3Version versions[] = {
        RunSettings::Id3Version::Keep, RunSettings::Id3Version::V23, RunSettings::Id3Version::V24};
    // With the index held to 0 to 2, a box without a selection reads as Keep instead of reaching
    // outside the table.
    settings.id3Version = versions[qBound(0, id3Version->currentIndex(), 2)];
    settings.showBrowser = isStartBrowserAtStartup->isChecked();
    settings.logSkippedFiles = isLogSkippedFiles->isChecked();
    settings.autoExit = isAutoExit->isChecked();
    settings.folderTemplate = TemplateFolderRename->text();
    settings.fileTemplate = TemplateFileRename->text();
    settings.replayGainEnabled = isReplayGain->isChecked();
    settings.renameFolders = isAutorenameFolder->isChecked();
    settings.renameFiles = isAutorenameFiles->isChecked();
    settings.downloadCovers = isDownloadCovers->isChecked();
    settings.searchEngine = searchEngine->currentIndex();
    settings.coverFallback = coverFallback->isChecked();
    settings.embedCovers = embedCovers->isChecked();
    settings.refetchCovers = refetchCovers->isChecked();
    settings.coverSize = static_cast<RunSettings::CoverSize>(
        qBound(0, coverSize->currentIndex(), static_cast<int>(RunSettings::CoverSize::Largest)));
    settings.parallelJobs = parallelJobs->value();
    settings.albumPerFolder = isAlbumPerFolder->isChecked();
    settings.albumsByTags = albumsByTags->isChecked();
    settings.previewRenames = previewRenames->isChecked();
    settings.portableNames = portableNames->isChecked();

    // A run always has at least one job.
    if (!settings.replayGainEnabled && !settings.renameFiles && !settings.renameFolders &&
        !settings.downloadCovers)
        settings.replayGainEnabled = true;
}

// Returns whether the field's template holds known placeholders only, and shows or hides its
// message to match. Files and folders know different sets, so forFolder has to fit the field. An
// empty template has no unknown placeholder and passes.
bool Preferences::checkTemplate(QLineEdit* field, QLabel* problem, bool forFolder) {
    const QStringList unknown = NameTemplate::unknownPlaceholders(field->text(), forFolder);
    if (unknown.isEmpty()) {
        problem->hide();
        return true;
    }
    problem->setText(tr("Unknown placeholder: %1. Known: %2.")
                         .arg(unknown.join(QStringLiteral(", ")),
                              NameTemplate::knownPlaceholders(
                                  NameTemplate::Placeholders::translated(), forFolder)
                                  .join(QStringLiteral(", "))));
    problem->show();
    return false;
}

void Preferences::accept() {
    // Both checks run before either result is used, so both messages are up to date even when the
    // first template already fails.
    const bool fileKnown = checkTemplate(TemplateFileRename, fileTemplateProblem, false);
    const bool folderKnown = checkTemplate(TemplateFolderRename, folderTemplateProblem, true);
    if (!fileKnown || !folderKnown) {
        // The templates sit on their own tab: show it, at the field to mend.
        QLineEdit* field = fileKnown ? TemplateFolderRename : TemplateFileRename;
        // Climbs from the field through its parents until one of them is a page of the tab widget;
        // indexOf gives -1 for the widgets in between. With both templates wrong, the file
        // template is the one shown.
        for (QWidget* page = field; page; page = page->parentWidget()) {
            const int index = tabWidget->indexOf(page);
            if (index >= 0) {
                tabWidget->setCurrentIndex(index);
                break;
            }
        }
        field->setFocus();
        // Returning without QDialog::accept() keeps the dialog open with all entries in place.
        return;
    }
    QDialog::accept();
}

void Preferences::setIcons() {
    markTool(ismp3found, MP3GainPfad->text());
    markTool(isaacfound, MP4GainPfad->text());
    markTool(isoggfound, VorbisGainPfad->text());
    markTool(isflacfound, FlacGainPfad->text());
}

void Preferences::chooseTool(QLineEdit* field, const QString& caption, const QString& startPath) {
    const QString file =
        QFileDialog::getOpenFileName(this, caption, startPath, tr("All Files (*)"));
    // A cancelled file dialog gives an empty name, and the field then keeps its path.
    if (!file.isEmpty())
        field->setText(file);
    setIcons();
}

// Qt connects this slot and those below by their names, on_ followed by the object and its signal,
// so renaming the button in the form alone would cut the connection.
void Preferences::on_SelectMP3Binary_clicked() {
    chooseTool(MP3GainPfad, tr("Please select the MP3Gain binary"), QStringLiteral("mp3gain"));
}

void Preferences::on_SelectMP4Binary_clicked() {
    chooseTool(MP4GainPfad, tr("Please select the aacgain binary"), QStringLiteral("aacgain"));
}

void Preferences::on_SelectVorbisBinary_clicked() {
    chooseTool(VorbisGainPfad, tr("Please select the VorbisGain binary"),
               QStringLiteral("vorbisgain"));
}

void Preferences::on_SelectFlacBinary_clicked() {
    chooseTool(FlacGainPfad, tr("Please select the Metaflac binary"), QStringLiteral("metaflac"));
}

// Sets only the target volume, to 89 dB, and only in the form; the settings take it over when the
// dialog is accepted.
void Preferences::on_pushButton_Reset_clicked() {
    Pegel->setValue(89);
}
