/*
 * Adapts each cover service to one set of calls, so that CoverFetcher can ask for a search
 * address, send it itself and hand the answer back to be read. Page services pair the address with
 * a reader of the returned page, while the JSON services share an interface reached through
 * forService(). Their candidates() turns an answer into picture addresses, each with an optional
 * fallback, fitted to the wanted size where the service offers a choice. Nothing here touches the
 * network or remembers an earlier call, so the same provider objects serve every album.
 */
#include "cover/coverproviders.h"

#include <QRegularExpression>

using namespace CoverPages;

// The album goes before the artist, and an empty part is skipped so that no stray blank is left:
// "Red Sky" and "Band" give "Red Sky Band", "Red Sky" alone stays as it is, and two empty parts
// give an empty string.
QString CoverAlbum::searchText() const {
    QStringList parts;
    for (const QString& part : {album, artist}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// --- the page services -------------------------------------------------------------------------

QString StorePageProvider::searchUrl(const CoverHosts& hosts, const CoverAlbum& album) {
    // Cleaning comes first because a raw "&" would end the query value early: "Salt & Light" goes
    // in as "Salt+Light".
    return CoverPages::searchUrl(StoreSearch, hosts, cleanSearchText(album.searchText()));
}

QList<QString> StorePageProvider::productPages(const CoverHosts& hosts, const QString& page) {
    return searchCandidates(StoreSearch, hosts, page);
}

QString StorePageProvider::pictureUrl(const CoverHosts& hosts, const QString& page) {
    // An empty result means no picture was matched; the fetcher then gives the album up as not
    // found.
    return productPictureUrl(hosts, page);
}

QString ImageSearchProvider::searchUrl(const CoverHosts& hosts, const CoverAlbum& album) {
    return CoverPages::searchUrl(ImageSearch, hosts, cleanSearchText(album.searchText()));
}

QList<QString> ImageSearchProvider::pictureUrls(const CoverHosts& hosts, const QString& page) {
    // These are addresses of pictures, not of pages, so the fetcher downloads them without a
    // product page between.
    return searchCandidates(ImageSearch, hosts, page);
}

// --- the JSON services -------------------------------------------------------------------------

bool JsonCoverProvider::busyAnswer(const QByteArray&) const {
    return false;
}

// Null also tells the caller that the number belongs to no JSON service: startJob() then takes the
// page route. The objects are static, so the pointer that sendJson() captures for a later answer
// stays valid.
const JsonCoverProvider* JsonCoverProvider::forService(int service) {
    static const MusicBrainzProvider musicBrainz;
    static const ITunesProvider iTunes;
    static const DeezerProvider deezer;
    switch (service) {
    case CoverServices::MusicBrainz:
        return &musicBrainz;
    case CoverServices::ITunes:
        return &iTunes;
    case CoverServices::Deezer:
        return &deezer;
    default:
        return nullptr;
    }
}

QUrl MusicBrainzProvider::searchUrl(const CoverServices::Hosts& hosts, const QString& artist,
                                    const QString& album) const {
    return CoverServices::musicBrainzSearch(hosts, artist, album);
}

QString MusicBrainzProvider::frontName(CoverSize size) {
    switch (size) {
    case CoverSize::Large:
        return QStringLiteral("front-1200");
    case CoverSize::Largest:
        return QStringLiteral("front");
    case CoverSize::Standard:
        break;
    }
    // Standard shares this return with any value outside the enum.
    return QStringLiteral("front-500");
}

QList<CoverServices::Candidate> MusicBrainzProvider::candidates(const CoverServices::Hosts& hosts,
                                                                const QByteArray& json,
                                                                CoverSize size) const {
    QList<CoverServices::Candidate> found = CoverServices::musicBrainzCandidates(hosts, json);
    if (size == CoverSize::Standard)
        return found;
    // The archive makes its 500 and 1200 thumbnails of every picture larger than they are; a
    // smaller original is answered as it is.
    const QString front = frontName(size);
    const auto resized = [&front](const QUrl& url) {
        // An empty fallback stays empty, since jsonAnswered() takes that to mean there is no
        // second address to try after a 404.
        if (url.isEmpty())
            return url;
        QUrl sized = url;
        QString path = sized.path();
        // Anchored to the end, so only the last path element changes: for Large, "/front-500"
        // becomes "/front-1200". A path ending otherwise is kept.
        path.replace(QRegularExpression(QStringLiteral("/front-500$")), QLatin1Char('/') + front);
        sized.setPath(path);
        return sized;
    };
    // Both addresses are resized, so the fallback is asked for at the wanted size too.
    for (CoverServices::Candidate& candidate : found) {
        candidate.picture = resized(candidate.picture);
        candidate.fallback = resized(candidate.fallback);
    }
    return found;
}

QUrl ITunesProvider::searchUrl(const CoverServices::Hosts& hosts, const QString& artist,
                               const QString& album) const {
    return CoverServices::iTunesSearch(hosts, artist, album);
}

QString ITunesProvider::sizedArtwork(const QString& artwork, CoverSize size) {
    int side = 600;
    if (size == CoverSize::Large)
        side = 1200;
    else if (size == CoverSize::Largest)
        side = 3000;
    // Only the size is swapped and the extension is carried over by the third group: for Large,
    // "/100x100bb.jpg" becomes "/1200x1200bb.jpg". Artwork that does not end this way is returned
    // unchanged.
    static const QRegularExpression sized(QStringLiteral("/(\\d+)x(\\d+)bb(\\.\\w+)$"));
    QString result = artwork;
    const QRegularExpressionMatch m = sized.match(result);
    if (m.hasMatch())
        result.replace(m.capturedStart(), m.capturedLength(),
                       QStringLiteral("/%1x%1bb").arg(side) + m.captured(3));
    return result;
}

QList<CoverServices::Candidate> ITunesProvider::candidates(const CoverServices::Hosts&,
                                                           const QByteArray& json,
                                                           CoverSize size) const {
    QList<CoverServices::Candidate> found = CoverServices::iTunesCandidates(json);
    if (size == CoverSize::Standard)
        return found;
    for (CoverServices::Candidate& candidate : found) {
        // The 600 pixel picture stays the fallback for an album whose larger one is missing.
        candidate.fallback = candidate.picture;
        // Must follow the line above, which keeps the address overwritten here.
        candidate.picture = QUrl(sizedArtwork(candidate.picture.toString(), size));
    }
    return found;
}

QUrl DeezerProvider::searchUrl(const CoverServices::Hosts& hosts, const QString& artist,
                               const QString& album) const {
    return CoverServices::deezerSearch(hosts, artist, album);
}

QList<CoverServices::Candidate>
DeezerProvider::candidates(const CoverServices::Hosts&, const QByteArray& json, CoverSize) const {
    // Deezer's largest is cover_xl (1000 px), taken for every size.
    return CoverServices::deezerCandidates(json);
}

// The quota notice is read from the body, so sendJson() installs this check for searches only, not
// for picture downloads.
bool DeezerProvider::busyAnswer(const QByteArray& json) const {
    return CoverServices::deezerQuotaExceeded(json);
}
