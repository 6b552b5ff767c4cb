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
/// picture tells of. It opens modal to its window without waiting in a loop of its own: each
/// step goes back as an answer, and closing it answers Done.
class CoverPreview : public QObject, public CoverReview {
    Q_OBJECT
public:
    /// The dialog opens over parent (none: a window of its own).
    explicit CoverPreview(QWidget* parent = nullptr);
    ~CoverPreview() override;

    void openReview(const CoverReviewRequest& request, Answer answer) override;
    void updateReview(const CoverReviewRequest& request) override;
    void closeReview() override;

    /// The dialog while a review is open.
    QDialog* dialog() const;

private:
    void showCover(int position);
    void deleteCover();
    void loadAnotherCover();
    void showEarlierCover();
    /// The album shown, by its folder; empty when there is none.
    QString shownFolder() const;
    void send(CoverReviewAnswer::Step step);
    void closed();

    QWidget* parentWidget = nullptr;
    CoverReviewRequest covers;
    Answer answer;
    QPointer<QDialog> previewDialog;
    QLabel* coverTitleLabel = nullptr;
    QLabel* coverPictureLabel = nullptr;
    QLabel* coverFactsLabel = nullptr;
    QSlider* coverSlider = nullptr;
    QAction* loadAnotherAction = nullptr;
    QAction* earlierAction = nullptr;
};
