#pragma once

#include "cover/coverprovider.h"

/// MusicBrainz for the release, the Cover Art Archive for its picture.
class MusicBrainzProvider : public JsonCoverProvider {
    Q_OBJECT
public:
    using JsonCoverProvider::JsonCoverProvider;

    /// MusicBrainz asks every program for one request a second at most; a little more keeps
    /// it so where the requests arrive, whatever the network's jitter.
    static constexpr CoverPace pace{1, 1050};
    /// The Cover Art Archive documents no limit of its own.
    static constexpr CoverPace archivePace{};

    static QString serviceName();
    QString name() const override { return serviceName(); }
    /// MusicBrainz's host at its pace, and the archive's at its own.
    QList<QPair<QUrl, CoverPace>> paces(const CoverTimings& timings) const override;

    /// {musicbrainz}/ws/2/release/?query=release:"ALBUM" AND artist:"ARTIST"&fmt=json&limit=10.
    /// The values are Lucene phrases: quotes and backslashes in them get a backslash.
    static QUrl searchUrl(const CoverHosts& hosts, const QString& artist, const QString& album);
    /// The releases of a search answer in answer order. The picture is
    /// {coverartarchive}/release/ID/front-500, the fallback the release group's
    /// {coverartarchive}/release-group/RGID/front-500. A release whose id is not a MusicBrainz
    /// id is left out, and so is the fallback of one whose release group id is not.
    static QList<CoverServices::Candidate> candidates(const CoverHosts& hosts,
                                                      const QByteArray& json);
    /// The same with the pictures of the size asked for.
    static QList<CoverServices::Candidate> candidates(const CoverHosts& hosts,
                                                      const QByteArray& json, CoverSize size);
    /// The archive's thumbnail name for a size: "front-500", "front-1200", or "front" (the
    /// original) for the largest.
    static QString frontName(CoverSize size);

protected:
    QUrl searchAddress(const QString& artist, const QString& album) const override;
    QList<CoverServices::Candidate> offered(const QByteArray& json) const override;
};
