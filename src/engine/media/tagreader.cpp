/*
 * Gathers a media file's tags into one ID3Tags record and turns raw tag texts into numbers, flags
 * and genre names. A path is checked and its kind chosen before the file is opened; the tag
 * families then fill the record tier by tier through fillFrom(). That function writes only into
 * fields still unset, so whichever source is read first wins. The parsers return 0, false or empty
 * text for unusable input, which counts as unset and leaves the field open to a later source.
 */
#include "media/tagreader.h"

#include "base/mediakind.h"
#include "media/mediafile.h"
#include "media/tagfamily.h"

#include <QFile>
#include <QRegularExpression>

#include <taglib/id3v1genres.h>
#include <taglib/tpropertymap.h>

#include <sys/stat.h>

namespace TagReader {

namespace {

// The true asks TagLib for UTF-8, which fromStdString() expects; without it, characters beyond
// Latin-1 would be lost.
QString toQString(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}

// A frame or field may hold several values; the first one with text is the one names use.
QString firstValue(const TagLib::PropertyMap& properties, const char* key) {
    const auto found = properties.find(key);
    if (found == properties.end())
        return QString();
    for (const TagLib::String& value : found->second) {
        const QString text = toQString(value);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// The first of several names a field goes by whose value has text.
QString firstValue(const TagLib::PropertyMap& properties, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const QString text = firstValue(properties, key);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// The compilation flag is left out on purpose: alone it neither stops the search through the tiers
// nor makes a result.
bool isBlank(const ID3Tags& tags) {
    return tags.track == 0 && tags.year == 0 && tags.title.isEmpty() && tags.album.isEmpty() &&
           tags.artist.isEmpty() && tags.genre.isEmpty() && tags.albumArtist.isEmpty() &&
           tags.disc == 0;
}

} // namespace

void fillFrom(ID3Tags& tags, const TagLib::PropertyMap& properties) {
    if (tags.track == 0)
        tags.track = trackOf(firstValue(properties, "TRACKNUMBER"));
    if (tags.year == 0)
        tags.year = yearOf(firstValue(properties, "DATE"));
    if (tags.title.isEmpty())
        tags.title = firstValue(properties, "TITLE");
    if (tags.album.isEmpty())
        tags.album = firstValue(properties, "ALBUM");
    if (tags.artist.isEmpty())
        tags.artist = firstValue(properties, "ARTIST");
    if (tags.genre.isEmpty())
        tags.genre = genreOf(firstValue(properties, "GENRE"));
    // Vorbis comments of some taggers spell it with a blank.
    if (tags.albumArtist.isEmpty())
        tags.albumArtist = firstValue(properties, {"ALBUMARTIST", "ALBUM ARTIST"});
    // The choice between names goes by text, not by number: a DISCNUMBER of "x" gives 0 and DISC
    // is not tried.
    if (tags.disc == 0)
        tags.disc = trackOf(firstValue(properties, {"DISCNUMBER", "DISC"}));
    if (!tags.compilation)
        tags.compilation = compilationOf(firstValue(properties, "COMPILATION"));
}

std::optional<ID3Tags> readTags(const QString& path) {
    return readTagsAt(QFile::encodeName(path));
}

std::optional<ID3Tags> readTagsAt(const QByteArray& encodedPath) {
    // Only plain files: opening a FIFO named "x.mp3" would wait for a writer for ever.
    struct stat status {};
    if (::stat(encodedPath.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // The decoded name serves only to find the kind; the file itself is opened by the original
    // bytes.
    const MediaKind::Kind kind = MediaKind::of(QFile::decodeName(encodedPath));
    if (kind == MediaKind::Kind::None)
        return std::nullopt;
    ID3Tags tags;
    MediaFile file(encodedPath.constData(), kind, true);
    // Blankness is tested between tiers, not within one: the families of a tier all add to the
    // record, while a later tier is read only if nothing was found.
    for (const QList<const TagFamily*>& tier : file.nameTiers()) {
        if (!isBlank(tags))
            break;
        for (const TagFamily* family : tier)
            family->readNames(&tags);
    }
    if (isBlank(tags))
        return std::nullopt;
    return tags;
}

int yearOf(const QString& date) {
    static const QRegularExpression fourDigits(QStringLiteral("[0-9]{4}"));
    const QRegularExpressionMatch match = fourDigits.match(date);
    return match.hasMatch() ? match.captured().toInt() : 0;
}

bool compilationOf(const QString& flag) {
    const QString text = flag.trimmed();
    bool ok = false;
    const int number = text.toInt(&ok);
    // "0" gives false and "2" true; text that is no number, such as "yes", is false unless it is
    // "true".
    return ok ? number > 0 : text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int trackOf(const QString& track) {
    bool ok = false;
    // "/12" leaves an empty first section, so toInt() fails and the result is 0.
    const int number = track.section(QLatin1Char('/'), 0, 0).trimmed().toInt(&ok);
    return ok && number > 0 ? number : 0;
}

QString genreOf(const QString& genre) {
    static const QRegularExpression numbered(QStringLiteral("^\\(([0-9]{1,3})\\)(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,3}$"));
    const QRegularExpressionMatch match = numbered.match(genre);
    // The number outranks the text after it: "(17)Pop" gives "Rock".
    if (match.hasMatch()) {
        const QString name = toQString(TagLib::ID3v1::genre(match.captured(1).toInt()));
        if (!name.isEmpty())
            return name;
        return match.captured(2).isEmpty() ? genre : match.captured(2);
    }
    if (number.match(genre).hasMatch()) {
        const QString name = toQString(TagLib::ID3v1::genre(genre.toInt()));
        if (!name.isEmpty())
            return name;
    }
    return genre;
}

} // namespace TagReader
