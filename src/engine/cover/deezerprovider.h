#pragma once

#include "cover/coverprovider.h"

/// Deezer's search API.
class DeezerProvider : public JsonCoverProvider {
    Q_OBJECT
public:
    using JsonCoverProvider::JsonCoverProvider;

    /// Deezer's API allows 50 requests in 5 s.
    static constexpr CoverPace pace{50, 5000};

    static QString serviceName();
    QString name() const override { return serviceName(); }
    QList<QPair<QUrl, CoverPace>> paces(const CoverTimings& timings) const override;

    /// {deezer}/search/album?q=artist:"ARTIST" album:"ALBUM". Deezer knows no escape inside its
    /// phrases, so quotes in the values become blanks.
    static QUrl searchUrl(const CoverHosts& hosts, const QString& artist, const QString& album);
    /// The albums of a search answer in answer order, with the biggest cover offered
    /// ("cover_xl", else "cover_big"), taken for every size.
    static QList<CoverServices::Candidate> candidates(const QByteArray& json);
    /// Whether an answer is Deezer's "quota exceeded" error (code 4), which comes with status
    /// 200 and is to be treated like a 429 without Retry-After.
    static bool quotaExceeded(const QByteArray& json);

protected:
    QUrl searchAddress(const QString& artist, const QString& album) const override;
    QList<CoverServices::Candidate> offered(const QByteArray& json) const override;
    bool busyAnswer(const QByteArray& json) const override { return quotaExceeded(json); }
};
