#pragma once

#include <QString>

/// The kinds of audio file the program knows, by their names alone. The gain tools handle the
/// first four; the scanner reads them all.
namespace MediaKind {

enum class Kind { None, Mp3, Mp4, Ogg, Flac, Opus, Wav, Aiff, WavPack };

/// Kind of a file by its extension; letter case is ignored. ".ogg" and ".oga" are Ogg (Vorbis
/// or FLAC inside), ".mp4" and ".m4a" are MP4, ".aif" and ".aiff" AIFF, ".wv" WavPack.
Kind of(const QString& path);

/// Whether a gain tool handles kind (mp3gain, aacgain, vorbisgain, metaflac).
bool hasGainTool(Kind kind);

/// False for an Ogg file whose first stream is not Vorbis (FLAC or Opus inside an ".ogg"),
/// which vorbisgain cannot take; true when it is Vorbis or cannot be read (its tool then says
/// why). Reads the file's first page.
bool oggHoldsVorbis(const QString& path);

} // namespace MediaKind
