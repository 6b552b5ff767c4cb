#include "cover/coverpages.h"

#include <QRegularExpression>
#include <QSettings>

namespace CoverPages {

namespace {

// Patterns below are written as the pages spell them; a host goes in as it stands, so its
// dots match any character.
QRegularExpression storeSearchPattern(const CoverHosts& hosts) {
    return QRegularExpression(QStringLiteral("<a href=\"(http://") + hosts.store +
                                  QStringLiteral("/[^\"]+)[^<]+<img src=\"http://") +
                                  hosts.storeImages + QStringLiteral("/images/"),
                              QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression imageSearchPattern() {
    // The image search escapes "=" and "&" inside its script as \x3d and \x26.
    return QRegularExpression(QStringLiteral(R"(imgurl\\x3d([^\\]+)\\x26)"),
                              QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression productPicturePattern(const CoverHosts& hosts) {
    // The last element is a character class (one character that is none of these), not a
    // test of the id attribute: it only keeps the match from ending inside the tag's name.
    return QRegularExpression(QStringLiteral("<img [^>]+src=\"(http://") + hosts.storeImages +
                                  QStringLiteral("/images[^\"]+)\"[^>id=\"prodImage\"]"),
                              QRegularExpression::CaseInsensitiveOption);
}

const int maxCandidates = 11;

} // namespace

CoverHosts CoverHosts::fromSettings() {
    CoverHosts hosts;
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    hosts.store = settings.value(QStringLiteral("CoverHosts/store"), hosts.store).toString();
    hosts.storeImages =
        settings.value(QStringLiteral("CoverHosts/storeImages"), hosts.storeImages).toString();
    hosts.imageSearch =
        settings.value(QStringLiteral("CoverHosts/imageSearch"), hosts.imageSearch).toString();
    return hosts;
}

QString cleanSearchText(const QString& searchText) {
    static const QRegularExpression unwanted(QStringLiteral("[\\s&$\"'?!]+"));
    QString cleaned = searchText;
    return cleaned.replace(unwanted, QStringLiteral("+"));
}

QString searchUrl(int searchEngine, const CoverHosts& hosts, const QString& cleanedText) {
    switch (searchEngine) {
    case StoreSearch:
        return QStringLiteral("http://") + hosts.store +
               QStringLiteral("/s?search-alias=aps&field-keywords=%1").arg(cleanedText);
    case ImageSearch:
        return QStringLiteral("http://") + hosts.imageSearch +
               QStringLiteral("/images?as_q=%1&safe=images&as_st=y&tbs=isch:1,isz:ex,iszw:300,"
                              "iszh:300,ift:jpg")
                   .arg(cleanedText);
    default:
        return QString();
    }
}

QString pageText(const QByteArray& body) {
    const qsizetype nul = body.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? body : body.left(nul));
}

QList<QString> searchCandidates(int searchEngine, const CoverHosts& hosts, const QString& page) {
    const QRegularExpression pattern =
        searchEngine == ImageSearch ? imageSearchPattern() : storeSearchPattern(hosts);
    QList<QString> candidates;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(page);
    while (matches.hasNext() && candidates.size() < maxCandidates) {
        const QString url = matches.next().captured(1);
        candidates.append(candidates.isEmpty() ? percentDecoded(url) : url);
    }
    return candidates;
}

QString productPictureUrl(const CoverHosts& hosts, const QString& page) {
    const QRegularExpressionMatch match = productPicturePattern(hosts).match(page);
    return match.hasMatch() ? percentDecoded(match.captured(1)) : QString();
}

bool pictureAccepted(bool succeeded, const QVariant& contentLength) {
    return succeeded && contentLength.toLongLong() > 4999;
}

QUrl urlFromText(const QString& text) {
    return QUrl(text, QUrl::TolerantMode);
}

QUrl urlFromEncoded(const QString& text) {
    // Everything a URL may hold stays, "%" included, so escapes on the page are kept; only
    // blanks, controls and bytes above 127 are escaped, byte by byte.
    static const QByteArray hex = "0123456789ABCDEF";
    QByteArray encoded;
    for (const char c : text.toLatin1()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' ||
            c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
            encoded += '%';
            encoded += hex.at(byte >> 4);
            encoded += hex.at(byte & 0xf);
        } else {
            encoded += c;
        }
    }
    return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

QString percentDecoded(const QString& text) {
    return QUrl::fromPercentEncoding(text.toLatin1());
}

} // namespace CoverPages
