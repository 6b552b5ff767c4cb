#pragma once

#include "cover/coverprovider.h"

/// An image search whose result page names the pictures themselves.
class ImageSearchProvider : public PageCoverProvider {
    Q_OBJECT
public:
    using PageCoverProvider::PageCoverProvider;

    static QString serviceName();
    QString name() const override { return serviceName(); }
    void search(quint64 key, const CoverAlbum& album, Report report) override;
    void fetch(quint64 key, const CoverAlbum& album, const CoverServices::Candidate& candidate,
               Report report) override;

    /// The search page for the cleaned search text (CoverPages::cleanSearchText).
    static QString searchUrl(const CoverHosts& hosts, const QString& cleanedText);
    /// The pictures a search page names, in page order, at most CoverPages::maxCandidates;
    /// the first one percent-decoded, the others as they stand.
    static QList<QString> pictureUrls(const QString& page);
};
