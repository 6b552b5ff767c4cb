#include "rename/nametemplate.h"

#include "rename/id3parse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace NameTemplate {

namespace {

// One field's placeholder in the translated set and in English, longer first: where one is a
// prefix of the other, the longer must be replaced before the shorter eats its start.
QStringList spellings(const QString& translated, const QString& english) {
    QStringList list;
    for (const QString& placeholder : {translated, english}) {
        if (!placeholder.isEmpty() && !list.contains(placeholder))
            list.append(placeholder);
    }
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return list;
}

// The placeholders of both sets, so one field's placeholder is not taken for the start of
// another field's longer one ("%Al" inside "%Album").
QStringList everyPlaceholder(const Placeholders& p) {
    QStringList all;
    for (const Placeholders& set : {p, Placeholders::english()})
        all << set.track << set.year << set.song << set.album << set.artist << set.genre << set.disc
            << set.albumArtist << set.trackTwoDigits;
    return all;
}

bool longerStartsAt(const QString& text, qsizetype at, const QString& placeholder,
                    const QStringList& all) {
    for (const QString& other : all) {
        if (other.size() > placeholder.size() && other.startsWith(placeholder) &&
            QStringView(text).mid(at).startsWith(other))
            return true;
    }
    return false;
}

// Like QString::replace (an inserted value is not searched again for the same placeholder),
// but an occurrence that begins a longer placeholder is left for that one.
void replaceField(QString& text, const QStringList& placeholders, const QString& value,
                  const QStringList& all) {
    for (const QString& placeholder : placeholders) {
        qsizetype at = text.indexOf(placeholder);
        while (at >= 0) {
            if (longerStartsAt(text, at, placeholder, all)) {
                at = text.indexOf(placeholder, at + 1);
                continue;
            }
            text.replace(at, placeholder.size(), value);
            at = text.indexOf(placeholder, at + value.size());
        }
    }
}

bool occurs(const QString& text, const QStringList& placeholders, const QStringList& all) {
    for (const QString& placeholder : placeholders) {
        for (qsizetype at = text.indexOf(placeholder); at >= 0;
             at = text.indexOf(placeholder, at + 1)) {
            if (!longerStartsAt(text, at, placeholder, all))
                return true;
        }
    }
    return false;
}

QString extensionOf(const QString& currentName) {
    const QString name = currentName.mid(currentName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

} // namespace

Placeholders Placeholders::translated() {
    Placeholders p;
    p.track = QCoreApplication::translate("renameFiles", "%Track");
    p.year = QCoreApplication::translate("renameFiles", "%Year");
    p.song = QCoreApplication::translate("renameFiles", "%Song");
    p.album = QCoreApplication::translate("renameFiles", "%Album");
    p.artist = QCoreApplication::translate("renameFiles", "%Artist");
    p.genre = QCoreApplication::translate("renameFiles", "%Genre");
    p.albumArtist = QCoreApplication::translate("renameFiles", "%AlbumArtist");
    p.disc = QCoreApplication::translate("renameFiles", "%Disc");
    p.trackTwoDigits = QCoreApplication::translate("renameFiles", "%0Track");
    return p;
}

Placeholders Placeholders::english() {
    Placeholders p;
    p.track = QStringLiteral("%Track");
    p.year = QStringLiteral("%Year");
    p.song = QStringLiteral("%Song");
    p.album = QStringLiteral("%Album");
    p.artist = QStringLiteral("%Artist");
    p.genre = QStringLiteral("%Genre");
    p.albumArtist = QStringLiteral("%AlbumArtist");
    p.disc = QStringLiteral("%Disc");
    p.trackTwoDigits = QStringLiteral("%0Track");
    return p;
}

QStringList knownPlaceholders(const Placeholders& p, bool forFolder) {
    QStringList list{p.artist, p.albumArtist, p.album};
    if (!forFolder)
        list << p.song << p.track << p.trackTwoDigits;
    list << p.disc << p.year << p.genre;
    return list;
}

QStringList unknownPlaceholders(const QString& templateText, bool forFolder,
                                const Placeholders& placeholders) {
    QStringList known = knownPlaceholders(placeholders, forFolder);
    known += knownPlaceholders(Placeholders::english(), forFolder);
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QStringList unknown;
    for (qsizetype at = templateText.indexOf(QLatin1Char('%')); at >= 0;
         at = templateText.indexOf(QLatin1Char('%'), at + 1)) {
        if (at + 1 >= templateText.size() || !wordChar(templateText.at(at + 1)))
            continue;
        const QStringView rest = QStringView(templateText).mid(at);
        const bool isKnown = std::any_of(known.cbegin(), known.cend(), [rest](const QString& k) {
            return rest.startsWith(k, Qt::CaseSensitive);
        });
        if (isKnown)
            continue;
        qsizetype end = at + 1;
        while (end < templateText.size() && wordChar(templateText.at(end)))
            ++end;
        const QString word = templateText.mid(at, end - at);
        if (!unknown.contains(word))
            unknown.append(word);
    }
    return unknown;
}

QString defaultFileTemplate() {
    return QCoreApplication::translate("renameFiles", "%Artist - %Song");
}

QString defaultFolderTemplate() {
    return QCoreApplication::translate("renameFiles", "%Artist - %Album");
}

namespace {

// True unless the template asks (in English or translated) for a value the tags lack. In a
// folder template the artist and the album artist mean the folder's artist (folderArtist).
bool allAsked(const ID3Tags& tags, const QString& text, const Placeholders& p, bool folder,
              bool trackAndSong) {
    const Placeholders e = Placeholders::english();
    const QStringList all = everyPlaceholder(p);
    auto asked = [&](const QString& translated, const QString& english) {
        return occurs(text, spellings(translated, english), all);
    };
    const QString artist = folder ? folderArtist(tags) : tags.artist;
    const QString albumArtist = folder ? folderArtist(tags) : albumArtistOf(tags);
    if (trackAndSong && tags.track == 0 &&
        (asked(p.track, e.track) || asked(p.trackTwoDigits, e.trackTwoDigits)))
        return false;
    if (trackAndSong && tags.title.isEmpty() && asked(p.song, e.song))
        return false;
    if (tags.album.isEmpty() && asked(p.album, e.album))
        return false;
    if (artist.isEmpty() && asked(p.artist, e.artist))
        return false;
    if (tags.genre.isEmpty() && asked(p.genre, e.genre))
        return false;
    if (albumArtist.isEmpty() && asked(p.albumArtist, e.albumArtist))
        return false;
    if (tags.disc == 0 && asked(p.disc, e.disc))
        return false;
    return true;
}

} // namespace

bool tagsUsable(const ID3Tags& tags, const QString& folderTemplate, const QString& fileTemplate,
                const Placeholders& p) {
    return allAsked(tags, folderTemplate, p, true, true) &&
           allAsked(tags, fileTemplate, p, false, true);
}

bool fileTagsUsable(const ID3Tags& tags, const QString& fileTemplate, const Placeholders& p) {
    return allAsked(tags, fileTemplate, p, false, true);
}

bool folderTagsUsable(const ID3Tags& shared, const QString& folderTemplate, const Placeholders& p) {
    return allAsked(shared, folderTemplate, p, true, false);
}

ID3Tags sharedTags(const QList<ID3Tags>& files) {
    ID3Tags shared;
    if (files.isEmpty())
        return shared;
    // The value every file holds alike, or the empty one.
    auto agreed = [&files](auto field) {
        const auto first = files.first().*field;
        for (const ID3Tags& tags : files) {
            if (!(tags.*field == first))
                return decltype(first){};
        }
        return first;
    };
    shared.album = agreed(&ID3Tags::album);
    shared.artist = agreed(&ID3Tags::artist);
    shared.genre = agreed(&ID3Tags::genre);
    shared.year = agreed(&ID3Tags::year);
    shared.disc = agreed(&ID3Tags::disc);
    bool albumArtistsAgree = true;
    for (const ID3Tags& tags : files) {
        shared.compilation = shared.compilation || tags.compilation;
        if (tags.albumArtist.isEmpty())
            continue;
        if (shared.albumArtist.isEmpty())
            shared.albumArtist = tags.albumArtist;
        else if (shared.albumArtist != tags.albumArtist)
            albumArtistsAgree = false;
    }
    if (!albumArtistsAgree)
        shared.albumArtist.clear();
    // MusicBrainz, iTunes and most taggers file an album of many artists under this name;
    // a translated one would find no cover.
    if (shared.albumArtist.isEmpty() && shared.compilation && shared.artist.isEmpty())
        shared.albumArtist = QStringLiteral("Various Artists");
    return shared;
}

QString folderArtist(const ID3Tags& tags) {
    if (!tags.albumArtist.isEmpty())
        return tags.albumArtist;
    return tags.genre == QLatin1String("Soundtrack") ? QStringLiteral("Soundtrack") : tags.artist;
}

QString albumArtistOf(const ID3Tags& tags) {
    return tags.albumArtist.isEmpty() ? tags.artist : tags.albumArtist;
}

QString ignorePattern() {
    return QStringLiteral(u"(http|www|[@\u20AC%$\u00A7*_])");
}

bool holdsIgnoredPattern(const ID3Tags& tags) {
    const QString pattern = ignorePattern();
    for (const QString* value : {&tags.title, &tags.album, &tags.artist, &tags.genre}) {
        // The pattern's one capture is never blank, so a match gives a non-empty result.
        if (!Id3Parse::searchRegExp(pattern, *value).isEmpty())
            return true;
    }
    return false;
}

namespace {

bool changesDirection(char16_t c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString safeValue(const QString& value) {
    QString safe;
    safe.reserve(value.size());
    for (const QChar c : value) {
        const char16_t code = c.unicode();
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || changesDirection(code))
            continue;
        safe.append(c == QLatin1Char('/') || c == QLatin1Char('\\') ? QLatin1Char('_') : c);
    }
    return safe;
}

bool isNonPortable(QChar c) {
    return QStringView(u"<>:\"|?*\\").contains(c);
}

QString finishedName(const QString& name, bool portable) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end &&
           (name.at(begin) == QLatin1Char(' ') || name.at(begin) == QLatin1Char('.')))
        ++begin;
    auto trailing = [portable](QChar c) {
        return c == QLatin1Char(' ') || (portable && c == QLatin1Char('.'));
    };
    while (end > begin && trailing(name.at(end - 1)))
        --end;
    QString finished = name.mid(begin, end - begin);
    if (portable) {
        for (QChar& c : finished) {
            if (isNonPortable(c))
                c = QLatin1Char('_');
        }
    }
    return finished;
}

QString fileName(const QString& fileTemplate, const ID3Tags& tags, const QString& currentName,
                 bool portable, const Placeholders& p) {
    const Placeholders e = Placeholders::english();
    const QStringList all = everyPlaceholder(p);
    QString name = fileTemplate;
    replaceField(name, spellings(p.track, e.track), QString::number(tags.track), all);
    replaceField(name, spellings(p.trackTwoDigits, e.trackTwoDigits),
                 QStringLiteral("%1").arg(tags.track, 2, 10, QLatin1Char('0')), all);
    replaceField(name, spellings(p.disc, e.disc), QString::number(tags.disc), all);
    replaceField(name, spellings(p.year, e.year), QString::number(tags.year), all);
    replaceField(name, spellings(p.song, e.song), safeValue(tags.title), all);
    replaceField(name, spellings(p.album, e.album), safeValue(tags.album), all);
    replaceField(name, spellings(p.albumArtist, e.albumArtist), safeValue(albumArtistOf(tags)),
                 all);
    replaceField(name, spellings(p.artist, e.artist), safeValue(tags.artist), all);
    replaceField(name, spellings(p.genre, e.genre), safeValue(tags.genre), all);
    name = finishedName(name, portable);
    if (name.isEmpty())
        return QString();
    return name + extensionOf(currentName);
}

QString folderName(const QString& folderTemplate, const ID3Tags& tags, bool portable,
                   const Placeholders& p) {
    const Placeholders e = Placeholders::english();
    const QStringList all = everyPlaceholder(p);
    const QString artist = safeValue(folderArtist(tags));
    QString name = folderTemplate;
    replaceField(name, spellings(p.disc, e.disc), QString::number(tags.disc), all);
    replaceField(name, spellings(p.year, e.year), QString::number(tags.year), all);
    replaceField(name, spellings(p.album, e.album), safeValue(tags.album), all);
    replaceField(name, spellings(p.albumArtist, e.albumArtist), artist, all);
    replaceField(name, spellings(p.artist, e.artist), artist, all);
    replaceField(name, spellings(p.genre, e.genre), safeValue(tags.genre), all);
    return finishedName(name, portable);
}

QString folderPath(const QString& folderAbsolutePath, const QString& newName) {
    return folderAbsolutePath.left(folderAbsolutePath.lastIndexOf(QLatin1Char('/')) + 1) + newName;
}

bool isSingleName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')))
        return false;
    return QFile::encodeName(name).size() <= 255;
}

namespace {

// A path as written (cleaned) and, when it exists, with every symlink resolved.
QStringList spellingsOfPath(const QString& path) {
    QStringList forms{QDir::cleanPath(path)};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !forms.contains(canonical))
        forms.append(canonical);
    return forms;
}

} // namespace

bool isProtectedFolder(const QString& folderAbsolutePath, const QString& homePath) {
    const QStringList folders = spellingsOfPath(folderAbsolutePath);
    if (folders.contains(QStringLiteral("/")))
        return true;
    const QStringList homes = spellingsOfPath(homePath);
    QStringList desktops;
    for (const QString& home : homes)
        desktops += spellingsOfPath(home + QStringLiteral("/Desktop"));
    for (const QString& folder : folders) {
        if (homes.contains(folder) || desktops.contains(folder))
            return true;
        // A folder above the home folder holds it: renaming it would move the home away.
        const QString withSlash =
            folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        for (const QString& home : homes) {
            if (home.startsWith(withSlash))
                return true;
        }
    }
    return false;
}

} // namespace NameTemplate
