#include "ui/coverpreview.h"

#include "cover/coverdownload.h"

#include <QAction>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <memory>

namespace {

QString coverFile(const DownloadJobClass& job) {
    return job.folderPath + QStringLiteral("/cover.jpg");
}

} // namespace

CoverPreview::CoverPreview(QWidget* parent)
    : parentWidget(parent) {}

void CoverPreview::reviewCovers(CoverDownload& covers) {
    downloader = &covers;
    const QList<DownloadJobClass>& jobs = covers.downloadJobs;

    auto owned = std::make_unique<QDialog>(parentWidget);
    QDialog& dialog = *owned;
    dialog.resize(195, 271);
    dialog.setFixedSize(195, 271);

    auto* container = new QWidget(&dialog);
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);

    auto* title = new QLabel(container);
    title->setObjectName(QStringLiteral("coverTitleLabel"));
    title->setFont(QFont(QStringLiteral("Bitstream Charter"), 8));
    // Album names come from tags and are shown as they are, never as markup.
    title->setTextFormat(Qt::PlainText);

    auto* picture = new QLabel(container);
    picture->setObjectName(QStringLiteral("coverPictureLabel"));
    picture->setFixedSize(175, 175);
    picture->setScaledContents(true);
    picture->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* slider = new QSlider(Qt::Horizontal, container);
    slider->setObjectName(QStringLiteral("coverSlider"));
    slider->setMinimum(1);
    slider->setPageStep(1);
    slider->setMaximum(jobs.size());
    slider->setEnabled(jobs.size() > 1);

    containerLayout->addWidget(title);
    containerLayout->addWidget(picture);
    containerLayout->addWidget(slider);

    auto* closeButton = new QPushButton(QStringLiteral("Close"), &dialog);
    auto* dialogLayout = new QVBoxLayout(&dialog);
    dialogLayout->addWidget(container);
    dialogLayout->addWidget(closeButton);

    connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(slider, &QSlider::valueChanged, this, &CoverPreview::setCoverPicture);

    // Offered when any album of the run has another candidate; whichever album comes first.
    QAction* loadAnother = nullptr;
    bool anyOther = false;
    for (int i = 0; i < jobs.size(); ++i)
        anyOther = anyOther || covers.hasAnotherCover(i);
    if (anyOther) {
        loadAnother = new QAction(QIcon(QStringLiteral(":/Icons/Download.png")),
                                  CoverDownload::tr("Load another Cover"), &dialog);
        picture->addAction(loadAnother);
        connect(loadAnother, &QAction::triggered, this, &CoverPreview::loadAnotherCover);
    }
    auto* deleteAction = new QAction(QIcon(QStringLiteral(":/Icons/unavailable.png")),
                                     CoverDownload::tr("Delete Cover"), &dialog);
    picture->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, &CoverPreview::deleteCover);

    previewDialog = &dialog;
    coverTitleLabel = title;
    coverPictureLabel = picture;
    coverSlider = slider;
    loadAnotherAction = loadAnother;

    setCoverPicture(1);
    dialog.exec();

    owned.reset();
    coverTitleLabel = nullptr;
    coverPictureLabel = nullptr;
    coverSlider = nullptr;
    loadAnotherAction = nullptr;
    downloader = nullptr;
}

void CoverPreview::coversChanged() {
    if (previewDialog)
        setCoverPicture(coverSlider->value());
}

void CoverPreview::closeReview() {
    if (previewDialog)
        previewDialog->accept();
}

void CoverPreview::setCoverPicture(int Nummer) {
    if (!previewDialog || !downloader)
        return;
    const QList<DownloadJobClass>& jobs = downloader->downloadJobs;
    if (jobs.isEmpty()) {
        previewDialog->accept();
        return;
    }
    const int count = jobs.size();
    coverSlider->setMaximum(count);
    if (count == 1)
        coverSlider->setEnabled(false);

    const int position = qBound(1, Nummer, count);
    const DownloadJobClass& shown = jobs[position - 1];
    coverTitleLabel->setText(shown.displayName);
    // Read from disk each time: the file may have been replaced within the same second.
    coverPictureLabel->setPixmap(QPixmap::fromImage(QImage(coverFile(shown))));
    previewDialog->setWindowTitle(CoverDownload::tr("Coverpreview %1/%2").arg(position).arg(count));

    downloader->setCoverPicture(coverSlider->value());
    const int current = downloader->currentJob;
    if (loadAnotherAction)
        loadAnotherAction->setEnabled(downloader->hasAnotherCover(current));
}

void CoverPreview::deleteCover() {
    if (!previewDialog || !downloader)
        return;
    const int position = coverSlider->value();
    downloader->setCoverPicture(position);
    downloader->deleteCover();
    if (previewDialog)
        setCoverPicture(qMin(position, int(downloader->downloadJobs.size())));
}

void CoverPreview::loadAnotherCover() {
    if (!previewDialog || !downloader)
        return;
    downloader->setCoverPicture(coverSlider->value());
    downloader->LoadAnotherCover();
    const int current = downloader->currentJob;
    if (loadAnotherAction)
        loadAnotherAction->setEnabled(downloader->hasAnotherCover(current));
}
