#pragma once

#include "media/id3tags.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    /// The album artist, or the artist where the file names none.
    QString albumArtist;
    /// The disc number, the number before "/" of the disc tag.
    QString disc;
    /// The track with two digits at least: "%0Track" gives "07" where "%Track" gives "7". The
    /// zero reads as printf's padding, and no other placeholder begins with "%0", so the form
    /// is never taken for "%Track" followed by other text (as "%Track2" would be).
    QString trackTwoDigits;

    /// The placeholders in their translated form (context renameFiles).
    static Placeholders translated();
    /// "%Track", "%Year", "%Song", "%Album", "%Artist", "%Genre", "%AlbumArtist", "%Disc",
    /// "%0Track", as the README shows them.
    static Placeholders english();
};

/// Every placeholder of a file template (forFolder false) or a folder template, in the order
/// the preferences list them: %Artist, %AlbumArtist, %Album, %Song, %Track, %0Track, %Disc,
/// %Year, %Genre (a folder template has no %Song, %Track, %0Track).
QStringList knownPlaceholders(const Placeholders& placeholders, bool forFolder);

/// The words of templateText that read as placeholders and are none of knownPlaceholders
/// (English or translated), each once, in their order: "%Titel". A "%" followed by a letter or
/// digit starts a placeholder; one that begins with a known placeholder is that placeholder
/// and the text after it ("%Songs" is %Song, then "s"). A "%" before anything else is text.
QStringList unknownPlaceholders(const QString& templateText, bool forFolder,
                                const Placeholders& placeholders = Placeholders::translated());

/// False when a tag that either template asks for (in English or translated) is missing:
/// track (%Track, %0Track), title, album, artist, genre, album artist (missing only when the
/// artist is missing too), disc. The year is never tested. In the folder template the artist
/// counts as there when the file carries an album artist (folderArtist).
bool tagsUsable(const ID3Tags& tags, const QString& folderTemplate, const QString& fileTemplate,
                const Placeholders& placeholders = Placeholders::translated());

/// As tagsUsable, for the file template alone.
bool fileTagsUsable(const ID3Tags& tags, const QString& fileTemplate,
                    const Placeholders& placeholders = Placeholders::translated());

/// False when a value the folder template asks for is missing from the tags a folder's files
/// share (sharedTags): album, artist (folderArtist), album artist, genre, disc. Track and song
/// are never tested: folderName leaves them as written.
bool folderTagsUsable(const ID3Tags& shared, const QString& folderTemplate,
                      const Placeholders& placeholders = Placeholders::translated());

/// What the files of one album folder share, for naming the folder and searching its cover.
/// A file that lacks a field speaks against no one: the album, year, genre, disc and album
/// artist are what the files that hold one agree on (0 or empty where they differ). The
/// artist is the lead every file that names one credits: a guest on some tracks ("Band feat.
/// Guest", "Band ft. Guest", "Band featuring Guest", "Band (feat Guest)", "Band [with Guest]",
/// and beside a file of the lead alone "Band & Guest", "Band with Guest", "Band, Guest",
/// "Band x Guest", "Band vs. Guest") counts as the lead's track, and where two leads fit, the one
/// the most files name alone wins; "Simon & Garfunkel" on every track stays whole. Files of one
/// album whose artists share no lead, with no album artist, make a compilation; a compilation (so
/// found, or any file flagged) with no album artist goes by "Various Artists" (the name the cover
/// services file them under). Track and title are never shared. No files give empty tags.
ID3Tags sharedTags(const QList<ID3Tags>& files);

/// Albums by tags: for the files of one folder, the album each belongs to, as album artist
/// and album (letter case and runs of blanks ignored; the discs of a set share it). A file
/// without an album artist takes the one its album's other files name, when they name one; a
/// file without an album belongs to the folder's one album, or, with several, to none (an
/// empty key: such files make an album of their own). One key a file, in the same order.
QStringList tagAlbumKeys(const QList<ID3Tags>& files);

/// The artist an album folder is named after (%Artist in the folder template): the album
/// artist when there is one, "Soundtrack" for that genre, the artist otherwise.
QString folderArtist(const ID3Tags& tags);

/// The artist to search an album's cover by: the album artist, or the artist without one.
QString albumArtistOf(const ID3Tags& tags);

/// The pattern of characters and words whose presence in a tag value skips the file.
QString ignorePattern();

/// True when the ignore pattern matches the title, album, artist or genre.
bool holdsIgnoredPattern(const ID3Tags& tags);

/// A tag value made fit for a name: "/" and backslash become "_"; what shows nothing is
/// removed: the control characters (below U+0020, U+007F to U+009F), the format characters
/// (Cf: U+FEFF, U+200B, U+200D, U+00AD, the marks that change the direction of text, which
/// can make a name read as another, "evil\u202Egpj.mp3"), the line and paragraph separators
/// (Zl, Zp) and the Hangul fillers (U+3164 and its kin), which render blank. The look-alikes
/// of the dot and the slashes (fullwidth "．／＼", the dot leaders, the division and fraction
/// slashes) count as what they look like, so "．．／" gives ".._" and never a path.
QString safeValue(const QString& value);

/// The characters FAT, exFAT and NTFS refuse in a name that a template may hold: < > : " | ? *
/// and the backslash (tag values lose their slashes and control characters in safeValue).
bool isNonPortable(QChar c);

/// A name as the templates make it, finished: its leading spaces and dots go (a leading dot
/// would hide the file), and so do its trailing spaces. portable: the characters isNonPortable
/// names become "_", and trailing dots go too, which those file systems drop or refuse;
/// otherwise a trailing dot stays ("Wait..."). Empty when nothing is left.
QString finishedName(const QString& name, bool portable);

/// The file's new name, or an empty text when none can be given (the template yields nothing
/// but spaces and dots). Every placeholder, English or translated, is replaced in the order
/// track, two-digit track, disc, year, song, album, album artist, artist, genre, each tag value
/// made safe (safeValue); the result is finished (finishedName, portable as asked), then gets
/// the extension of currentName (a name or a path; the text after its last dot, as written, so
/// "x.MP3" keeps ".MP3").
QString fileName(const QString& fileTemplate, const ID3Tags& tags, const QString& currentName,
                 bool portable, const Placeholders& placeholders = Placeholders::translated());

/// The folder's new name, or an empty text when none can be given: disc, year, album, album
/// artist, artist (folderArtist), genre replaced (English or translated, values made safe);
/// track, two-digit track and song are left as written. Finished as fileName's are. Meant for
/// the tags the folder's files share (sharedTags).
QString folderName(const QString& folderTemplate, const ID3Tags& tags, bool portable,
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
