#pragma once

#include "cover/coverfetcher.h"
#include "cover/coverreview.h"

#include <QObject>

/// Lets review show fetcher's review requests, its answers going straight back, as the run
/// passes them between the window and the fetcher's thread.
inline void wireReview(CoverFetcher& fetcher, CoverReview& review) {
    QObject::connect(&fetcher, &CoverFetcher::reviewRequested, &fetcher,
                     [&fetcher, &review](const CoverReviewRequest& request) {
                         review.openReview(request, [&fetcher](const CoverReviewAnswer& answer) {
                             fetcher.answerReview(answer);
                         });
                     });
    QObject::connect(
        &fetcher, &CoverFetcher::reviewChanged, &fetcher,
        [&review](const CoverReviewRequest& request) { review.updateReview(request); });
    QObject::connect(&fetcher, &CoverFetcher::reviewClosed, &fetcher,
                     [&review] { review.closeReview(); });
}
