/*
 * Builds an iTunes album search and reads names and artwork addresses from the answer. offered()
 * uses the candidates() that takes a size; it first runs the plain one, which asks for 600 pixels,
 * and then rewrites those addresses for a larger size. An artwork address in an unexpected form
 * passes through both steps unchanged.
 */
#include "cover/itunesprovider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const int searchLimit = 10;

} // namespace

QString ITunesProvider::serviceName() {
    return QStringLiteral("iTunes");
}

QList<QPair<QUrl, CoverPace>> ITunesProvider::paces(const CoverTimings& timings) const {
    return {{QUrl(hosts.iTunes), timings.iTunes.value_or(pace)}};
}

QUrl ITunesProvider::searchUrl(const CoverHosts& hosts, const QString& artist,
                               const QString& album) {
    QList<QByteArray> words;
    // Splitting on runs of blanks keeps an empty artist or doubled spaces from leaving empty
    // terms. Daft Punk and Discovery become term=Daft+Punk+Discovery; the "+" is added after the
    // encoding so that it stays a separator.
    for (const QString& word :
         (artist + QLatin1Char(' ') + album)
             .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.append(CoverServices::encoded(word));
    return CoverServices::serviceUrl(hosts.iTunes, QStringLiteral("/search"),
                                     "term=" + words.join('+') +
                                         "&entity=album&limit=" + QByteArray::number(searchLimit));
}

QList<CoverServices::Candidate> ITunesProvider::candidates(const QByteArray& json) {
    QList<CoverServices::Candidate> found;
    const QJsonArray results =
        CoverServices::rootObject(json).value(QLatin1String("results")).toArray();
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        CoverServices::Candidate candidate;
        candidate.artist = result.value(QLatin1String("artistName")).toString();
        candidate.album = result.value(QLatin1String("collectionName")).toString();
        // The artwork server makes any size on request; the answer only names the 100 pixel one.
        QString artwork = result.value(QLatin1String("artworkUrl100")).toString();
        artwork.replace(QLatin1String("100x100bb"), QLatin1String("600x600bb"));
        candidate.picture = CoverServices::fetchableUrl(artwork);
        if (!candidate.picture.isEmpty())
            found.append(candidate);
    }
    return found;
}

QString ITunesProvider::sizedArtwork(const QString& artwork, CoverSize size) {
    int side = 600;
    if (size == CoverSize::Large)
        side = 1200;
    else if (size == CoverSize::Largest)
        side = 3000;
    // The match must reach the end of the address and takes in the slash and the extension, so
    // both are put back. For Largest, /600x600bb.jpg becomes /3000x3000bb.jpg; a tail such as
    // /600x600bb-85.jpg does not match and is kept.
    static const QRegularExpression sized(QStringLiteral("/(\\d+)x(\\d+)bb(\\.\\w+)$"));
    QString result = artwork;
    const QRegularExpressionMatch m = sized.match(result);
    if (m.hasMatch())
        result.replace(m.capturedStart(), m.capturedLength(),
                       QStringLiteral("/%1x%1bb").arg(side) + m.captured(3));
    return result;
}

QList<CoverServices::Candidate> ITunesProvider::candidates(const QByteArray& json, CoverSize size) {
    QList<CoverServices::Candidate> found = candidates(json);
    // At the standard size a fallback would only repeat the picture, so it stays empty.
    if (size == CoverSize::Standard)
        return found;
    // The fallback must be set before picture is overwritten, or the 600 pixel address would be
    // lost.
    for (CoverServices::Candidate& candidate : found) {
        // The 600 pixel picture stays the fallback for an album whose larger one is missing.
        candidate.fallback = candidate.picture;
        candidate.picture = QUrl(sizedArtwork(candidate.picture.toString(), size));
    }
    return found;
}

QUrl ITunesProvider::searchAddress(const QString& artist, const QString& album) const {
    return searchUrl(hosts, artist, album);
}

QList<CoverServices::Candidate> ITunesProvider::offered(const QByteArray& json) const {
    return candidates(json, size);
}
