/*
 * Shows the covers saved by a run in a small modal dialog, where the user steps through the albums
 * with a slider, deletes a cover or fetches another candidate. previewCovers ends the download
 * phase, thins the queue to albums with a cover on disk, builds the dialog and stays in exec()
 * until it closes; then it clears the widget pointers and lets endRun reset the queue. The slots
 * work only while previewDialog is set. setCoverPicture brings slider, labels and currentJob into
 * line with downloadJobs, which is why deleteCover ends with it.
 */
#include "coverdownload.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

QString coverFile(const DownloadJobClass& job) {
    return job.folderPath + QStringLiteral("/cover.jpg");
}

} // namespace

void CoverDownload::previewCovers() {
    // exec() below runs an event loop of its own, so a call can arrive while the dialog is open;
    // it redraws the album at the slider and builds no second dialog.
    if (previewDialog) {
        setCoverPicture(coverSlider->value());
        return;
    }

    timeoutTimer->stop();
    downloadRunning = false;
    // Walked from the end, so a removal shifts only entries already checked.
    for (int i = downloadJobs.size() - 1; i >= 0; --i) {
        if (!QFileInfo::exists(coverFile(downloadJobs[i])))
            downloadJobs.removeAt(i);
    }
    if (downloadJobs.isEmpty()) {
        endRun();
        return;
    }

    auto owned = std::make_unique<QDialog>(this);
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
    // The slider's initial 0 moves up to 1 here, before valueChanged is connected, so no slot runs
    // while the widget pointers are still unset.
    slider->setMinimum(1);
    slider->setPageStep(1);
    slider->setMaximum(downloadJobs.size());
    slider->setEnabled(downloadJobs.size() > 1);

    containerLayout->addWidget(title);
    containerLayout->addWidget(picture);
    containerLayout->addWidget(slider);

    auto* closeButton = new QPushButton(QStringLiteral("Close"), &dialog);
    auto* dialogLayout = new QVBoxLayout(&dialog);
    dialogLayout->addWidget(container);
    dialogLayout->addWidget(closeButton);

    connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(slider, &QSlider::valueChanged, this, &CoverDownload::setCoverPicture);

    // Whether another cover can be loaded at all is decided once, by the first album.
    QAction* loadAnother = nullptr;
    if (!downloadJobs.first().candidateUrls.isEmpty()) {
        loadAnother = new QAction(QIcon(QStringLiteral(":/Icons/Download.png")),
                                  tr("Load another Cover"), &dialog);
        picture->addAction(loadAnother);
        connect(loadAnother, &QAction::triggered, this, &CoverDownload::LoadAnotherCover);
    }
    auto* deleteAction =
        new QAction(QIcon(QStringLiteral(":/Icons/unavailable.png")), tr("Delete Cover"), &dialog);
    picture->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, &CoverDownload::deleteCover);

    previewDialog = &dialog;
    coverTitleLabel = title;
    coverPictureLabel = picture;
    coverSlider = slider;
    loadAnotherAction = loadAnother;

    // The slider already stands at 1 and would report no change, so the first album has to be
    // drawn by hand.
    setCoverPicture(1);
    dialog.exec();

    // The widgets go with the dialog; the pointers to them are cleared straight after, as the
    // slots take a set previewDialog to mean that all of them exist.
    owned.reset();
    previewDialog = nullptr;
    coverTitleLabel = nullptr;
    coverPictureLabel = nullptr;
    coverSlider = nullptr;
    loadAnotherAction = nullptr;
    // A cover still on its way belongs to a preview that is gone.
    dropAnotherCoverRequests();
    downloadsCancelled = false;
    endRun();
}

void CoverDownload::setCoverPicture(int Nummer) {
    if (!previewDialog)
        return;
    // The last album was deleted: accept() makes exec() return, and previewCovers cleans up from
    // there.
    if (downloadJobs.isEmpty()) {
        previewDialog->accept();
        return;
    }
    const int count = downloadJobs.size();
    // Lowering the maximum below the slider's value moves the value and emits valueChanged, which
    // calls this method again before the outer call goes on. With album 3 of 3 deleted, the value
    // drops from 3 to 2 and both calls draw album 2.
    coverSlider->setMaximum(count);
    if (count == 1)
        coverSlider->setEnabled(false);

    const int position = qBound(1, Nummer, count);
    const DownloadJobClass& shown = downloadJobs[position - 1];
    coverTitleLabel->setText(shown.displayName);
    // Read from disk each time: the file may have been replaced within the same second.
    coverPictureLabel->setPixmap(QPixmap::fromImage(QImage(coverFile(shown))));
    previewDialog->setWindowTitle(tr("Coverpreview %1/%2").arg(position).arg(count));

    currentJob = coverSlider->value() - 1;
    // Null when the first album had no candidates left as the dialog was built.
    if (loadAnotherAction)
        loadAnotherAction->setEnabled(!downloadJobs[currentJob].candidateUrls.isEmpty());
}

void CoverDownload::deleteCover() {
    if (!previewDialog)
        return;
    const int position = coverSlider->value();
    const int index = position - 1;
    if (index >= 0 && index < downloadJobs.size()) {
        // A cover that cannot be deleted stays; its album leaves the preview all the same.
        QFile::remove(coverFile(downloadJobs[index]));
        downloadJobs.removeAt(index);
    }
    // The next album moves up into the same position: deleting 1 of 3 shows the former second
    // album, deleting 3 of 3 shows position 2.
    setCoverPicture(qMin(position, int(downloadJobs.size())));
}

void CoverDownload::LoadAnotherCover() {
    if (!previewDialog || currentJob < 0 || currentJob >= downloadJobs.size())
        return;
    DownloadJobClass& job = downloadJobs[currentJob];
    if (job.candidateUrls.isEmpty())
        return;
    loadingAnotherCover = true;
    // Taken out of the list, so each candidate is tried once.
    const QString url = job.candidateUrls.takeFirst();
    requestForAlbum(searchEngine == CoverPages::ImageSearch ? pictureManager : productPageManager,
                    url, UrlForm::Encoded, job.folderPath);
    if (loadAnotherAction)
        loadAnotherAction->setEnabled(!job.candidateUrls.isEmpty());
}
