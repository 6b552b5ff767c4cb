/*
 * Shows the covers under review in a dialog and hands each decision back through one stored
 * callback, answer. openReview copies the request into covers, builds the widgets and shows the
 * first album; slider moves and updateReview lead to showCover, which fills the widgets from
 * covers. The menu actions go through send, which names the album by its folder. Closing the
 * dialog ends in closed, which clears the widget pointers and answers Done, unless closeReview
 * dropped the callback first.
 */
#include "ui/coverpreview.h"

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

#include <QSignalBlocker>

namespace {

// The texts keep the context of the class that showed them first, so the catalogues stay valid.
QString coverText(const char* text) {
    // The text arrives here as a variable, so the callers mark their literals with
    // QT_TRANSLATE_NOOP for the translation tools to find them.
    return QCoreApplication::translate("CoverDownload", text);
}

} // namespace

CoverPreview::CoverPreview(QWidget* parent)
    : parentWidget(parent) {}

QDialog* CoverPreview::dialog() const {
    return previewDialog;
}

CoverPreview::~CoverPreview() {
    // Dropped before the dialog goes, so that nothing set off by its deletion can still send an
    // answer.
    answer = nullptr;
    delete previewDialog;
}

void CoverPreview::openReview(const CoverReviewRequest& request, Answer answerWith) {
    // Ends a review still open, without a Done for it. This has to come before the new callback is
    // stored, because closeReview clears answer.
    closeReview();
    covers = request;
    answer = std::move(answerWith);
    const int count = int(covers.albums.size());

    auto* owned = new QDialog(parentWidget);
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
    // Slider positions count from 1 and album indexes from 0: position 3 stands for
    // covers.albums.at(2).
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
    // However the dialog closes (Close, the window's close control, Escape), the person is done.
    connect(&dialog, &QDialog::finished, this, &CoverPreview::closed);

    // Offered when any album of the run has another candidate; whichever album comes first.
    QAction* loadAnother = nullptr;
    QAction* earlier = nullptr;
    bool anyOther = false;
    for (const CoverReviewAlbum& album : std::as_const(covers.albums))
        anyOther = anyOther || album.candidatesLeft > 0;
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

    // The members are set before showCover runs, which returns at once while previewDialog is
    // null.
    previewDialog = &dialog;
    coverTitleLabel = title;
    coverPictureLabel = picture;
    coverFactsLabel = facts;
    coverSlider = slider;
    loadAnotherAction = loadAnother;
    earlierAction = earlier;

    showCover(1);
    // open() returns at once instead of waiting for the dialog to close, so the decisions arrive
    // later through the callback.
    dialog.open();
}

void CoverPreview::updateReview(const CoverReviewRequest& request) {
    if (!previewDialog)
        return;
    // The album shown stays shown, where it is still under review.
    const QString folder = shownFolder();
    // The fallback when the shown folder is not in the new list: the slider's position is kept and
    // showCover bounds it. At position 5 with 3 albums left, the third is shown.
    int position = coverSlider->value();
    for (int i = 0; i < request.albums.size(); ++i) {
        if (request.albums.at(i).album.folder == folder)
            position = i + 1;
    }
    // Replaced only after the lookup above, since shownFolder finds the folder in the old list.
    covers = request;
    showCover(position);
}

void CoverPreview::closeReview() {
    // accept() still reaches closed through the finished signal, but with the callback cleared
    // first, closed has nothing to call.
    answer = nullptr;
    if (previewDialog)
        previewDialog->accept();
}

void CoverPreview::closed() {
    // The callback is moved out and the members are reset before it is called at the end. A
    // callback that opens the next review at once thus keeps its new dialog and callback, which a
    // later reset would wipe out.
    const Answer done = std::move(answer);
    answer = nullptr;
    // Deleted later, not here, because this slot runs while the dialog is still emitting finished.
    if (previewDialog)
        previewDialog->deleteLater();
    previewDialog = nullptr;
    coverTitleLabel = nullptr;
    coverPictureLabel = nullptr;
    coverFactsLabel = nullptr;
    coverSlider = nullptr;
    loadAnotherAction = nullptr;
    earlierAction = nullptr;
    // Done concerns the whole review, so it carries no folder.
    if (done)
        done(CoverReviewAnswer{CoverReviewAnswer::Step::Done, QString()});
}

QString CoverPreview::shownFolder() const {
    if (!coverSlider)
        return QString();
    const int index = coverSlider->value() - 1;
    // An index outside the list, as with no albums, gives an empty folder, and send then reports
    // nothing.
    return index >= 0 && index < covers.albums.size() ? covers.albums.at(index).album.folder
                                                      : QString();
}

void CoverPreview::send(CoverReviewAnswer::Step step) {
    const QString folder = shownFolder();
    // The answer may close the review, and with it drop what answer holds.
    const Answer now = answer;
    if (now && !folder.isEmpty())
        now(CoverReviewAnswer{step, folder});
}

void CoverPreview::showCover(int position) {
    if (!previewDialog)
        return;
    const int count = int(covers.albums.size());
    if (count == 0)
        return;
    // Lowering the maximum below the current value, or setting a new value, would emit
    // valueChanged and enter showCover again from within itself.
    const QSignalBlocker still(coverSlider);
    coverSlider->setMaximum(count);
    coverSlider->setEnabled(count > 1);

    const int shown = qBound(1, position, count);
    coverSlider->setValue(shown);
    const CoverReviewAlbum& album = covers.albums.at(shown - 1);
    coverTitleLabel->setText(album.album.displayName);
    // Read from disk each time: the file may have been replaced within the same second.
    coverPictureLabel->setPixmap(QPixmap::fromImage(QImage(album.coverPath)));
    previewDialog->setWindowTitle(
        coverText(QT_TRANSLATE_NOOP("CoverDownload", "Coverpreview %1/%2")).arg(shown).arg(count));
    // The size is rounded up to whole KB: 1024 bytes give 1, 1025 give 2. The source is filled in
    // last, so a "%1" inside it would not be taken for a placeholder.
    coverFactsLabel->setText(
        coverText(QT_TRANSLATE_NOOP("CoverDownload", "%1 x %2 px, %3 KB, from %4"))
            .arg(album.size.width())
            .arg(album.size.height())
            .arg((album.bytes + 1023) / 1024)
            .arg(album.source));
    if (loadAnotherAction)
        loadAnotherAction->setEnabled(album.candidatesLeft > 0);
    if (earlierAction)
        earlierAction->setEnabled(album.hasEarlier);
}

void CoverPreview::deleteCover() {
    send(CoverReviewAnswer::Step::Delete);
}

void CoverPreview::loadAnotherCover() {
    // The candidate asked for is on its way: one fewer is left.
    const QString folder = shownFolder();
    // Counts down in the dialog's own copy, so the action is disabled as soon as the last
    // candidate is asked for: 1 becomes 0 without waiting for updateReview to bring new figures.
    for (CoverReviewAlbum& album : covers.albums) {
        if (album.album.folder == folder && album.candidatesLeft > 0)
            --album.candidatesLeft;
        if (album.album.folder == folder && loadAnotherAction)
            loadAnotherAction->setEnabled(album.candidatesLeft > 0);
    }
    // Sent after the loop, since the callback may lead to updateReview, which replaces the list
    // the loop walks through.
    send(CoverReviewAnswer::Step::LoadAnother);
}

void CoverPreview::showEarlierCover() {
    send(CoverReviewAnswer::Step::GoBack);
}
