/*
 * Holds the rules for dealing with cover services and sends nothing itself: which addresses may be
 * asked, how names are compared, how long a busy service is left alone and which bytes are fit to
 * save. Both names go through comparableName() before match() grades them, and ranked() orders
 * candidates by the sum of two grades. pictureToSave() yields JPEG bytes or nothing, while
 * faultOf() puts a reason to a body that could not be used. No function keeps state between calls.
 */
#include "cover/coverservices.h"

#include "base/appinfo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace CoverServices {

namespace {

QStringList wordsOf(const QString& comparable) {
    return comparable.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int matchWeight(Match m) {
    return static_cast<int>(m);
}

} // namespace

QUrl serviceUrl(const QString& base, const QString& path, const QByteArray& encodedQuery) {
    QString text = base;
    // A base ending in a slash and a path beginning with one would otherwise give a double slash.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    QUrl url(text + path, QUrl::StrictMode);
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
    return document.isObject() ? document.object() : QJsonObject();
}

QUrl fetchableUrl(const QString& text) {
    const QUrl url(text);
    return fetchable(url) ? url : QUrl();
}

bool fetchable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool redirectFollowable(const QUrl& from, const QUrl& to) {
    // A step from https down to http is refused; http to http, or up to https, is allowed.
    return fetchable(to) && !(from.scheme().toLower() == QLatin1String("https") &&
                              to.scheme().toLower() != QLatin1String("https"));
}

QString comparableName(const QString& name) {
    QString plain;
    // Form KD splits "é" into "e" and a combining mark. The loop drops the mark, so "Café" and
    // "Cafe" compare equal.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            break;
        default:
            // Signs vanish without leaving a space: "AC/DC" becomes "acdc", not two words.
            if (c.isSpace())
                plain += QLatin1Char(' ');
            else if (!c.isPunct() && !c.isSymbol())
                plain += c;
        }
    }
    plain = plain.toCaseFolded().simplified();
    // Works only after folding and simplifying, which leave one lower-case form to test. A name
    // that is just "The" has no space after it and stays.
    if (plain.startsWith(QLatin1String("the ")))
        plain.remove(0, 4);
    // A name of signs alone ("!!!", "÷") is compared as it is written.
    if (plain.isEmpty())
        return name.normalized(QString::NormalizationForm_KC).toCaseFolded().simplified();
    return plain;
}

Match match(const QString& tagged, const QString& offered) {
    const QString a = comparableName(tagged);
    const QString b = comparableName(offered);
    if (a.isEmpty() || b.isEmpty())
        return Match::None;
    // Spaces are ignored for equality, so "Green Day" and "Greenday" are Exact.
    if (a == b || QString(a).remove(QLatin1Char(' ')) == QString(b).remove(QLatin1Char(' ')))
        return Match::Exact;
    // The padding makes contains() work on whole words: "art" is found in "modern art" but not in
    // "party".
    const QString paddedA = QLatin1Char(' ') + a + QLatin1Char(' ');
    const QString paddedB = QLatin1Char(' ') + b + QLatin1Char(' ');
    if (paddedA.contains(paddedB) || paddedB.contains(paddedA))
        return Match::Contains;
    const QStringList wordsA = wordsOf(a);
    const QStringList wordsB = wordsOf(b);
    const QSet<QString> setB(wordsB.begin(), wordsB.end());
    QSet<QString> shared(wordsA.begin(), wordsA.end());
    shared.intersect(setB);
    const qsizetype longer = std::max(wordsA.size(), wordsB.size());
    // The shared words must make up at least half of the longer name. "live at leeds" and "live in
    // leeds" share 2 of 3, and 4 >= 3 passes; 2 of 5 fails. A repeated word counts once as shared
    // but each time in the length.
    return 2 * shared.size() >= longer ? Match::SharedWords : Match::None;
}

QList<Candidate> ranked(const QList<Candidate>& offered, const QString& artist,
                        const QString& album) {
    QList<QPair<int, Candidate>> kept;
    for (const Candidate& candidate : offered) {
        const Match artistMatch = match(artist, candidate.artist);
        const Match albumMatch = match(album, candidate.album);
        if (artistMatch == Match::None || albumMatch == Match::None)
            continue;
        kept.append({matchWeight(artistMatch) + matchWeight(albumMatch), candidate});
    }
    // Stable, so candidates of equal weight keep the order in which they were offered.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    QList<Candidate> result;
    for (const auto& entry : kept)
        result.append(entry.second);
    return result;
}

QByteArray userAgent() {
    return QByteArray("Sonvel/" SONVEL_VERSION_TEXT " ( ") + AppInfo::webPage().toUtf8() + " )";
}

bool retryable(int status) {
    return status == 503 || status == 429;
}

int retryDelayMs(const QByteArray& retryAfter, const QDateTime& now) {
    const QString text = QString::fromLatin1(retryAfter).simplified();
    if (text.isEmpty())
        return defaultRetryMs;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        // Digits too many for a number still ask for a long wait.
        bool ok = false;
        const qlonglong seconds = text.toLongLong(&ok);
        // Compared in seconds before multiplying, so the product stays below maxRetryMs and fits
        // an int.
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
    // This form may pad a one-digit day with a second space; simplified() has already reduced it
    // to the single space expected here.
    if (!when.isValid())
        when = c.toDateTime(text, QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    if (!when.isValid() || !now.isValid())
        return defaultRetryMs;
    // Changes the zone but keeps the clock reading, since the parsed text was taken as local time.
    when.setTimeZone(QTimeZone::utc());
    // A two-digit year is in the century that puts it closest to now.
    while (when.date().year() < now.date().year() - 50)
        when = when.addYears(100);
    const qint64 wait = now.msecsTo(when);
    // A date already past gives 0, so the retry need not wait.
    return int(std::clamp<qint64>(wait, 0, maxRetryMs));
}

// Walks the file marker by marker and accepts it only if an end marker follows at least one scan.
// Bytes after that end marker are not looked at.
bool jpegWhole(const QByteArray& bytes) {
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const qsizetype size = bytes.size();
    if (size < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype pos = 2;
    bool scanned = false;
    while (pos < size) {
        if (at(pos) != 0xFF)
            return false;
        // Any number of 0xFF fill bytes may stand before a marker's code.
        while (pos < size && at(pos) == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const unsigned char marker = at(pos++);
        if (marker == 0xD9)
            return scanned;
        // Restart markers carry no length field.
        if (marker >= 0xD0 && marker <= 0xD7)
            continue;
        // The segments a JPEG may hold between its start and its end; anything else is a
        // broken file.
        const bool known = (marker >= 0xC0 && marker <= 0xCF) || marker == 0xDA || marker == 0xDB ||
                           marker == 0xDC || marker == 0xDD || marker == 0xDE || marker == 0xDF ||
                           (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!known || pos + 2 > size)
            return false;
        // Big-endian, and it counts its own two bytes: 0x00 0x10 means 16, so 14 bytes of content
        // follow. A value below 2 is impossible, and one running past the end means the file was
        // cut short.
        const int length = (at(pos) << 8) | at(pos + 1);
        if (length < 2 || pos + length > size)
            return false;
        pos += length;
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
                // One step only, as the second 0xFF may itself begin a marker.
                ++pos;
                continue;
            }
            // pos still stands on the 0xFF, where the outer loop expects it. A progressive JPEG
            // goes on with further tables and scans.
            break;
        }
    }
    return false;
}

QByteArray pictureToSave(const QByteArray& downloaded) {
    QBuffer buffer;
    buffer.setData(downloaded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull() || image.width() < minPictureSide || image.height() < minPictureSide)
        return QByteArray();
    const bool isJpeg = format == "jpeg" || format == "jpg";
    // The decoder may still deliver an image from a truncated JPEG, so a successful read() does
    // not prove the file complete.
    if (isJpeg && !jpegWhole(downloaded))
        return QByteArray();
    // The original bytes are kept, which avoids the loss of compressing a second time.
    if (isJpeg)
        return downloaded;

    // JPEG has no transparency; painting over white decides what see-through areas look like.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The block ends the painter before the image it paints on is saved.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!flat.save(&out, "JPG", 90))
        return QByteArray();
    return jpeg;
}

LogEntry::PictureFault faultOf(const QByteArray& body, const QString& contentType) {
    // A page may be sent under a picture's content type, so the first 512 bytes are searched as
    // well.
    const QByteArray start = body.left(512).trimmed().toLower();
    if (contentType.startsWith(QLatin1String("text/html"), Qt::CaseInsensitive) ||
        start.startsWith("<!doctype html") || start.contains("<html") || start.contains("<head") ||
        start.contains("<body"))
        return LogEntry::WebPage;
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.format().isEmpty())
        return LogEntry::NoPicture;
    const QImage image = reader.read();
    if (!image.isNull() && (image.width() < minPictureSide || image.height() < minPictureSide))
        return LogEntry::SmallPicture;
    // Reached by a body whose format is recognised but which does not decode, and by one large
    // enough yet refused for another reason, such as a JPEG that jpegWhole() rejects.
    return LogEntry::DamagedPicture;
}

} // namespace CoverServices
