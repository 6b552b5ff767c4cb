/*
 * Asks Deezer's album search for an artist and album and turns its JSON answer into cover
 * candidates. The protected overrides pass the provider's hosts and the answer on to static
 * functions that work from their arguments alone. A malformed answer yields an empty list, not an
 * error, so quotaExceeded() reads the same bytes separately to tell a busy service from one that
 * has no match.
 */
#include "cover/deezerprovider.h"

#include <QJsonArray>
#include <QJsonObject>

QString DeezerProvider::serviceName() {
    return QStringLiteral("Deezer");
}

QList<QPair<QUrl, CoverPace>> DeezerProvider::paces(const CoverTimings& timings) const {
    return {{QUrl(hosts.deezer), timings.deezer.value_or(pace)}};
}

QUrl DeezerProvider::searchUrl(const CoverHosts& hosts, const QString& artist,
                               const QString& album) {
    const auto phrase = [](QString value) {
        // value is a copy, so the replacement leaves the caller's text alone. The album 12" Mixes
        // goes out as "12  Mixes", with the inner quote now a blank.
        return QLatin1Char('"') + value.replace(QLatin1Char('"'), QLatin1Char(' ')) +
               QLatin1Char('"');
    };
    const QString query =
        QStringLiteral("artist:") + phrase(artist) + QStringLiteral(" album:") + phrase(album);
    return CoverServices::serviceUrl(hosts.deezer, QStringLiteral("/search/album"),
                                     "q=" + CoverServices::encoded(query));
}

QList<CoverServices::Candidate> DeezerProvider::candidates(const QByteArray& json) {
    QList<CoverServices::Candidate> found;
    const QJsonArray data = CoverServices::rootObject(json).value(QLatin1String("data")).toArray();
    for (const QJsonValue& value : data) {
        const QJsonObject album = value.toObject();
        CoverServices::Candidate candidate;
        candidate.album = album.value(QLatin1String("title")).toString();
        candidate.artist =
            album.value(QLatin1String("artist")).toObject().value(QLatin1String("name")).toString();
        candidate.picture =
            CoverServices::fetchableUrl(album.value(QLatin1String("cover_xl")).toString());
        if (candidate.picture.isEmpty())
            candidate.picture =
                CoverServices::fetchableUrl(album.value(QLatin1String("cover_big")).toString());
        // An album with neither cover is dropped here, so each candidate returned has a picture
        // address.
        if (!candidate.picture.isEmpty())
            found.append(candidate);
    }
    return found;
}

bool DeezerProvider::quotaExceeded(const QByteArray& json) {
    // Deezer answers its rate limit with status 200 and an error object of code 4.
    const QJsonValue error = CoverServices::rootObject(json).value(QLatin1String("error"));
    // An answer without an error object is not busy, and neither is one with another code, since
    // toInt() gives 0 for a code that is missing or not a number.
    return error.isObject() && error.toObject().value(QLatin1String("code")).toInt() == 4;
}

QUrl DeezerProvider::searchAddress(const QString& artist, const QString& album) const {
    return searchUrl(hosts, artist, album);
}

QList<CoverServices::Candidate> DeezerProvider::offered(const QByteArray& json) const {
    // Deezer's largest is cover_xl (1000 px), taken for every size.
    return candidates(json);
}
