#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

/// Real audio files tagged at test time by tools other than the program's tag reader: id3v2
/// (both tag versions, or one of them), lame's own ID3v2 writer (UTF-16 frames), mutagen,
/// metaflac and vorbiscomment.
namespace TagFixtures {

/// Tag values as handed to the tagging tool; an empty value is not written at all.
struct Tags {
    Tags(QString artist = QString(), QString title = QString(), QString album = QString(),
         QString year = QString(), QString track = QString(), QString genre = QString())
        : artist(artist)
        , title(title)
        , album(album)
        , year(year)
        , track(track)
        , genre(genre) {}
    QString artist;
    QString title;
    QString album;
    QString year;
    QString track;
    QString genre;
};

enum class Writer {
    Both,   // id3v2: an ID3v1 and an ID3v2 tag
    V2Only, // id3v2 -2
    V1Only, // id3v2 -1
    Utf16,  // lame --id3v2-only --id3v2-utf16, at encoding time
    None    // no tag at all
};

/// Writes a one-second MP3 to path (its folder must exist) and tags it. False on any failure.
bool makeMp3(const QString& path, const Tags& tags, Writer writer = Writer::Both);

/// Tags path with mutagen (tests/common/mutagentag.py, whose header lists the items such as
/// "id3:TIT2=Title", "ape:Album=A", "mp4:trkn=3/9", "v1"). False on any failure.
bool tagWithMutagen(const QString& path, const QStringList& items);

/// Writes a short tone to path (the kind after its extension, see AudioFixtures::makeAudio) and
/// tags it with tool: "mutagen" takes the items of tagWithMutagen, any other program (id3v2,
/// "metaflac" with --set-tag=..., "vorbiscomment" with -w -t ...) is run with arguments and the
/// path last; no tool leaves the file untagged. False on any failure.
bool makeTagged(const QString& path, const QString& tool, const QStringList& arguments);

/// count one-second MP3s below root, perFolder to a folder ("album 1", "album 2", ...), each a
/// copy of one encoding, tagged by a single mutagen process (ID3v2.4: artist "Band <a>", album
/// "Album <a>", title "Song <n>", track) so that a large collection is made in a moment.
/// Returns the paths in order, or nothing on any failure.
QStringList makeManyMp3(const QString& root, int count, int perFolder);

/// Runs a program to its end; true when it started, exited normally with code 0.
bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

/// Relative path (from root) -> SHA-1 of the contents, for every file below root.
QMap<QString, QByteArray> fileHashes(const QString& root);

/// Relative paths of every folder below root, sorted.
QStringList folders(const QString& root);

/// Relative paths of every file and folder below root (hidden ones left out), sorted.
QStringList tree(const QString& root);

/// What a run may change below root, to compare before and after: every folder, and every
/// file with the SHA-1 of its contents.
QStringList snapshot(const QString& root);

/// The contents of a file; empty when it cannot be read.
QByteArray contents(const QString& path);

} // namespace TagFixtures
