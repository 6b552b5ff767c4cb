#pragma once

#include "base/mediakind.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

/// Reads and writes the front cover picture inside audio files with TagLib, in the place each
/// kind keeps it: an ID3v2 APIC frame of type 3 in MP3, WAV and AIFF; a PICTURE metadata block
/// in FLAC; a METADATA_BLOCK_PICTURE comment in Ogg Vorbis, Ogg FLAC and Opus; the covr atom in
/// MP4, whose pictures have no type, so the first one counts as the front cover; the APE item
/// "Cover Art (Front)" in WavPack (each family's class holds its way). The writes change the
/// file in place: the caller writes a copy and renames it over the original (PictureWrite).
/// Safe to call from worker threads on different files.
namespace PictureTags {

struct Picture {
    QByteArray data;
    /// "image/jpeg", "image/png", ...; when empty, the type is told from the bytes.
    QString mimeType;
    /// In pixels; when empty, read from the bytes.
    QSize size;
};

/// The front cover the file at name carries (the largest if several say front cover; in MP4,
/// whose covr has no type, the first picture), with its size in pixels read from the image
/// itself (no full decode) and its type as the file names it or, where it names none, as the
/// bytes show it; nothing when it carries none or TagLib cannot read the file.
std::optional<Picture> frontCover(const char* name, MediaKind::Kind kind);

/// Puts picture into the file at name as its only front cover, in place: ID3v2 APIC type 3
/// (in the ID3v2 version the file has; WAV and AIFF in their ID3v2 tag), the FLAC PICTURE
/// block (and none left in its Vorbis comment), METADATA_BLOCK_PICTURE in Ogg Vorbis, Ogg
/// FLAC and Opus, the first covr picture in MP4 (JPEG, PNG, GIF or BMP), the APE item
/// "Cover Art (Front)" in WavPack. Other pictures, every other tag and the audio stay as they
/// were. False when the picture is empty or of no type the file can hold, or TagLib cannot
/// read or save the file.
bool applyTo(const char* name, MediaKind::Kind kind, const Picture& picture);

/// True when the file at name carries data and nothing else as its front cover: exactly one
/// picture says front cover and holds these bytes (in MP4 the first picture does).
bool carries(const char* name, MediaKind::Kind kind, const QByteArray& data);

/// The type of an image by its first bytes: "image/jpeg", "image/png", "image/gif",
/// "image/bmp", "image/webp"; empty for anything else.
QString mimeTypeOf(const QByteArray& data);

/// The size in pixels of the image in data as its header says (no full decode); empty when it
/// is no image Qt can read.
QSize imageSize(const QByteArray& data);

/// What the header of an image says, without decoding it.
struct ImageHeader {
    QSize size;
    /// Bits per pixel, alpha included; 0 when the header does not say.
    int depth = 0;
};
ImageHeader headerOf(const QByteArray& data);

/// A picture as a file names it: its type told from the bytes where the file names none, its
/// size read from them.
Picture found(const QByteArray& data, const QString& mimeType);

} // namespace PictureTags
