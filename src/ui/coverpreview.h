#pragma once

#include "cover/coverreview.h"

#include <QObject>
#include <QPointer>

class QAction;
class QDialog;
class QLabel;
class QSlider;
class QWidget;

/// The cover preview dialog: the saved covers one at a time, each with its size and the
/// service it came from, a slider to step through the albums, and "Load another Cover",
/// "Previous Cover" and "Delete Cover" on the picture's context menu, which a line below the
/// picture tells of.
class CoverPreview : public QObject, public CoverReview {
    Q_OBJECT
public:
    /// The dialog opens over parent (none: a window of its own).
    explicit CoverPreview(QWidget* parent = nullptr);

    void reviewCovers(CoverReviewSession& covers) override;

private:
    void showCover(int position);
    void coversChanged();
    void deleteCover();
    void loadAnotherCover();
    void showEarlierCover();

    QWidget* parentWidget = nullptr;
    CoverReviewSession* session = nullptr;
    QPointer<QDialog> previewDialog;
    QLabel* coverTitleLabel = nullptr;
    QLabel* coverPictureLabel = nullptr;
    QLabel* coverFactsLabel = nullptr;
    QSlider* coverSlider = nullptr;
    QAction* loadAnotherAction = nullptr;
    QAction* earlierAction = nullptr;
};
