/*
 * Builds the About and Donate texts as rich text and shows them in one shared modal dialog. Each
 * slot composes its text anew and hands it to openDialog, which blocks until the dialog closes.
 * The About text reads its counts and install date from the stored settings, so a run's files show
 * up there once showEnd has added them.
 */
#include "base/appinfo.h"
#include "ui/mainwindow.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// The dialog lives on the stack and owns its label, button and layout, so all of them go when
// exec() has returned. The text is taken as markup: callers escape what is not meant as such, as
// aboutText does with the translators' names.
void Sonvel::openDialog(const QString& text) {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Sonvel"));
    dialog.setMaximumSize(800, 800);
    auto* label = new QLabel(&dialog);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    label->setTextFormat(Qt::RichText);
    label->setText(text);
    auto* okay = new QPushButton(QStringLiteral("Okay"), &dialog);
    okay->setMaximumWidth(150);
    connect(okay, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(okay, 1, 1);
    // The wrapped text needs more lines than its plain size hint tells: give the dialog the
    // height its text takes at the width it opens with, so no line is cut off.
    dialog.adjustSize();
    const int width = dialog.width();
    dialog.resize(width, qMin(dialog.maximumHeight(), dialog.heightForWidth(width)));
    dialog.exec();
}

QString Sonvel::aboutText() const {
    const QString link =
        QStringLiteral("<a href=\"%1\">%2</a><br><br>").arg(AppInfo::webPage(), tr("Website"));
    // Each arg() fills the lowest number left, wherever it stands in the text: the sixth call
    // fills %6, the link, although %5, the credits, comes later in the text. Keep the numbers and
    // the order of the calls in step.
    return tr("<h2>%1</h2>Brings a music collection to one loudness by ReplayGain, with the "
              "gain tools (MP3Gain, AACGain, VorbisGain, Metaflac) or with its own scanner "
              "(ReplayGain 2.0 tags for every kind of file).<br>Renames files and folders from "
              "their tags.<br>Fetches covers from several services (MusicBrainz / Cover Art "
              "Archive, iTunes, Deezer).<br>Undoes what a run changed.<br><br>"
              "Copyright &copy; the Sonvel developers. Free software, without any warranty."
              "<br><br>%6<h4>Thanks to the following translator(s):</h4>%5"
              "<h4>Statistic:</h4>Sonvel has %2 files processed (%3 files were replay gained) "
              "since %4.")
        .arg(AppInfo::versionString())
        .arg(stored.statistics.filesProcessed)
        .arg(stored.statistics.filesGained)
        .arg(stored.statistics.installDate.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(AppInfo::translatorCredits().toHtmlEscaped() + QStringLiteral("<br>"))
        .arg(link);
}

void Sonvel::showAboutDialog() {
    openDialog(aboutText());
}

QString Sonvel::donateText() const {
    const QString five = QStringLiteral("<a href=\"%1\">5 Euro</a>").arg(AppInfo::donate5Euro());
    const QString ten = QStringLiteral("<a href=\"%1\">10 Euro</a>").arg(AppInfo::donate10Euro());
    return tr("<h2>Donate</h2>Thank you for your interest in donating money to the Sonvel "
              "project to support further development.<hr><center>You can donate via "
              "PayPal<h4>%1</h4>or<h4>%2</h4>by clicking on the above links.</center><hr>Thank "
              "you for your support!")
        .arg(five, ten);
}

void Sonvel::Donate() {
    openDialog(donateText());
}
