/*
 * Finds covers by reading a search result page as text. search() puts the album's cleaned search
 * text into the address and reports the pictures named by the page that comes back; fetch()
 * requests one candidate's picture and reports the outcome. Both callbacks capture what they need
 * by value, so it stays valid however late the answer comes.
 */
#include "cover/imagesearchprovider.h"

#include "cover/coverpages.h"

#include <QRegularExpression>

QString ImageSearchProvider::serviceName() {
    return QStringLiteral("Google Images Search");
}

// cleanedText goes in as it stands, so the caller must have cleaned it.
QString ImageSearchProvider::searchUrl(const CoverHosts& hosts, const QString& cleanedText) {
    return QStringLiteral("http://") + hosts.imageSearch +
           QStringLiteral("/images?as_q=%1&safe=images&as_st=y&tbs=isch:1,isz:ex,iszw:300,"
                          "iszh:300,ift:jpg")
               .arg(cleanedText);
}

QList<QString> ImageSearchProvider::pictureUrls(const QString& page) {
    // The image search escapes "=" and "&" inside its script as \x3d and \x26.
    static const QRegularExpression pattern(QStringLiteral(R"(imgurl\\x3d([^\\]+)\\x26)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return CoverPages::candidates(pattern, page);
}

void ImageSearchProvider::search(quint64 key, const CoverAlbum& album, Report report) {
    const QString url = searchUrl(hosts, CoverPages::cleanSearchText(album.searchText()));
    sendPage(key, CoverPages::urlFromText(url), [album, report](const CoverAnswer& answer) {
        report(searched(album, answer, pictureUrls(CoverPages::pageText(answer.body)), true));
    });
}

void ImageSearchProvider::fetch(quint64 key, const CoverAlbum&,
                                const CoverServices::Candidate& candidate, Report report) {
    // A picture refused, or too small by its Content-Length, gives way to the next one.
    sendPage(key, candidate.picture,
             [report](const CoverAnswer& answer) { report(pictureStep(answer, true)); });
}
