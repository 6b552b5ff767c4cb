#pragma once

#include "cover/coverprovider.h"

/// A store's search page, its product pages, each with the product's picture.
class StoreProvider : public PageCoverProvider {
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
    /// The product pages a search page links, in page order, at most
    /// CoverPages::maxCandidates; the first one percent-decoded, the others as they stand.
    static QList<QString> productPages(const CoverHosts& hosts, const QString& page);
    /// The percent-decoded address of the product picture on a product page, or an empty
    /// string.
    static QString pictureUrl(const CoverHosts& hosts, const QString& page);
};
