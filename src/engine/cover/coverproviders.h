#pragma once

#include "cover/coveralbum.h"
#include "cover/coverpages.h"
#include "cover/coverservices.h"

#include <QList>
#include <QString>
#include <QUrl>

/// One class per cover service, each with its request addresses and the reading of its
/// answers as pure functions (the rules themselves live in CoverPages and CoverServices, where
/// their tests feed them canned pages). The fetcher holds the flow; these hold what differs.

/// Service 0: a store's search page, its product pages, each with the product's picture.
class StorePageProvider {
public:
    static QString searchUrl(const CoverPages::CoverHosts& hosts, const CoverAlbum& album);
    /// The product pages a search page links, in page order.
    static QList<QString> productPages(const CoverPages::CoverHosts& hosts, const QString& page);
    /// The product picture of a product page, or an empty string.
    static QString pictureUrl(const CoverPages::CoverHosts& hosts, const QString& page);
};

/// Service 1: an image search whose result page names the pictures themselves.
class ImageSearchProvider {
public:
    static QString searchUrl(const CoverPages::CoverHosts& hosts, const CoverAlbum& album);
    /// The pictures a search page names, in page order.
    static QList<QString> pictureUrls(const CoverPages::CoverHosts& hosts, const QString& page);
};

/// Services 2 to 4: a JSON search whose answer lists albums with their pictures.
class JsonCoverProvider {
public:
    virtual ~JsonCoverProvider() = default;
    virtual int service() const = 0;
    virtual QUrl searchUrl(const CoverServices::Hosts& hosts, const QString& artist,
                           const QString& album) const = 0;
    /// The albums of a search answer in answer order, each with the picture of the size asked
    /// for first and, where the service has one, a fallback.
    virtual QList<CoverServices::Candidate>
    candidates(const CoverServices::Hosts& hosts, const QByteArray& json, CoverSize size) const = 0;
    /// Whether a search answer with status 200 says the service is busy.
    virtual bool busyAnswer(const QByteArray& json) const;

    /// The provider of a JSON service; nullptr for any other index.
    static const JsonCoverProvider* forService(int service);
};

/// MusicBrainz for the release, the Cover Art Archive for its picture.
class MusicBrainzProvider : public JsonCoverProvider {
public:
    int service() const override { return CoverServices::MusicBrainz; }
    QUrl searchUrl(const CoverServices::Hosts& hosts, const QString& artist,
                   const QString& album) const override;
    QList<CoverServices::Candidate> candidates(const CoverServices::Hosts& hosts,
                                               const QByteArray& json,
                                               CoverSize size) const override;
    /// The archive's thumbnail name for a size: "front-500", "front-1200", or "front" (the
    /// original) for the largest.
    static QString frontName(CoverSize size);
};

class ITunesProvider : public JsonCoverProvider {
public:
    int service() const override { return CoverServices::ITunes; }
    QUrl searchUrl(const CoverServices::Hosts& hosts, const QString& artist,
                   const QString& album) const override;
    QList<CoverServices::Candidate> candidates(const CoverServices::Hosts& hosts,
                                               const QByteArray& json,
                                               CoverSize size) const override;
    /// The artwork address for a size: the artwork server makes any size named in the last
    /// part of the address ("600x600bb.jpg"); the largest asks for 3000, which it caps at the
    /// original's.
    static QString sizedArtwork(const QString& artwork, CoverSize size);
};

class DeezerProvider : public JsonCoverProvider {
public:
    int service() const override { return CoverServices::Deezer; }
    QUrl searchUrl(const CoverServices::Hosts& hosts, const QString& artist,
                   const QString& album) const override;
    QList<CoverServices::Candidate> candidates(const CoverServices::Hosts& hosts,
                                               const QByteArray& json,
                                               CoverSize size) const override;
    bool busyAnswer(const QByteArray& json) const override;
};
