#include "ui/coverpreview.h"

#include "cover/coverreviewsession.h"

#include <QAction>
#include <QCoreApplication>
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

// The texts keep the context of the class that showed them first, so the catalogues stay valid.
QString coverText(const char* text) {
    return QCoreApplication::translate("CoverDownload", text);
}

} // namespace

CoverPreview::CoverPreview(QWidget* parent)
    : parentWidget(parent) {}

void CoverPreview::reviewCovers(CoverReviewSession& covers) {
    session = &covers;
    const int count = covers.count();

    auto owned = std::make_unique<QDialog>(parentWidget);
    QDialog& dialog = *owned;
    dialog.resize(195, 335);
    dialog.setFixedSize(195, 335);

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

    auto* facts = new QLabel(container);
    facts->setObjectName(QStringLiteral("coverFactsLabel"));
    facts->setTextFormat(Qt::PlainText);
    facts->setWordWrap(true);

    auto* hint = new QLabel(container);
    hint->setObjectName(QStringLiteral("coverHintLabel"));
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    facts->setFont(small);

    auto* slider = new QSlider(Qt::Horizontal, container);
    slider->setObjectName(QStringLiteral("coverSlider"));
    slider->setMinimum(1);
    slider->setPageStep(1);
    slider->setMaximum(count);
    slider->setEnabled(count > 1);

    containerLayout->addWidget(title);
    containerLayout->addWidget(picture);
    containerLayout->addWidget(facts);
    containerLayout->addWidget(slider);
    containerLayout->addWidget(hint);

    auto* closeButton = new QPushButton(QStringLiteral("Close"), &dialog);
    auto* dialogLayout = new QVBoxLayout(&dialog);
    dialogLayout->addWidget(container);
    dialogLayout->addWidget(closeButton);

    connect(closeButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(slider, &QSlider::valueChanged, this, &CoverPreview::showCover);
    const QMetaObject::Connection changed =
        connect(&covers, &CoverReviewSession::coversChanged, this, &CoverPreview::coversChanged);
    const QMetaObject::Connection emptied =
        connect(&covers, &CoverReviewSession::emptied, &dialog, &QDialog::accept);

    // Offered when any album of the run has another candidate; whichever album comes first.
    QAction* loadAnother = nullptr;
    QAction* earlier = nullptr;
    bool anyOther = false;
    for (int i = 0; i < count; ++i)
        anyOther = anyOther || covers.hasAnotherCover(i);
    if (anyOther) {
        loadAnother = new QAction(
            QIcon(QStringLiteral(":/Icons/Download.png")),
            coverText(QT_TRANSLATE_NOOP("CoverDownload", "Load another Cover")), &dialog);
        picture->addAction(loadAnother);
        connect(loadAnother, &QAction::triggered, this, &CoverPreview::loadAnotherCover);
        // Back to the cover "Load another Cover" replaced.
        earlier =
            new QAction(QIcon(QStringLiteral(":/Icons/Download.png")),
                        coverText(QT_TRANSLATE_NOOP("CoverDownload", "Previous Cover")), &dialog);
        picture->addAction(earlier);
        connect(earlier, &QAction::triggered, this, &CoverPreview::showEarlierCover);
    }
    // The context menu is easily missed: a line below the picture tells of it.
    hint->setText(anyOther ? coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                                         "Right-click the picture for Load another "
                                                         "Cover, Previous Cover and Delete Cover."))
                           : coverText(QT_TRANSLATE_NOOP(
                                 "CoverDownload", "Right-click the picture for Delete Cover.")));
    auto* deleteAction =
        new QAction(QIcon(QStringLiteral(":/Icons/unavailable.png")),
                    coverText(QT_TRANSLATE_NOOP("CoverDownload", "Delete Cover")), &dialog);
    picture->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, &CoverPreview::deleteCover);

    previewDialog = &dialog;
    coverTitleLabel = title;
    coverPictureLabel = picture;
    coverFactsLabel = facts;
    coverSlider = slider;
    loadAnotherAction = loadAnother;
    earlierAction = earlier;

    showCover(1);
    dialog.exec();

    disconnect(changed);
    disconnect(emptied);
    owned.reset();
    coverTitleLabel = nullptr;
    coverPictureLabel = nullptr;
    coverFactsLabel = nullptr;
    coverSlider = nullptr;
    loadAnotherAction = nullptr;
    earlierAction = nullptr;
    session = nullptr;
}

void CoverPreview::coversChanged() {
    if (previewDialog)
        showCover(coverSlider->value());
}

void CoverPreview::showCover(int position) {
    if (!previewDialog || !session)
        return;
    const int count = session->count();
    if (count == 0) {
        previewDialog->accept();
        return;
    }
    coverSlider->setMaximum(count);
    if (count == 1)
        coverSlider->setEnabled(false);

    const int shown = qBound(1, position, count);
    session->show(shown - 1);
    coverTitleLabel->setText(session->album(shown - 1).displayName);
    // Read from disk each time: the file may have been replaced within the same second.
    coverPictureLabel->setPixmap(QPixmap::fromImage(QImage(session->coverPath(shown - 1))));
    previewDialog->setWindowTitle(
        coverText(QT_TRANSLATE_NOOP("CoverDownload", "Coverpreview %1/%2")).arg(shown).arg(count));
    const CoverReviewSession::Facts facts = session->facts(shown - 1);
    coverFactsLabel->setText(
        coverText(QT_TRANSLATE_NOOP("CoverDownload", "%1 x %2 px, %3 KB, from %4"))
            .arg(facts.size.width())
            .arg(facts.size.height())
            .arg((facts.bytes + 1023) / 1024)
            .arg(facts.source));
    if (loadAnotherAction)
        loadAnotherAction->setEnabled(session->hasAnotherCover(session->shown()));
    if (earlierAction)
        earlierAction->setEnabled(session->hasEarlierCover(session->shown()));
}

void CoverPreview::deleteCover() {
    if (!previewDialog || !session)
        return;
    const int position = coverSlider->value();
    session->show(position - 1);
    session->deleteShownCover();
    if (previewDialog)
        showCover(qMin(position, session->count()));
}

void CoverPreview::loadAnotherCover() {
    if (!previewDialog || !session)
        return;
    session->show(coverSlider->value() - 1);
    session->loadAnotherCover();
    if (loadAnotherAction)
        loadAnotherAction->setEnabled(session->hasAnotherCover(session->shown()));
}

void CoverPreview::showEarlierCover() {
    if (!previewDialog || !session)
        return;
    session->show(coverSlider->value() - 1);
    session->showEarlierCover();
}
