#include "rename/nametemplate.h"

#include "rename/id3parse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <type_traits>

namespace NameTemplate {

namespace {

// One field's placeholder in the translated set and in English, longer first: where one is a
// prefix of the other, the longer must be replaced before the shorter eats its start.
QStringList spellings(const QString& translated, const QString& english) {
    QStringList list;
    for (const QString& placeholder : {translated, english}) {
        // An empty placeholder would be found at every position and keep replaceField() looping
        // forever. Where the translation equals the English text, one copy is enough.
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

// True when a longer placeholder that begins with this one stands at the same position. In
// "%AlbumArtist - x", "%Album" is found at 0, but "%AlbumArtist" starts there too, so the place
// belongs to the album artist.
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
            // The search goes on behind the inserted value, so a value that holds its own
            // placeholder cannot make the loop endless.
            at = text.indexOf(placeholder, at + value.size());
        }
    }
}

// Skips the same occurrences as replaceField(), so a field counts as asked for exactly where it
// would be filled in: "%AlbumArtist" alone does not ask for the album.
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

// The extension with its dot, taken from the last part of the path: "a/b.tar.gz" gives ".gz". A
// name whose last dot is its first character, such as ".hidden", has none. Without a slash,
// lastIndexOf() gives -1 and the whole text is the name.
QString extensionOf(const QString& currentName) {
    const QString name = currentName.mid(currentName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

} // namespace

// The context and the source texts are the keys of the translations, so a change to either loses
// them. Without a translation, translate() returns the source text, which makes this set equal to
// english().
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
    // The same values that folderName() and fileName() put in, so the check covers the fallbacks
    // too: a soundtrack without an artist passes for a folder, but not for a file name that asks
    // for the artist.
    const QString artist = folder ? folderArtist(tags) : tags.artist;
    const QString albumArtist = folder ? folderArtist(tags) : albumArtistOf(tags);
    // Off for tags from sharedTags(), which leaves track and title empty; with the check on, a
    // folder template naming one of them would then be refused every time.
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

// For the tags of a single file: here the folder template may ask for track and song as well, and
// a missing one makes the tags unusable.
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

namespace {

// The words that bring in a guest: "Band feat. Guest", "Band ft. Guest", "Band featuring
// Guest", and in brackets "Band (feat Guest)", "Band [with Guest]". The part before them is the
// lead. Without a dot or a bracket "feat" may be a name's own ("Little Feat").
const QRegularExpression& guestWords() {
    static const QRegularExpression words(
        QStringLiteral("\\s*(?:[\\(\\[]\\s*(?:feat\\.?|ft\\.?|featuring|with)\\s.*|"
                       "\\b(?:feat\\.|ft\\.|featuring)\\s.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

// The words that join two artists of one credit: "Band & Guest", "Band with Guest".
const QRegularExpression& joinWords() {
    static const QRegularExpression words(
        QStringLiteral("^\\s*(?:&|\\+|,|/|x|and|with|vs\\.?|versus)\\s"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

QString leadOf(const QString& artist) {
    QString lead = artist;
    lead.remove(guestWords());
    lead = lead.trimmed();
    return lead.isEmpty() ? artist.trimmed() : lead;
}

// True when credit is lead, or lead joined with a guest ("Band & Guest" for "Band").
bool creditsLead(const QString& credit, const QString& lead) {
    if (credit.compare(lead, Qt::CaseInsensitive) == 0)
        return true;
    if (!credit.startsWith(lead, Qt::CaseInsensitive))
        return false;
    const QString rest = credit.mid(lead.size()) + QLatin1Char(' ');
    return joinWords().match(rest).hasMatch();
}

// The one value the files that hold one agree on; empty (0) when none does or they differ.
template <typename Value> Value agreedValue(const QList<Value>& values) {
    Value agreed{};
    for (const Value& value : values) {
        if (value == Value{})
            continue;
        if (agreed == Value{})
            agreed = value;
        else if (!(agreed == value))
            return Value{};
    }
    return agreed;
}

} // namespace

ID3Tags sharedTags(const QList<ID3Tags>& files) {
    ID3Tags shared;
    if (files.isEmpty())
        return shared;
    auto values = [&files](auto field) {
        QList<std::decay_t<decltype(files.first().*field)>> list;
        for (const ID3Tags& tags : files)
            list.append(tags.*field);
        return list;
    };
    // A file that lacks a field does not speak against the others.
    shared.album = agreedValue(values(&ID3Tags::album));
    shared.genre = agreedValue(values(&ID3Tags::genre));
    shared.year = agreedValue(values(&ID3Tags::year));
    shared.disc = agreedValue(values(&ID3Tags::disc));
    shared.albumArtist = agreedValue(values(&ID3Tags::albumArtist));
    for (const ID3Tags& tags : files)
        shared.compilation = shared.compilation || tags.compilation;

    // The artist: the lead that every file naming an artist credits, a guest on a track or
    // two ("Band feat. Guest", "Band & Guest") taken as the lead's. The lead the most files
    // name alone wins where two would fit ("Band" over "Band & Guest").
    QStringList credits;
    for (const ID3Tags& tags : files) {
        if (!tags.artist.trimmed().isEmpty())
            credits.append(tags.artist.trimmed());
    }
    if (!credits.isEmpty() && credits.count(credits.first()) == credits.size()) {
        shared.artist = credits.first();
    } else if (!credits.isEmpty()) {
        qsizetype bestAlone = -1;
        for (const QString& credit : std::as_const(credits)) {
            const QString lead = leadOf(credit);
            const bool all =
                std::all_of(credits.begin(), credits.end(), [&lead](const QString& other) {
                    return creditsLead(leadOf(other), lead);
                });
            const qsizetype alone = credits.count(lead);
            if (all && alone > bestAlone) {
                bestAlone = alone;
                shared.artist = lead;
            }
        }
    }
    // Files of one album by artists no lead joins, with no album artist of their own, make a
    // compilation, flagged or not.
    const bool manyArtists = !credits.isEmpty() && shared.artist.isEmpty();
    // A soundtrack is many artists' by nature; it goes by its genre (folderArtist).
    const bool soundtrack = shared.genre == QLatin1String("Soundtrack");
    if (manyArtists && !shared.album.isEmpty() && shared.albumArtist.isEmpty() && !soundtrack)
        shared.compilation = true;
    // MusicBrainz, iTunes and most taggers file an album of many artists under this name;
    // a translated one would find no cover.
    if (shared.albumArtist.isEmpty() && shared.compilation && shared.artist.isEmpty())
        shared.albumArtist = QStringLiteral("Various Artists");
    return shared;
}

QStringList tagAlbumKeys(const QList<ID3Tags>& files) {
    auto folded = [](const QString& text) { return text.simplified().toCaseFolded(); };
    // The album artists each album is named with, in the order met.
    QHash<QString, QStringList> albumArtists;
    QStringList albumsMet;
    for (const ID3Tags& tags : files) {
        const QString album = folded(tags.album);
        if (album.isEmpty())
            continue;
        if (!albumsMet.contains(album))
            albumsMet.append(album);
        const QString albumArtist = folded(tags.albumArtist);
        if (!albumArtist.isEmpty() && !albumArtists[album].contains(albumArtist))
            albumArtists[album].append(albumArtist);
    }
    QStringList keys;
    keys.reserve(files.size());
    for (const ID3Tags& tags : files) {
        QString album = folded(tags.album);
        // A file that names no album belongs to the folder's one album, when it has one.
        if (album.isEmpty() && albumsMet.size() == 1)
            album = albumsMet.first();
        if (album.isEmpty()) {
            keys.append(QString());
            continue;
        }
        QString albumArtist = folded(tags.albumArtist);
        // Without an album artist of its own a file joins the album's one album artist.
        const QStringList known = albumArtists.value(album);
        if (albumArtist.isEmpty() && known.size() == 1)
            albumArtist = known.first();
        keys.append(albumArtist + QLatin1Char('\n') + album);
    }
    return keys;
}

// The album artist goes first, then the genre, then the artist. The genre is compared exactly, so
// "soundtrack" in lower case gives the artist.
QString folderArtist(const ID3Tags& tags) {
    if (!tags.albumArtist.isEmpty())
        return tags.albumArtist;
    return tags.genre == QLatin1String("Soundtrack") ? QStringLiteral("Soundtrack") : tags.artist;
}

// Used for file names, where the genre plays no part, unlike in folderArtist().
QString albumArtistOf(const ID3Tags& tags) {
    return tags.albumArtist.isEmpty() ? tags.artist : tags.albumArtist;
}

// The parentheses must enclose all alternatives, as searchRegExp() returns capture 1. A match may
// lie anywhere in a value: "100% Hits" is caught by its percent sign. Inside the brackets, $ and *
// stand for themselves.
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

bool changesDirection(char32_t c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Characters that show nothing: the controls, the format characters (U+FEFF, U+200B, U+200D,
// U+00AD, the direction marks), the line and paragraph separators, and the letters that
// render blank (the Hangul fillers).
bool isInvisible(char32_t c) {
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || changesDirection(c))
        return true;
    if (c == 0x115f || c == 0x1160 || c == 0x3164 || c == 0xffa0)
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The look-alikes of the dot and the slashes, which could make a name read as a path or as
// "..", become what NFKC folds them to; the other fullwidth forms ("！", "：" of Japanese
// titles) stay as written.
char32_t plainForm(char32_t c) {
    switch (c) {
    case 0xff0e: // fullwidth full stop
    case 0x2024: // one dot leader
    case 0xfe52: // small full stop
        return '.';
    case 0xff0f: // fullwidth solidus
    case 0x2215: // division slash
    case 0x2044: // fraction slash
    case 0x29f8: // big solidus
        return '/';
    case 0xff3c: // fullwidth reverse solidus
    case 0x29f9: // big reverse solidus
    case 0xfe68: // small reverse solidus
        return '\\';
    default:
        return c;
    }
}

} // namespace

QString safeValue(const QString& value) {
    QString safe;
    safe.reserve(value.size());
    for (char32_t code : value.toUcs4()) {
        if (isInvisible(code))
            continue;
        if (code == 0x2025) { // two dot leader
            safe.append(QStringLiteral(".."));
            continue;
        }
        code = plainForm(code);
        if (code == '/' || code == '\\')
            safe.append(QLatin1Char('_'));
        else
            safe.append(QString::fromUcs4(&code, 1));
    }
    return safe;
}

// Characters that Windows does not allow in names. The slash is not among them, so finishedName()
// leaves it in place.
bool isNonPortable(QChar c) {
    return QStringView(u"<>:\"|?*\\").contains(c);
}

// Trims spaces and dots at the start, where a dot would hide the file on Unix, and spaces at the
// end. With portable set, dots at the end go too, as Windows does not keep them, and reserved
// characters become underscores: "..What?. " gives "What_", or "What?." without portable. A name
// of nothing but dots and spaces comes out empty.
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
    // Padded to at least two digits: 7 gives "07", while 112 stays "112".
    replaceField(name, spellings(p.trackTwoDigits, e.trackTwoDigits),
                 QStringLiteral("%1").arg(tags.track, 2, 10, QLatin1Char('0')), all);
    replaceField(name, spellings(p.disc, e.disc), QString::number(tags.disc), all);
    replaceField(name, spellings(p.year, e.year), QString::number(tags.year), all);
    replaceField(name, spellings(p.song, e.song), safeValue(tags.title), all);
    // Safe before the album artist, since replaceField() leaves "%AlbumArtist" alone when it looks
    // for "%Album".
    replaceField(name, spellings(p.album, e.album), safeValue(tags.album), all);
    replaceField(name, spellings(p.albumArtist, e.albumArtist), safeValue(albumArtistOf(tags)),
                 all);
    replaceField(name, spellings(p.artist, e.artist), safeValue(tags.artist), all);
    replaceField(name, spellings(p.genre, e.genre), safeValue(tags.genre), all);
    name = finishedName(name, portable);
    // Without this check, a template that came to nothing would give a name of the extension
    // alone, such as ".mp3".
    if (name.isEmpty())
        return QString();
    // Added after the trimming, so the extension stays exactly as it was, with portable set too.
    return name + extensionOf(currentName);
}

// Artist and album artist both become the folder's artist, as allAsked() assumes for folder
// templates. Placeholders for track and song are not filled in here. The result is empty when
// nothing is left after trimming.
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

// Swaps the last part of the path: "/music/Old" and "New" give "/music/New". The path must not end
// in a slash, or the new name would land inside the folder: "/music/Old/" gives "/music/Old/New".
QString folderPath(const QString& folderAbsolutePath, const QString& newName) {
    return folderAbsolutePath.left(folderAbsolutePath.lastIndexOf(QLatin1Char('/')) + 1) + newName;
}

bool isSingleName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')))
        return false;
    // Common file systems on Linux limit a name to 255 bytes, not characters, so the encoded form
    // is measured: 128 letters of two bytes each in UTF-8 make 256 and are too long.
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

// Both sides are compared as written and with symlinks resolved, so a link to the home folder or a
// home that is itself a link is recognised as well.
bool isProtectedFolder(const QString& folderAbsolutePath, const QString& homePath) {
    const QStringList folders = spellingsOfPath(folderAbsolutePath);
    if (folders.contains(QStringLiteral("/")))
        return true;
    const QStringList homes = spellingsOfPath(homePath);
    QStringList desktops;
    // The desktop is resolved on its own, as it may be a link to a place outside the home folder.
    for (const QString& home : homes)
        desktops += spellingsOfPath(home + QStringLiteral("/Desktop"));
    for (const QString& folder : folders) {
        if (homes.contains(folder) || desktops.contains(folder))
            return true;
        // A folder above the home folder holds it: renaming it would move the home away.
        const QString withSlash =
            folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        // The slash at the end keeps the comparison to whole path parts: "/home/us" does not hold
        // "/home/user", but "/home" does.
        for (const QString& home : homes) {
            if (home.startsWith(withSlash))
                return true;
        }
    }
    return false;
}

} // namespace NameTemplate
