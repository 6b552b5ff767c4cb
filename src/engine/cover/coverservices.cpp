/*
 * Builds the search addresses of the JSON cover services, turns their answers into candidates,
 * orders these by how well they fit the tagged names, and checks a downloaded picture before it is
 * saved. Nothing is sent from here: the address comes from searchUrl(), the answer's body goes to
 * candidates(), that list to ranked(), and a picture's bytes to pictureToSave(). Addresses made
 * from settings or read from answers have to pass fetchable(). Answers that cannot be read give
 * empty lists, not errors.
 */
#include "cover/coverservices.h"

#include "base/appinfo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

namespace CoverServices {

namespace {

// Sent to MusicBrainz and iTunes; the Deezer search names no limit.
const int searchLimit = 10;

/// base + path, base taken with or without a trailing slash; the result is parsed strictly so
/// that an escape already in encodedQuery stays as it is.
QUrl serviceUrl(const QString& base, const QString& path, const QByteArray& encodedQuery) {
    QString text = base;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    QUrl url(text + path, QUrl::StrictMode);
    // An empty base leaves only the path, which has neither scheme nor host. The empty QUrl
    // returned then is refused by CoverRequests::send() without a log entry.
    if (!fetchable(url))
        return QUrl();
    url.setQuery(QString::fromLatin1(encodedQuery), QUrl::StrictMode);
    return url;
}

QByteArray encoded(const QString& text) {
    // QUrl::toPercentEncoding encodes the UTF-8 bytes: "Ä" goes out as %C3%84.
    return QUrl::toPercentEncoding(text);
}

QJsonObject rootObject(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // A parse error or a top-level array becomes an empty object, so the lookups that follow find
    // empty arrays and the callers' loops do not run.
    return document.isObject() ? document.object() : QJsonObject();
}

// Text that QUuid cannot parse comes back as the null id, so the one isNull() test turns away both
// malformed text and the all-zero id.
bool isMusicBrainzId(const QString& id) {
    // Only the plain 36 character form: braces or other text must not reach the URL path.
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

/// A fetchable URL from a JSON string, or an empty one.
QUrl pictureUrl(const QString& text) {
    const QUrl url(text);
    return fetchable(url) ? url : QUrl();
}

QStringList wordsOf(const QString& comparable) {
    return comparable.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// ranked() adds these numbers and sorts the highest first, so a closer kind of match must keep the
// larger value in Match.
int matchWeight(Match m) {
    return static_cast<int>(m);
}

} // namespace

QString serviceName(int service) {
    switch (service) {
    case MusicBrainz:
        return QStringLiteral("MusicBrainz / Cover Art Archive");
    case ITunes:
        return QStringLiteral("iTunes");
    case Deezer:
        return QStringLiteral("Deezer");
    default:
        return QString();
    }
}

Hosts Hosts::fromSettings() {
    Hosts hosts;
    const QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    // The value Hosts starts with is the default, so a missing key changes nothing. A key stored
    // with an empty text does replace it, and that service then gets no search address.
    hosts.musicBrainz =
        settings.value(QStringLiteral("CoverHosts/musicbrainz"), hosts.musicBrainz).toString();
    hosts.coverArtArchive =
        settings.value(QStringLiteral("CoverHosts/coverartarchive"), hosts.coverArtArchive)
            .toString();
    hosts.iTunes = settings.value(QStringLiteral("CoverHosts/itunes"), hosts.iTunes).toString();
    hosts.deezer = settings.value(QStringLiteral("CoverHosts/deezer"), hosts.deezer).toString();
    return hosts;
}

// --- MusicBrainz and the Cover Art Archive ---------------------------------------------------

QUrl musicBrainzSearch(const Hosts& hosts, const QString& artist, const QString& album) {
    const auto phrase = [](QString value) {
        // Backslashes are doubled before quotes are escaped. The other way round, the backslash
        // added for a quote would be doubled too, and the quote would end the phrase early.
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        value.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + value + QLatin1Char('"');
    };
    const QString query = QStringLiteral("release:") + phrase(album) +
                          QStringLiteral(" AND artist:") + phrase(artist);
    return serviceUrl(hosts.musicBrainz, QStringLiteral("/ws/2/release/"),
                      "query=" + encoded(query) +
                          "&fmt=json&limit=" + QByteArray::number(searchLimit));
}

// The answer names no pictures, so their addresses are built from the release id, with the release
// group's as the fallback. Whether the archive has a picture there only shows when it is fetched.
QList<Candidate> musicBrainzCandidates(const Hosts& hosts, const QByteArray& json) {
    QString archive = hosts.coverArtArchive;
    while (archive.endsWith(QLatin1Char('/')))
        archive.chop(1);

    QList<Candidate> found;
    const QJsonArray releases = rootObject(json).value(QLatin1String("releases")).toArray();
    for (const QJsonValue& value : releases) {
        const QJsonObject release = value.toObject();
        const QString id = release.value(QLatin1String("id")).toString();
        if (!isMusicBrainzId(id))
            continue;
        Candidate candidate;
        candidate.album = release.value(QLatin1String("title")).toString();
        // The credit is written as the release shows it: each name followed by its join phrase
        // (" & ", " feat. ", ...).
        const QJsonArray credits = release.value(QLatin1String("artist-credit")).toArray();
        for (const QJsonValue& credit : credits) {
            const QJsonObject part = credit.toObject();
            candidate.artist += part.value(QLatin1String("name")).toString() +
                                part.value(QLatin1String("joinphrase")).toString();
        }
        // Older answers give the score as a string.
        candidate.score = release.value(QLatin1String("score")).toVariant().toInt();
        candidate.picture =
            pictureUrl(archive + QStringLiteral("/release/") + id + QStringLiteral("/front-500"));
        // The archive's base is the same for every release, so if it is not fetchable, each one is
        // skipped here and the list stays empty.
        if (candidate.picture.isEmpty())
            continue;
        const QString groupId = release.value(QLatin1String("release-group"))
                                    .toObject()
                                    .value(QLatin1String("id"))
                                    .toString();
        // A missing or malformed group id costs only the fallback; the release keeps its own
        // picture.
        if (isMusicBrainzId(groupId))
            candidate.fallback = pictureUrl(archive + QStringLiteral("/release-group/") + groupId +
                                            QStringLiteral("/front-500"));
        found.append(candidate);
    }
    return found;
}

// --- iTunes ----------------------------------------------------------------------------------

QUrl iTunesSearch(const Hosts& hosts, const QString& artist, const QString& album) {
    // Words are encoded one at a time and joined with a bare '+' afterwards, so a plus inside a
    // name stays apart from the separators: "A+B Live" goes out as "A%2BB+Live".
    QList<QByteArray> words;
    for (const QString& word :
         (artist + QLatin1Char(' ') + album)
             .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.append(encoded(word));
    return serviceUrl(hosts.iTunes, QStringLiteral("/search"),
                      "term=" + words.join('+') +
                          "&entity=album&limit=" + QByteArray::number(searchLimit));
}

QList<Candidate> iTunesCandidates(const QByteArray& json) {
    QList<Candidate> found;
    const QJsonArray results = rootObject(json).value(QLatin1String("results")).toArray();
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        Candidate candidate;
        candidate.artist = result.value(QLatin1String("artistName")).toString();
        candidate.album = result.value(QLatin1String("collectionName")).toString();
        // The artwork server makes any size on request; the answer only names the 100 pixel one.
        QString artwork = result.value(QLatin1String("artworkUrl100")).toString();
        // An address without this part is left unchanged, and the picture is then fetched in the
        // size the answer named.
        artwork.replace(QLatin1String("100x100bb"), QLatin1String("600x600bb"));
        candidate.picture = pictureUrl(artwork);
        if (!candidate.picture.isEmpty())
            found.append(candidate);
    }
    return found;
}

// --- Deezer ----------------------------------------------------------------------------------

QUrl deezerSearch(const Hosts& hosts, const QString& artist, const QString& album) {
    const auto phrase = [](QString value) {
        // A quote inside a name becomes a space, so it cannot close the phrase early. The lambda
        // takes its text by value, so the caller's string is not touched.
        return QLatin1Char('"') + value.replace(QLatin1Char('"'), QLatin1Char(' ')) +
               QLatin1Char('"');
    };
    const QString query =
        QStringLiteral("artist:") + phrase(artist) + QStringLiteral(" album:") + phrase(album);
    return serviceUrl(hosts.deezer, QStringLiteral("/search/album"), "q=" + encoded(query));
}

QList<Candidate> deezerCandidates(const QByteArray& json) {
    QList<Candidate> found;
    const QJsonArray data = rootObject(json).value(QLatin1String("data")).toArray();
    for (const QJsonValue& value : data) {
        const QJsonObject album = value.toObject();
        Candidate candidate;
        candidate.album = album.value(QLatin1String("title")).toString();
        candidate.artist =
            album.value(QLatin1String("artist")).toObject().value(QLatin1String("name")).toString();
        // The larger picture is preferred; cover_big is read only when cover_xl is missing or not
        // fetchable, and an album with neither is dropped.
        candidate.picture = pictureUrl(album.value(QLatin1String("cover_xl")).toString());
        if (candidate.picture.isEmpty())
            candidate.picture = pictureUrl(album.value(QLatin1String("cover_big")).toString());
        if (!candidate.picture.isEmpty())
            found.append(candidate);
    }
    return found;
}

bool deezerQuotaExceeded(const QByteArray& json) {
    // Deezer answers its rate limit with status 200 and an error object of code 4.
    const QJsonValue error = rootObject(json).value(QLatin1String("error"));
    // An ordinary answer has no "error" key, so isObject() is false and it counts as not busy. A
    // code sent as a string reads as 0 and does not count either.
    return error.isObject() && error.toObject().value(QLatin1String("code")).toInt() == 4;
}

// --- Every service ---------------------------------------------------------------------------

QUrl searchUrl(int service, const Hosts& hosts, const QString& artist, const QString& album) {
    switch (service) {
    case MusicBrainz:
        return musicBrainzSearch(hosts, artist, album);
    case ITunes:
        return iTunesSearch(hosts, artist, album);
    case Deezer:
        return deezerSearch(hosts, artist, album);
    default:
        // An index without a JSON service gives an empty address, which CoverRequests::send()
        // refuses quietly.
        return QUrl();
    }
}

// Only MusicBrainz needs hosts here, because its picture addresses are built; the other two
// answers carry complete addresses.
QList<Candidate> candidates(int service, const Hosts& hosts, const QByteArray& json) {
    switch (service) {
    case MusicBrainz:
        return musicBrainzCandidates(hosts, json);
    case ITunes:
        return iTunesCandidates(json);
    case Deezer:
        return deezerCandidates(json);
    default:
        return {};
    }
}

bool fetchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Staying on a scheme or moving from http to https is allowed; from https to http is not, so a
// request begun encrypted never goes on in plain text. The target must be absolute: CoverRequests
// resolves it against the current address first.
bool redirectFollowable(const QUrl& from, const QUrl& to) {
    return fetchable(to) && !(from.scheme().toLower() == QLatin1String("https") &&
                              to.scheme().toLower() != QLatin1String("https"));
}

// Reduces a name to what is compared: "The Beatles" and "beatles" both give "beatles", and "Björk"
// gives "bjork".
QString comparableName(const QString& name) {
    QString plain;
    // Form KD splits an accented letter into its base letter and a mark, so the loop can drop the
    // mark and keep the letter.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            break;
        default:
            // Signs vanish without leaving a space, so "AC/DC" becomes "acdc", just like "ACDC".
            if (c.isSpace())
                plain += QLatin1Char(' ');
            else if (!c.isPunct() && !c.isSymbol())
                plain += c;
        }
    }
    plain = plain.toCaseFolded().simplified();
    // This test needs the folded and trimmed text, as it looks for a lower-case article at the
    // very start. "The The" becomes "the", while a name that is just "The" has no space after it
    // and stays whole.
    if (plain.startsWith(QLatin1String("the ")))
        plain.remove(0, 4);
    // A name of signs alone ("!!!", "÷") is compared as it is written.
    if (plain.isEmpty())
        return name.normalized(QString::NormalizationForm_KC).toCaseFolded().simplified();
    return plain;
}

// Tries the tests from the strictest to the loosest and returns the first that holds. Swapping the
// two names gives the same result.
Match match(const QString& tagged, const QString& offered) {
    const QString a = comparableName(tagged);
    const QString b = comparableName(offered);
    if (a.isEmpty() || b.isEmpty())
        return Match::None;
    // The second comparison ignores spaces, so "AC DC" ("ac dc") still equals "AC/DC" ("acdc").
    if (a == b || QString(a).remove(QLatin1Char(' ')) == QString(b).remove(QLatin1Char(' ')))
        return Match::Exact;
    // The padding makes contains() find whole words only: "art" is in "art of noise" but not in
    // "heart".
    const QString paddedA = QLatin1Char(' ') + a + QLatin1Char(' ');
    const QString paddedB = QLatin1Char(' ') + b + QLatin1Char(' ');
    if (paddedA.contains(paddedB) || paddedB.contains(paddedA))
        return Match::Contains;
    const QStringList wordsA = wordsOf(a);
    const QStringList wordsB = wordsOf(b);
    const QSet<QString> setB(wordsB.begin(), wordsB.end());
    QSet<QString> shared(wordsA.begin(), wordsA.end());
    shared.intersect(setB);
    // At least half the words of the longer name must be shared. "Dark Side of the Moon" and "Dark
    // Side Moon Live" share 3 words and the longer has 5, so 6 >= 5 holds; 1 shared of 3 gives 2
    // >= 3 and fails. A repeated word counts once as shared but each time in the length.
    const qsizetype longer = std::max(wordsA.size(), wordsB.size());
    return 2 * shared.size() >= longer ? Match::SharedWords : Match::None;
}

QList<Candidate> ranked(const QList<Candidate>& offered, const QString& artist,
                        const QString& album) {
    QList<QPair<int, Candidate>> kept;
    for (const Candidate& candidate : offered) {
        const Match artistMatch = match(artist, candidate.artist);
        const Match albumMatch = match(album, candidate.album);
        // Both names must match at least loosely; a perfect album title does not make up for a
        // different artist.
        if (artistMatch == Match::None || albumMatch == Match::None)
            continue;
        kept.append({matchWeight(artistMatch) + matchWeight(albumMatch), candidate});
    }
    // The sort must be stable: candidates of equal weight keep the order of the service's answer.
    // The score field plays no part here.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    QList<Candidate> result;
    for (const auto& entry : kept)
        result.append(entry.second);
    return result;
}

QByteArray userAgent() {
    // SONVEL_VERSION_TEXT must be a string literal, because it is joined to its neighbours at
    // compile time. MusicBrainz asks clients to identify themselves with a contact, which the web
    // page provides.
    return QByteArray("Sonvel/" SONVEL_VERSION_TEXT " ( ") + AppInfo::webPage().toUtf8() + " )";
}

// 503 is Service Unavailable and 429 is Too Many Requests: both tell a client to come back later,
// while repeating the request after, say, a 404 would bring the same answer.
bool retryable(int status) {
    return status == 503 || status == 429;
}

// Retry-After holds either a number of seconds or a date. A value that is missing or cannot be
// read as either gives defaultRetryMs.
int retryDelayMs(const QByteArray& retryAfter, const QDateTime& now) {
    const QString text = QString::fromLatin1(retryAfter).simplified();
    if (text.isEmpty())
        return defaultRetryMs;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        // Digits too many for a number still ask for a long wait.
        bool ok = false;
        const qlonglong seconds = text.toLongLong(&ok);
        // The limit is compared in seconds, before the multiplication, so a huge number cannot
        // overflow the int returned. Below the limit, "7" gives 7000.
        if (!ok || seconds >= maxRetryMs / 1000)
            return maxRetryMs;
        return int(seconds * 1000);
    }
    // The preferred form, then the two obsolete ones a server may still send; always GMT.
    const QLocale c = QLocale::c();
    QDateTime when = c.toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!when.isValid()) {
        // The weekday goes: with the year read in the wrong century it would not fit the date.
        const QString dayless = text.mid(text.indexOf(QLatin1String(", ")) + 2);
        when = c.toDateTime(dayless, QStringLiteral("dd-MMM-yy HH:mm:ss 'GMT'"));
    }
    // This form pads a one-digit day with a second space; simplified() has already reduced it to
    // one, so the single space in the pattern fits.
    if (!when.isValid())
        when = c.toDateTime(text, QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    if (!when.isValid() || !now.isValid())
        return defaultRetryMs;
    // The parsed time has no zone of its own and would count as local time; this sets UTC without
    // moving the clock reading. As for the century below: with now in 2025, a year read as 1925
    // lies before 1975 and becomes 2025, while 1994 stays.
    when.setTimeZone(QTimeZone::utc());
    // A two-digit year is in the century that puts it closest to now.
    while (when.date().year() < now.date().year() - 50)
        when = when.addYears(100);
    const qint64 wait = now.msecsTo(when);
    // A date already past gives a negative wait, which becomes 0. Clamping happens in 64 bits, so
    // a date far ahead is cut to maxRetryMs before the cast to int.
    return int(std::clamp<qint64>(wait, 0, maxRetryMs));
}

// Walks the file's markers without decoding, because a decoder may fill in the missing end of a
// cut-off JPEG and still return an image. Bytes after the end marker are not looked at.
bool jpegWhole(const QByteArray& bytes) {
    // Where char is signed, a byte 0xFF reads as -1 and would never equal 0xFF; hence the cast.
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const qsizetype size = bytes.size();
    if (size < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype pos = 2;
    bool scanned = false;
    while (pos < size) {
        if (at(pos) != 0xFF)
            return false;
        // Any number of 0xFF fill bytes may stand before a marker; the first other byte is its
        // code.
        while (pos < size && at(pos) == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const unsigned char marker = at(pos++);
        // An end marker before any scan means a file without picture data, so this is not simply
        // true.
        if (marker == 0xD9)
            return scanned;
        // Restart markers stand alone, with no length after them, so the length code below must
        // not see them.
        if (marker >= 0xD0 && marker <= 0xD7)
            continue;
        // The segments a JPEG may hold between its start and its end; anything else is a
        // broken file.
        const bool known = (marker >= 0xC0 && marker <= 0xCF) || marker == 0xDA || marker == 0xDB ||
                           marker == 0xDC || marker == 0xDD || marker == 0xDE || marker == 0xDF ||
                           (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!known || pos + 2 > size)
            return false;
        // The length is big-endian and includes its own two bytes: 00 10 is 16, that is 2 bytes of
        // length and 14 of content. As pos is on the first length byte, adding the length lands on
        // the next marker.
        const int length = (at(pos) << 8) | at(pos + 1);
        if (length < 2 || pos + length > size)
            return false;
        pos += length;
        // Only a start of scan (0xDA) is followed by data its length does not cover. A progressive
        // JPEG has several scans, and each passes through here.
        if (marker != 0xDA)
            continue;
        // The scan's coded data runs to the next marker; inside it 0xFF is only ever followed
        // by 0x00 (a stuffed byte), a restart marker or more 0xFF.
        scanned = true;
        while (pos < size) {
            if (at(pos) != 0xFF) {
                ++pos;
                continue;
            }
            if (pos + 1 >= size)
                return false;
            const unsigned char next = at(pos + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos += 2;
                continue;
            }
            if (next == 0xFF) {
                // Moves by one byte only, since the second 0xFF may itself begin a marker.
                ++pos;
                continue;
            }
            // A real marker ends the scan. pos stays on its 0xFF, where the outer loop expects to
            // begin.
            break;
        }
    }
    // The bytes ran out before an end marker, as in a download cut short.
    return false;
}

// A whole JPEG is returned byte for byte, so it loses no quality to a second encoding; other
// formats Qt can read are recoded as JPEG. An empty array means the picture is not to be saved.
QByteArray pictureToSave(const QByteArray& downloaded) {
    QBuffer buffer;
    buffer.setData(downloaded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    // A null image stands for bytes that could not be decoded. One short side is enough to refuse
    // a picture, however long the other is.
    if (image.isNull() || image.width() < minPictureSide || image.height() < minPictureSide)
        return QByteArray();
    const bool isJpeg = format == "jpeg" || format == "jpg";
    if (isJpeg && !jpegWhole(downloaded))
        return QByteArray();
    if (isJpeg)
        return downloaded;

    // JPEG has no transparency, so the picture is painted over white. Without the fill, the new
    // image's pixels would be uninitialised and show through.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The block ends the painter's life, and with it the painting, before flat is saved.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    // 90 is the quality on Qt's scale of 0 to 100. If encoding fails, the partial bytes in jpeg
    // are dropped.
    if (!flat.save(&out, "JPG", 90))
        return QByteArray();
    return jpeg;
}

} // namespace CoverServices
