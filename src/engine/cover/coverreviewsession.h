#pragma once

#include "cover/coveralbum.h"

#include <QObject>
#include <QSize>
#include <QString>

class CoverFetcher;

/// The covers a run saved, as the review shows them: what the window's preview is given. It
/// shows one album at a time; the person may delete the cover shown or load another one for
/// it, which the fetcher fetches meanwhile.
class CoverReviewSession : public QObject {
    Q_OBJECT
public:
    /// Albums under review.
    int count() const;
    /// The album at index (0-based), and its cover's path.
    CoverAlbum album(int index) const;
    QString coverPath(int index) const;

    /// The album shown now (0-based), kept within count().
    int shown() const { return shownIndex; }
    void show(int index);
    /// What the review says of the cover shown for the album at index.
    struct Facts {
        QSize size;
        qint64 bytes = 0;
        /// The service it came from.
        QString source;
    };
    Facts facts(int index) const;

    /// Whether "Load another Cover" has a candidate left for the album at index.
    bool hasAnotherCover(int index) const;
    /// Deletes the cover shown and takes its album out of the review; with none left the
    /// review ends (emptied()).
    void deleteShownCover();
    /// Fetches the next candidate for the album shown; coversChanged() when it is done.
    void loadAnotherCover();
    /// Whether the album at index had another cover before the one shown ("Load another
    /// Cover" replaced it).
    bool hasEarlierCover(int index) const;
    /// Puts back the cover the album shown had before; coversChanged().
    void showEarlierCover();

Q_SIGNALS:
    /// A cover under review changed (another one was loaded, or its request ended).
    void coversChanged();
    /// Every album under review is gone, or the run was stopped: close the review.
    void emptied();

private:
    friend class CoverFetcher;
    explicit CoverReviewSession(CoverFetcher& fetcher);

    CoverFetcher& fetcher;
    int shownIndex = 0;
};
