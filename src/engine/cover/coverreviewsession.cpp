/*
 * Gives a review an index-based view of the fetcher's jobs. Reads look into the fetcher's list at
 * the moment they are asked, and a deletion, a load or a step back is handed to the fetcher for
 * the album at shownIndex. That index is the only state kept here, so it must be brought back into
 * range when the list shrinks.
 */
#include "cover/coverreviewsession.h"

#include "cover/coverfetcher.h"
#include "media/picturetags.h"

CoverReviewSession::CoverReviewSession(CoverFetcher& fetcher)
    : fetcher(fetcher) {}

int CoverReviewSession::count() const {
    return int(fetcher.jobs.size());
}

CoverAlbum CoverReviewSession::album(int index) const {
    return index >= 0 && index < count() ? fetcher.jobs.at(index).album : CoverAlbum();
}

QString CoverReviewSession::coverPath(int index) const {
    const CoverAlbum shownAlbum = album(index);
    return shownAlbum.folder.isEmpty() ? QString()
                                       : shownAlbum.folder + QStringLiteral("/cover.jpg");
}

void CoverReviewSession::show(int index) {
    if (count() > 0)
        shownIndex = qBound(0, index, count() - 1);
}

bool CoverReviewSession::hasAnotherCover(int index) const {
    return fetcher.hasAnotherCover(index);
}

void CoverReviewSession::deleteShownCover() {
    fetcher.deleteCover(shownIndex);
    // With index 2 shown and two albums left afterwards, the index becomes 1. An emptied list
    // leaves it alone, and album() then answers with an empty CoverAlbum.
    if (count() > 0)
        shownIndex = qMin(shownIndex, count() - 1);
}

void CoverReviewSession::loadAnotherCover() {
    fetcher.loadAnotherCover(shownIndex);
}

CoverReviewSession::Facts CoverReviewSession::facts(int index) const {
    Facts facts;
    if (index < 0 || index >= count())
        return facts;
    const CoverFetcher::Job& job = fetcher.jobs.at(index);
    facts.size = PictureTags::imageSize(job.content);
    facts.bytes = job.content.size();
    facts.source = job.source;
    return facts;
}

bool CoverReviewSession::hasEarlierCover(int index) const {
    return fetcher.hasEarlierCover(index);
}

void CoverReviewSession::showEarlierCover() {
    fetcher.showEarlierCover(shownIndex);
}
