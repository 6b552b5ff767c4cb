#pragma once

class CoverDownload;

/// Shows a person the covers a run saved, before the run ends: the window's preview dialog
/// implements it; without one (the command-line program) every cover is kept.
class CoverReview {
public:
    virtual ~CoverReview() = default;
    /// Shows the covers of downloader's jobs and returns when the person is done with them.
    /// The person may delete covers and load others meanwhile, through the downloader.
    virtual void reviewCovers(CoverDownload& downloader) = 0;
    /// A cover under review changed (another one was loaded): show it again.
    virtual void coversChanged() = 0;
    /// Every album under review is gone: end the review.
    virtual void closeReview() = 0;
};
