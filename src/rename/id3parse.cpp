/*
 * Turns the text a tag-listing tool prints into an ID3Tags record. tagToolEnvironment makes the
 * tool run under a UTF-8 locale, decodeToolOutput turns its bytes into text, tagVersion picks the
 * layout found there, and readTags pulls out the fields with patterns for that layout. No state is
 * kept between calls, and a field missing from a recognised layout comes back as an empty string
 * or 0.
 */
#include "rename/id3parse.h"

#include <QRegExp>
#include <QStringDecoder>

namespace Id3Parse {

QProcessEnvironment tagToolEnvironment(QProcessEnvironment env) {
    QString locale;
    // Same precedence as the C library: an empty variable counts as unset, so LC_ALL="" with
    // LANG=de_DE.UTF-8 yields de_DE.UTF-8.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = env.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    const QString lower = locale.toLower();
    if (!lower.contains(QLatin1String("utf-8")) && !lower.contains(QLatin1String("utf8")))
        locale = QStringLiteral("C.UTF-8");
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    return env;
}

QString decodeToolOutput(const QByteArray& output) {
    const int zero = output.indexOf('\0');
    // Nothing after the first NUL byte is kept.
    const QByteArray bytes = zero < 0 ? output : output.left(zero);

    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // The newline stays with its line, as the patterns below match on it.
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(start, end - start);
        // A fresh decoder per line confines the Latin-1 fallback to the line that is not valid
        // UTF-8. Stateless makes a sequence cut off at the line's end an error instead of holding
        // it back.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = utf8(line);
        text += utf8.hasError() ? QString::fromLatin1(line) : decoded;
        start = end;
    }
    return text;
}

QString searchRegExp(const QString& pattern, const QString& text) {
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp2);
    // QRegExp's dot also matches newlines, so a greedy (.*) would run on to the last terminator in
    // the text.
    expression.setMinimal(true);
    if (expression.indexIn(text) < 0)
        return QString();
    return expression.cap(1).trimmed();
}

TagVersion tagVersion(const QString& text) {
    // V2 is tested first and wins when both tags are listed.
    if (text.contains(QLatin1String("id3v2 tag")))
        return TagVersion::V2;
    if (text.contains(QLatin1String("id3v1 tag")))
        return TagVersion::V1;
    return TagVersion::None;
}

int toNumber(const QString& capture) {
    if (capture.isEmpty())
        return 0;
    // toInt alone would accept a sign or surrounding spaces; a number too large for int also ends
    // as 0.
    for (const QChar c : capture) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const int number = capture.toInt(&ok, 10);
    return ok ? number : 0;
}

int trackNumber(const QString& value) {
    // "3/12" gives 3.
    return toNumber(value.section(QLatin1Char('/'), 0, 0).trimmed());
}

QString genreName(const QString& value) {
    // Only a number at the end is cut: "Rock (17)" becomes "Rock", "Pop (live)" stays.
    const QRegExp number(QStringLiteral("\\s*\\(\\d+\\)$"));
    const int at = number.indexIn(value);
    return (at < 0 ? value : value.left(at)).trimmed();
}

namespace {

// The value of one ID3v2 frame line: what follows the ": " after the frame id and its
// description, up to the end of that line. The search never leaves the line, and as the
// description holds no colon, a value holding ": " is taken whole.
QString frameLine(const QString& frame, const QString& text) {
    // Matching is minimal, so without the closing (\n|$) the capture would always be empty.
    return searchRegExp(frame + QStringLiteral("[^\\n:]*: ([^\\n]*)(\\n|$)"), text);
}

} // namespace

ID3Tags readTags(const QString& text, TagVersion version) {
    ID3Tags tags;
    if (version == TagVersion::V2) {
        tags.track = trackNumber(frameLine(QStringLiteral("TRCK"), text));
        tags.year = toNumber(frameLine(QStringLiteral("TYER"), text));
        tags.title = frameLine(QStringLiteral("TIT2"), text);
        tags.album = frameLine(QStringLiteral("TALB"), text);
        tags.artist = frameLine(QStringLiteral("TPE1"), text);
        tags.genre = genreName(frameLine(QStringLiteral("TCON"), text));
    } else if (version == TagVersion::V1) {
        tags.track = toNumber(searchRegExp(QStringLiteral("Track: (\\d+)\\n"), text));
        tags.year = toNumber(searchRegExp(QStringLiteral("Year: (\\d+),"), text));
        // Title and album run up to the next label; searchRegExp trims the padding between.
        tags.title = searchRegExp(QStringLiteral("Title  : (.*)Artist:"), text);
        tags.album = searchRegExp(QStringLiteral("Album  : (.*)Year:"), text);
        tags.artist = searchRegExp(QStringLiteral("Artist: (.*)\n"), text);
        tags.genre = searchRegExp(QStringLiteral("Genre: (.*)\\("), text);
    }
    return tags;
}

} // namespace Id3Parse
