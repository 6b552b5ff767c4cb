#pragma once

#include "rename/id3tags.h"

#include <QString>

/// Building file and folder names from the tags and the user's templates.
namespace NameTemplate {

/// The placeholders in their translated form (context renameFiles).
struct Placeholders {
    QString track;
    QString year;
    QString song;
    QString album;
    QString artist;
    QString genre;

    static Placeholders translated();
};

/// The default templates, translated (context renameFiles).
QString defaultFileTemplate();
QString defaultFolderTemplate();

/// False when a tag that either template asks for is missing: track, title, album, artist,
/// genre are tested in this order. The year is never tested.
bool tagsUsable(const ID3Tags& tags, const QString& folderTemplate, const QString& fileTemplate,
                const Placeholders& placeholders = Placeholders::translated());

/// The pattern of characters and words whose presence in a tag value skips the file.
QString ignorePattern();

/// True when the ignore pattern matches the title, album, artist or genre.
bool holdsIgnoredPattern(const ID3Tags& tags);

/// The file's new name: every placeholder replaced in the order track, year, song, album,
/// artist, genre, then ".mp3" appended.
QString fileName(const QString& fileTemplate, const ID3Tags& tags,
                 const Placeholders& placeholders = Placeholders::translated());

/// The folder's new name: year, album, artist ("Soundtrack" for that genre), genre replaced;
/// track and song are left as written.
QString folderName(const QString& folderTemplate, const ID3Tags& tags,
                   const Placeholders& placeholders = Placeholders::translated());

/// The new absolute path of a folder: its parent, a "/" and the new name.
QString folderPath(const QString& folderAbsolutePath, const QString& newName);

/// True when name can be given to an entry inside a folder: not empty, not "." or "..",
/// no "/", and at most 255 bytes as the file system stores it.
bool isSingleName(const QString& name);

/// True for the folders never renamed: the home folder, its "Desktop" folder and the
/// folders above the home folder.
bool isProtectedFolder(const QString& folderAbsolutePath, const QString& homePath);

} // namespace NameTemplate
