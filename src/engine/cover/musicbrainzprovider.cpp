/*
 * Searches MusicBrainz for releases and builds their picture addresses at the Cover Art Archive
 * from the ids in the answer. The two hosts are paced separately, because the search goes to one
 * and the pictures come from the other. offered() takes the candidates with their 500 pixel
 * addresses and, for a larger size, changes the last part of each path. Whether the archive really
 * has a picture is not known at this point, hence the release group's picture as a fallback.
 */
#include "cover/musicbrainzprovider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

namespace {

const int searchLimit = 10;

// fromString() gives the null id for text it cannot read, so isNull() rejects both that and an id
// of all zeros. The length check is needed because fromString() also accepts the 38 character form
// in braces.
bool isMusicBrainzId(const QString& id) {
    // Only the plain 36 character form: braces or other text must not reach the URL path.
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

} // namespace

QString MusicBrainzProvider::serviceName() {
    return QStringLiteral("MusicBrainz / Cover Art Archive");
}

QList<QPair<QUrl, CoverPace>> MusicBrainzProvider::paces(const CoverTimings& timings) const {
    return {{QUrl(hosts.musicBrainz), timings.musicBrainz.value_or(pace)},
            {QUrl(hosts.coverArtArchive), timings.coverArtArchive.value_or(archivePace)}};
}

QUrl MusicBrainzProvider::searchUrl(const CoverHosts& hosts, const QString& artist,
                                    const QString& album) {
    const auto phrase = [](QString value) {
        // Backslashes must be doubled first; the other way round, the backslash put before a quote
        // would itself be doubled and the quote would end the phrase early. The album 7" Mix
        // becomes "7\" Mix".
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + value + QLatin1Char('"');
    };
    const QString query = QStringLiteral("release:") + phrase(album) +
                          QStringLiteral(" AND artist:") + phrase(artist);
    return CoverServices::serviceUrl(hosts.musicBrainz, QStringLiteral("/ws/2/release/"),
                                     "query=" + CoverServices::encoded(query) +
                                         "&fmt=json&limit=" + QByteArray::number(searchLimit));
}

QList<CoverServices::Candidate> MusicBrainzProvider::candidates(const CoverHosts& hosts,
                                                                const QByteArray& json) {
    QString archive = hosts.coverArtArchive;
    // The paths added below begin with a slash, so a base ending in one or more would give a
    // doubled slash.
    while (archive.endsWith(QLatin1Char('/')))
        archive.chop(1);

    QList<CoverServices::Candidate> found;
    const QJsonArray releases =
        CoverServices::rootObject(json).value(QLatin1String("releases")).toArray();
    for (const QJsonValue& value : releases) {
        const QJsonObject release = value.toObject();
        const QString id = release.value(QLatin1String("id")).toString();
        if (!isMusicBrainzId(id))
            continue;
        CoverServices::Candidate candidate;
        candidate.album = release.value(QLatin1String("title")).toString();
        // The credit is written as the release shows it: each name followed by its join phrase
        // (" & ", " feat. ", ...).
        const QJsonArray credits = release.value(QLatin1String("artist-credit")).toArray();
        // Queen with the join phrase " & " followed by David Bowie gives "Queen & David Bowie". A
        // missing join phrase adds nothing.
        for (const QJsonValue& credit : credits) {
            const QJsonObject part = credit.toObject();
            candidate.artist += part.value(QLatin1String("name")).toString() +
                                part.value(QLatin1String("joinphrase")).toString();
        }
        // Older answers give the score as a string.
        candidate.score = release.value(QLatin1String("score")).toVariant().toInt();
        candidate.picture = CoverServices::fetchableUrl(archive + QStringLiteral("/release/") + id +
                                                        QStringLiteral("/front-500"));
        if (candidate.picture.isEmpty())
            continue;
        const QString groupId = release.value(QLatin1String("release-group"))
                                    .toObject()
                                    .value(QLatin1String("id"))
                                    .toString();
        // A release without a usable group id is still offered, just with an empty fallback.
        if (isMusicBrainzId(groupId))
            candidate.fallback =
                CoverServices::fetchableUrl(archive + QStringLiteral("/release-group/") + groupId +
                                            QStringLiteral("/front-500"));
        found.append(candidate);
    }
    return found;
}

// Standard leaves the switch and shares the final return, which also covers a value outside the
// enum.
QString MusicBrainzProvider::frontName(CoverSize size) {
    switch (size) {
    case CoverSize::Large:
        return QStringLiteral("front-1200");
    case CoverSize::Largest:
        return QStringLiteral("front");
    case CoverSize::Standard:
        break;
    }
    return QStringLiteral("front-500");
}

QList<CoverServices::Candidate>
MusicBrainzProvider::candidates(const CoverHosts& hosts, const QByteArray& json, CoverSize size) {
    QList<CoverServices::Candidate> found = candidates(hosts, json);
    if (size == CoverSize::Standard)
        return found;
    // The archive makes its 500 and 1200 thumbnails of every picture larger than they are; a
    // smaller original is answered as it is.
    const QString front = frontName(size);
    // Works on a copy of the address and changes only the end of its path: for Large,
    // /release/ID/front-500 becomes /release/ID/front-1200. The pattern is anchored so that the
    // same text earlier in the path is left alone.
    const auto resized = [&front](const QUrl& url) {
        if (url.isEmpty())
            return url;
        QUrl sized = url;
        QString path = sized.path();
        path.replace(QRegularExpression(QStringLiteral("/front-500$")), QLatin1Char('/') + front);
        sized.setPath(path);
        return sized;
    };
    // Both addresses move to the larger size, so the fallback is still the release group's picture
    // and not a smaller one of the release.
    for (CoverServices::Candidate& candidate : found) {
        candidate.picture = resized(candidate.picture);
        candidate.fallback = resized(candidate.fallback);
    }
    return found;
}

QUrl MusicBrainzProvider::searchAddress(const QString& artist, const QString& album) const {
    return searchUrl(hosts, artist, album);
}

QList<CoverServices::Candidate> MusicBrainzProvider::offered(const QByteArray& json) const {
    return candidates(hosts, json, size);
}
