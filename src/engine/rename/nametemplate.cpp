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
    const Placeholders e = Placeholders::english();
    return {p.track, p.year, p.song, p.album, p.artist, p.genre,
            e.track, e.year, e.song, e.album, e.artist, e.genre};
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

// Spaces and dots at either end would make a hidden or awkward name, and "." and ".."
// are no names at all.
QString trimmedName(const QString& name) {
    auto trimmable = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && trimmable(name.at(begin)))
        ++begin;
    while (end > begin && trimmable(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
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
    return p;
}

QString defaultFileTemplate() {
    return QCoreApplication::translate("renameFiles", "%Artist - %Song");
}

QString defaultFolderTemplate() {
    return QCoreApplication::translate("renameFiles", "%Artist - %Album");
}

bool tagsUsable(const ID3Tags& tags, const QString& folderTemplate, const QString& fileTemplate,
                const Placeholders& p) {
    const Placeholders e = Placeholders::english();
    const QStringList all = everyPlaceholder(p);
    auto asked = [&](const QString& translated, const QString& english) {
        const QStringList placeholders = spellings(translated, english);
        return occurs(folderTemplate, placeholders, all) || occurs(fileTemplate, placeholders, all);
    };
    if (tags.track == 0 && asked(p.track, e.track))
        return false;
    if (tags.title.isEmpty() && asked(p.song, e.song))
        return false;
    if (tags.album.isEmpty() && asked(p.album, e.album))
        return false;
    if (tags.artist.isEmpty() && asked(p.artist, e.artist))
        return false;
    if (tags.genre.isEmpty() && asked(p.genre, e.genre))
        return false;
    return true;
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

QString safeValue(const QString& value) {
    QString safe;
    safe.reserve(value.size());
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        safe.append(c == QLatin1Char('/') || c == QLatin1Char('\\') ? QLatin1Char('_') : c);
    }
    return safe;
}

QString fileName(const QString& fileTemplate, const ID3Tags& tags, const QString& currentName,
                 const Placeholders& p) {
    const Placeholders e = Placeholders::english();
    const QStringList all = everyPlaceholder(p);
    QString name = fileTemplate;
    replaceField(name, spellings(p.track, e.track), QString::number(tags.track), all);
    replaceField(name, spellings(p.year, e.year), QString::number(tags.year), all);
    replaceField(name, spellings(p.song, e.song), safeValue(tags.title), all);
    replaceField(name, spellings(p.album, e.album), safeValue(tags.album), all);
    replaceField(name, spellings(p.artist, e.artist), safeValue(tags.artist), all);
    replaceField(name, spellings(p.genre, e.genre), safeValue(tags.genre), all);
    name = trimmedName(name);
    if (name.isEmpty())
        return QString();
    return name + extensionOf(currentName);
}

QString folderName(const QString& folderTemplate, const ID3Tags& tags, const Placeholders& p) {
    const Placeholders e = Placeholders::english();
    const QStringList all = everyPlaceholder(p);
    const QString artist =
        tags.genre == QLatin1String("Soundtrack") ? QStringLiteral("Soundtrack") : tags.artist;
    QString name = folderTemplate;
    replaceField(name, spellings(p.year, e.year), QString::number(tags.year), all);
    replaceField(name, spellings(p.album, e.album), safeValue(tags.album), all);
    replaceField(name, spellings(p.artist, e.artist), safeValue(artist), all);
    replaceField(name, spellings(p.genre, e.genre), safeValue(tags.genre), all);
    return trimmedName(name);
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
