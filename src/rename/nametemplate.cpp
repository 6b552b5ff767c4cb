/*
 * Fills tag values into the user's templates by plain text replacement and judges whether tags and
 * finished names can be used. Tags pass tagsUsable and holdsIgnoredPattern before a name is built,
 * and the name has to pass isSingleName before a rename, because the builders insert tag text
 * unchecked. All of it works on strings alone and keeps no state.
 */
#include "rename/nametemplate.h"

#include "rename/id3parse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace NameTemplate {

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

QString defaultFileTemplate() {
    return QCoreApplication::translate("renameFiles", "%Artist - %Song");
}

QString defaultFolderTemplate() {
    return QCoreApplication::translate("renameFiles", "%Artist - %Album");
}

bool tagsUsable(const ID3Tags& tags, const QString& folderTemplate, const QString& fileTemplate,
                const Placeholders& p) {
    auto asked = [&](const QString& placeholder) {
        return folderTemplate.contains(placeholder) || fileTemplate.contains(placeholder);
    };
    // Track 0 means missing, so a tag that really says 0 is refused too.
    if (tags.track == 0 && asked(p.track))
        return false;
    if (tags.title.isEmpty() && asked(p.song))
        return false;
    if (tags.album.isEmpty() && asked(p.album))
        return false;
    if (tags.artist.isEmpty() && asked(p.artist))
        return false;
    if (tags.genre.isEmpty() && asked(p.genre))
        return false;
    return true;
}

QString ignorePattern() {
    // The "%" also protects fileName: a title "%Artist" is turned away here, before a later
    // replace could take it for a placeholder.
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

QString fileName(const QString& fileTemplate, const ID3Tags& tags, const Placeholders& p) {
    QString name = fileTemplate;
    // Each replace also searches the values put in before it. Numbers are not padded: track 4
    // becomes "4", and a year of 0 becomes "0".
    name.replace(p.track, QString::number(tags.track));
    name.replace(p.year, QString::number(tags.year));
    name.replace(p.song, tags.title);
    name.replace(p.album, tags.album);
    name.replace(p.artist, tags.artist);
    name.replace(p.genre, tags.genre);
    return name + QStringLiteral(".mp3");
}

QString folderName(const QString& folderTemplate, const ID3Tags& tags, const Placeholders& p) {
    QString name = folderTemplate;
    name.replace(p.year, QString::number(tags.year));
    name.replace(p.album, tags.album);
    // The comparison is exact, so the genre "soundtrack" keeps the artist.
    name.replace(p.artist, tags.genre == QLatin1String("Soundtrack") ? QStringLiteral("Soundtrack")
                                                                     : tags.artist);
    name.replace(p.genre, tags.genre);
    return name;
}

QString folderPath(const QString& folderAbsolutePath, const QString& newName) {
    // "/music/Old" and "New" give "/music/New": the part up to and including the last slash is
    // kept.
    return folderAbsolutePath.left(folderAbsolutePath.lastIndexOf(QLatin1Char('/')) + 1) + newName;
}

bool isSingleName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')))
        return false;
    // Bytes count, not letters: in UTF-8, 200 times "ä" takes 400 bytes and is refused.
    return QFile::encodeName(name).size() <= 255;
}

bool isProtectedFolder(const QString& folderAbsolutePath, const QString& homePath) {
    const QString folder = QDir::cleanPath(folderAbsolutePath);
    const QString home = QDir::cleanPath(homePath);
    if (folder == home || folder == home + QStringLiteral("/Desktop"))
        return true;
    // A folder above the home folder holds it: renaming it would move the home away.
    const QString withSlash =
        folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The added slash compares whole path parts: for the home "/home/user", "/home" is protected
    // but "/home/us" is not.
    return home.startsWith(withSlash);
}

} // namespace NameTemplate
