#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

/// What the cover downloader knows about the two services' requests and pages, kept free of
/// the network so that it can be fed canned text.
namespace CoverPages {

/// Index of the cover service in the settings.
enum SearchEngine { StoreSearch = 0, ImageSearch = 1 };

/// The three endpoints: "host" or "host:port", put into URLs and page patterns as they stand.
struct CoverHosts {
    QString store = QStringLiteral("www.amazon.com");
    QString storeImages = QStringLiteral("ecx.images-amazon.com");
    QString imageSearch = QStringLiteral("images.google.com");

    /// Reads "CoverHosts/store", "CoverHosts/storeImages" and "CoverHosts/imageSearch" of the
    /// program's settings store; a key that is missing keeps the service's own host.
    static CoverHosts fromSettings();
};

/// Turns every run of blanks, "&", "$", quotes, "?" and "!" into one "+".
QString cleanSearchText(const QString& searchText);

/// The search request for an album, "%1" being the cleaned search text; empty for an
/// unknown service.
QString searchUrl(int searchEngine, const CoverHosts& hosts, const QString& cleanedText);

/// A page body as text: one byte per character, up to the first NUL byte.
QString pageText(const QByteArray& body);

/// Candidate URLs of a search page in page order, at most 11: for the image search picture
/// URLs, otherwise store product pages. The first one is percent-decoded, the others stay as
/// they stand on the page.
QList<QString> searchCandidates(int searchEngine, const CoverHosts& hosts, const QString& page);

/// The percent-decoded URL of the product picture on a store product page, or an empty string.
QString productPictureUrl(const CoverHosts& hosts, const QString& page);

/// Whether a downloaded picture is big enough to keep: the request succeeded and the
/// Content-Length header (a missing one counting as 0) is above 4999.
bool pictureAccepted(bool succeeded, const QVariant& contentLength);

/// URL text as typed: what a URL cannot hold (blanks, non-ASCII letters) is percent-encoded,
/// non-ASCII letters as UTF-8.
QUrl urlFromText(const QString& text);

/// The string's Latin-1 bytes taken as an already percent-encoded URL: escapes stay as they
/// are, bytes a URL cannot hold are escaped as they stand.
QUrl urlFromEncoded(const QString& text);

/// Escapes (%XX) turned into bytes, read as UTF-8.
QString percentDecoded(const QString& text);

} // namespace CoverPages
