#pragma once

#include "cover/coverprovider.h"

/// Apple's search API and its artwork server.
class ITunesProvider : public JsonCoverProvider {
    Q_OBJECT
public:
    using JsonCoverProvider::JsonCoverProvider;

    /// Apple's search API allows about 20 calls a minute.
    static constexpr CoverPace pace{20, 60000};

    static QString serviceName();
    QString name() const override { return serviceName(); }
    QList<QPair<QUrl, CoverPace>> paces(const CoverTimings& timings) const override;

    /// {itunes}/search?term=ARTIST+ALBUM&entity=album&limit=10: the words of artist and album
    /// joined by "+", each percent-encoded.
    static QUrl searchUrl(const CoverHosts& hosts, const QString& artist, const QString& album);
    /// The albums of a search answer in answer order; the 100 pixel artwork URL is turned into
    /// the 600 pixel one.
    static QList<CoverServices::Candidate> candidates(const QByteArray& json);
    /// The same with the pictures of the size asked for, the 600 pixel one as the fallback of
    /// a larger one.
    static QList<CoverServices::Candidate> candidates(const QByteArray& json, CoverSize size);
    /// The artwork address for a size: the artwork server makes any size named in the last
    /// part of the address ("600x600bb.jpg"); the largest asks for 3000, which it caps at the
    /// original's.
    static QString sizedArtwork(const QString& artwork, CoverSize size);

protected:
    QUrl searchAddress(const QString& artist, const QString& album) const override;
    QList<CoverServices::Candidate> offered(const QByteArray& json) const override;
};
