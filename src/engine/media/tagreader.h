#pragma once

#include "media/id3tags.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace TagLib {
class PropertyMap;
}

/// Reads the tags of MP3, Ogg Vorbis, FLAC and MP4/M4A files in-process with TagLib, and the
/// rules that turn tag texts into the values the renamer uses.
namespace TagReader {

/// The tags of the file at path, or nothing when it carries no tag at all: none of its tags
/// holds a value (the compilation flag alone is none), or it cannot be opened as the kind its
/// extension names (MediaFile::nameTiers() says which tags count). Each tag is read through its own
/// class, so a field of several values gives its first value ("piman" of artist=piman,
/// artist=jzig), never the values joined. MP3: ID3v2 (2.2 to 2.4), then APE, then ID3v1, field by
/// field: a field the ID3v2 tag holds is never taken from the others. Ogg and FLAC: the Vorbis
/// comment (a FLAC falls back to its ID3v2, then ID3v1 tag only when the comment holds no value).
/// MP4/M4A: the MP4 atoms. Only the tags are read, never the audio.
std::optional<ID3Tags> readTags(const QString& path);

/// As readTags, for a path given as the bytes the file system stores (names that are not
/// UTF-8 cannot be held in a QString and back).
std::optional<ID3Tags> readTagsAt(const QByteArray& encodedPath);

/// Takes every value still missing in tags from one tag's properties; the unified property
/// names let one function read ID3v2, APE, ID3v1, Vorbis comments and MP4 atoms alike. The
/// map must come from the tag's own class: TagLib's Tag::properties() is not virtual, and
/// through a Tag* it rebuilds the map from artist() and friends, which join the values. The
/// tag families (MediaFile) read their names through it.
void fillFrom(ID3Tags& tags, const TagLib::PropertyMap& properties);

/// The year in a date text: its first four digits in a row ("2004-05-06" -> 2004); 0 when
/// there are none.
int yearOf(const QString& date);

/// The track number in a track text: the number before "/" ("4/12" -> 4); 0 when there is
/// none.
int trackOf(const QString& track);

/// The compilation flag in a flag text: true for a number above 0 ("1") or "true", letter
/// case ignored.
bool compilationOf(const QString& flag);

/// A genre text with an ID3v1 genre number ("(17)", "17", "(17)Rock") resolved to the genre's
/// name; any other text as it stands. A number outside the list keeps the text after the
/// parenthesis, or the whole text when nothing follows.
QString genreOf(const QString& genre);

} // namespace TagReader
