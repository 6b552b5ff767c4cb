#pragma once

#include "cover/coveralbum.h"

#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <functional>

/// One album under review, as the review shows it.
struct CoverReviewAlbum {
    CoverAlbum album;
    /// Its cover.jpg.
    QString coverPath;
    /// What the review says of the cover shown: its size, its bytes, the service it came from.
    QSize size;
    qint64 bytes = 0;
    QString source;
    /// The candidates "Load another Cover" has left for it.
    int candidatesLeft = 0;
    /// It had another cover before the one shown ("Load another Cover" replaced it).
    bool hasEarlier = false;
};

/// The covers a run saved, for a person to look at before the run goes on: what the fetcher
/// asks a review for, and what it sends again whenever a cover under review changed.
struct CoverReviewRequest {
    QList<CoverReviewAlbum> albums;
};

/// What the person did in the review: one step on an album (by its folder), or Done, the
/// answer that ends the review and lets the run go on.
struct CoverReviewAnswer {
    enum class Step {
        /// Delete the cover shown and take its album out of the review.
        Delete,
        /// Fetch the next candidate for the album.
        LoadAnother,
        /// Put back the cover the album had before the one shown.
        GoBack,
        /// The person is done; every cover left is kept.
        Done,
    };
    Step step = Step::Done;
    QString folder;
};

Q_DECLARE_METATYPE(CoverReviewRequest)
Q_DECLARE_METATYPE(CoverReviewAnswer)

/// Shows a person the covers a run saved, before the run ends: the window's preview
/// implements it; without one (the command-line program) every cover is kept. Nothing here
/// waits for the person: the run waits for the answer Done.
class CoverReview {
public:
    using Answer = std::function<void(const CoverReviewAnswer&)>;

    virtual ~CoverReview() = default;
    /// Shows request and returns at once. Each step the person takes goes back through answer;
    /// Done ends the review.
    virtual void openReview(const CoverReviewRequest& request, Answer answer) = 0;
    /// The covers under review changed (another one was loaded, one was deleted, a request
    /// ended): request is what they are now.
    virtual void updateReview(const CoverReviewRequest& request) = 0;
    /// The review is over without the person (every album gone, the run stopped): close it.
    virtual void closeReview() = 0;
};
