#pragma once

#include "rename/id3tags.h"

#include <QString>

/// Building file and folder names from the tags and the user's templates.
namespace NameTemplate {

/// The placeholders of one language. Templates may use the English ones and the translated ones
/// in every locale: the functions below take the translated set and always accept english() too.
struct Placeholders {
    QString track;
    QString year;
    QString song;
    QString album;
    QString artist;
    QString genre;

    /// The placeholders in their translated form (context renameFiles).
    static Placeholders translated();
    /// "%Track", "%Year", "%Song", "%Album", "%Artist", "%Genre", as the README shows them.
    static Placeholders english();
};

/// The default templates, translated (context renameFiles).
QString defaultFileTemplate();
QString defaultFolderTemplate();

/// False when a tag that either template asks for (in English or translated) is missing:
/// track, title, album, artist, genre are tested in this order. The year is never tested.
bool tagsUsable(const ID3Tags& tags, const QString& folderTemplate, const QString& fileTemplate,
                const Placeholders& placeholders = Placeholders::translated());

/// The pattern of characters and words whose presence in a tag value skips the file.
QString ignorePattern();

/// True when the ignore pattern matches the title, album, artist or genre.
bool holdsIgnoredPattern(const ID3Tags& tags);

/// A tag value made fit for a name: "/" and backslash become "_", control characters (below U+0020,
/// and U+007F) are removed.
QString safeValue(const QString& value);

/// The file's new name, or an empty text when none can be given (the template yields nothing
/// but spaces and dots). Every placeholder, English or translated, is replaced in the order
/// track, year, song, album, artist, genre, each tag value made safe (safeValue); the result
/// loses its leading and trailing spaces and dots, then gets the extension of currentName (a
/// name or a path; the text after its last dot, as written, so "x.MP3" keeps ".MP3").
QString fileName(const QString& fileTemplate, const ID3Tags& tags, const QString& currentName,
                 const Placeholders& placeholders = Placeholders::translated());

/// The folder's new name, or an empty text when none can be given: year, album, artist
/// ("Soundtrack" for that genre), genre replaced (English or translated, values made safe);
/// track and song are left as written. Leading and trailing spaces and dots are trimmed.
QString folderName(const QString& folderTemplate, const ID3Tags& tags,
                   const Placeholders& placeholders = Placeholders::translated());

/// The new absolute path of a folder: its parent, a "/" and the new name.
QString folderPath(const QString& folderAbsolutePath, const QString& newName);

/// True when name can be given to an entry inside a folder: not empty, not "." or "..",
/// no "/", and at most 255 bytes as the file system stores it.
bool isSingleName(const QString& name);

/// True for the folders never renamed: the root, the home folder, its "Desktop" folder and
/// the folders above the home folder. Both paths are compared as written (cleaned) and with
/// symlinks resolved, so a home reached through a link, or a link to it, is protected too;
/// a path that does not exist is compared as cleaned text only.
bool isProtectedFolder(const QString& folderAbsolutePath, const QString& homePath);

} // namespace NameTemplate
