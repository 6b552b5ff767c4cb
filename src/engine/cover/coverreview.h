#pragma once

class CoverReviewSession;

/// Shows a person the covers a run saved, before the run ends: the window's preview dialog
/// implements it; without one (the command-line program) every cover is kept.
class CoverReview {
public:
    virtual ~CoverReview() = default;
    /// Shows the covers of session and returns when the person is done with them. The person
    /// may delete covers and load others meanwhile, through the session; it says when a cover
    /// changed (coversChanged) and when the review must end (emptied).
    virtual void reviewCovers(CoverReviewSession& session) = 0;
};
