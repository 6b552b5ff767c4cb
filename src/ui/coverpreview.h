#pragma once

#include "cover/coverreview.h"

#include <QObject>
#include <QPointer>

class QAction;
class QDialog;
class QLabel;
class QSlider;
class QWidget;

/// The cover preview dialog: the saved covers one at a time, with a slider to step through
/// the albums, and "Load another Cover" and "Delete Cover" on the picture's context menu.
class CoverPreview : public QObject, public CoverReview {
    Q_OBJECT
public:
    /// The dialog opens over parent (none: a window of its own).
    explicit CoverPreview(QWidget* parent = nullptr);

    void reviewCovers(CoverReviewSession& session) override;

private:
    void showCover(int position);
    void coversChanged();
    void deleteCover();
    void loadAnotherCover();

    QWidget* parentWidget = nullptr;
    CoverReviewSession* session = nullptr;
    QPointer<QDialog> previewDialog;
    QLabel* coverTitleLabel = nullptr;
    QLabel* coverPictureLabel = nullptr;
    QSlider* coverSlider = nullptr;
    QAction* loadAnotherAction = nullptr;
};
