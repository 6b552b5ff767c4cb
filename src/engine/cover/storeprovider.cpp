#include "cover/storeprovider.h"

#include "cover/coverpages.h"

#include <QRegularExpression>

namespace {

// Patterns below are written as the pages spell them; a host goes in as it stands, so its
// dots match any character.
QRegularExpression searchPattern(const CoverHosts& hosts) {
    return QRegularExpression(QStringLiteral("<a href=\"(http://") + hosts.store +
                                  QStringLiteral("/[^\"]+)[^<]+<img src=\"http://") +
                                  hosts.storeImages + QStringLiteral("/images/"),
                              QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression picturePattern(const CoverHosts& hosts) {
    // The last element is a character class (one character that is none of these), not a
    // test of the id attribute: it only keeps the match from ending inside the tag's name.
    return QRegularExpression(QStringLiteral("<img [^>]+src=\"(http://") + hosts.storeImages +
                                  QStringLiteral("/images[^\"]+)\"[^>id=\"prodImage\"]"),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

QString StoreProvider::serviceName() {
    return QStringLiteral("Amazon.com");
}

QString StoreProvider::searchUrl(const CoverHosts& hosts, const QString& cleanedText) {
    return QStringLiteral("http://") + hosts.store +
           QStringLiteral("/s?search-alias=aps&field-keywords=%1").arg(cleanedText);
}

QList<QString> StoreProvider::productPages(const CoverHosts& hosts, const QString& page) {
    return CoverPages::candidates(searchPattern(hosts), page);
}

QString StoreProvider::pictureUrl(const CoverHosts& hosts, const QString& page) {
    const QRegularExpressionMatch match = picturePattern(hosts).match(page);
    return match.hasMatch() ? CoverPages::percentDecoded(match.captured(1)) : QString();
}

void StoreProvider::search(quint64 key, const CoverAlbum& album, Report report) {
    const QString url = searchUrl(hosts, CoverPages::cleanSearchText(album.searchText()));
    sendPage(key, CoverPages::urlFromText(url), [this, album, report](const CoverAnswer& answer) {
        report(
            searched(album, answer, productPages(hosts, CoverPages::pageText(answer.body)), false));
    });
}

void StoreProvider::fetch(quint64 key, const CoverAlbum& album,
                          const CoverServices::Candidate& candidate, Report report) {
    if (!candidate.picture.isEmpty()) {
        sendPage(key, candidate.picture,
                 [report](const CoverAnswer& answer) { report(pictureStep(answer, false)); });
        return;
    }
    sendPage(key, candidate.page, [this, key, album, report](const CoverAnswer& answer) {
        if (answer.timedOut) {
            report(timedOut());
            return;
        }
        const QString picture = pictureUrl(hosts, CoverPages::pageText(answer.body));
        if (!picture.isEmpty() && !answer.refused) {
            CoverServices::Candidate found;
            found.picture = CoverPages::urlFromText(picture);
            fetch(key, album, found, report);
            return;
        }
        // The album is given up after its first product page that shows no picture; the other
        // product pages are left for a time-out and for "Load another Cover".
        CoverStep step;
        step.kind = CoverStep::Kind::Ended;
        step.entry = LogEntry(LogEntry::CoverNotFound, QString(), QString(), album.displayName);
        step.notFound = true;
        report(step);
    });
}
