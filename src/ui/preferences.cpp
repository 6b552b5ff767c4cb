#include "ui/preferences.h"

#include "settings/settingsrules.h"

#include <QFileDialog>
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
    setupUi(this);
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
    if (!file.isEmpty())
        field->setText(file);
    setIcons();
}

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

void Preferences::on_pushButton_Reset_clicked() {
    Pegel->setValue(89);
}
