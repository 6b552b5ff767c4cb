/*
 * Prepares search text and reads the pages and pictures that come back, as functions that keep no
 * state between calls. A page body goes through pageText() and then candidates(), whose strings
 * become URLs in PageCoverProvider::searched(): the first through urlFromText(), the others
 * through urlFromEncoded().
 */
#include "cover/coverpages.h"

#include <QRegularExpression>

namespace CoverPages {

QString cleanSearchText(const QString& searchText) {
    // The "+" after the class makes a whole run one match, so AC/DC & "Live" becomes AC/DC+Live+,
    // with the closing quote leaving a "+" at the end.
    static const QRegularExpression unwanted(QStringLiteral("[\\s&$\"'?!]+"));
    QString cleaned = searchText;
    return cleaned.replace(unwanted, QStringLiteral("+"));
}

QString pageText(const QByteArray& body) {
    const qsizetype nul = body.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? body : body.left(nul));
}

QList<QString> candidates(const QRegularExpression& pattern, const QString& page) {
    QList<QString> found;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(page);
    while (matches.hasNext() && found.size() < maxCandidates) {
        const QString url = matches.next().captured(1);
        // The list is empty only at the first match, so position 0 alone is decoded; searched()
        // relies on that position when it picks the URL conversion.
        found.append(found.isEmpty() ? percentDecoded(url) : url);
    }
    return found;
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
        // Where char is signed, 0xE9 would be negative and the shift below would give a negative
        // index into hex; as unsigned it is 233 and becomes %E9.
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
