#pragma once

#include "media/writelog.h"
#include "settings/runsettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// The gain fields inside media files, in the place each kind keeps them: ID3v2 TXXX frames in
/// MP3 (in the ID3v2 version the file has), WAV and AIFF; freeform
/// "----:com.apple.iTunes:replaygain_*" atoms in MP4; Vorbis comments in FLAC, Ogg Vorbis and
/// Ogg FLAC; R128_* comments in Opus; an APE tag in WavPack (each family's class holds its
/// way). What the fields say is the scanner's business (ScanTags). Safe to call from worker
/// threads on different files.
namespace GainTags {

/// The keys, upper case as Vorbis comments and APE items hold them; MP4 and ID3v2 writers
/// differ in case, so every look-up ignores it.
inline constexpr const char* trackGainKey = "REPLAYGAIN_TRACK_GAIN";
inline constexpr const char* trackPeakKey = "REPLAYGAIN_TRACK_PEAK";
inline constexpr const char* albumGainKey = "REPLAYGAIN_ALBUM_GAIN";
inline constexpr const char* albumPeakKey = "REPLAYGAIN_ALBUM_PEAK";
inline constexpr const char* referenceKey = "REPLAYGAIN_REFERENCE_LOUDNESS";
inline constexpr const char* opusTrackKey = "R128_TRACK_GAIN";
inline constexpr const char* opusAlbumKey = "R128_ALBUM_GAIN";
/// The scanner's marker (ScanRules::markerText says what it holds).
inline constexpr const char* markerKey = "SONVEL_REPLAYGAIN";

/// One key and its text; an empty text removes the key.
struct Item {
    QString key;
    QString text;
};

/// What the tags of a file hold, as far as a rerun looks at them (keys upper case).
struct Stored {
    QString marker;
    bool trackGain = false;
    bool albumGain = false;
    /// An Opus file: the gains are its R128_* comments, and its marker names the Opus choice.
    bool opus = false;
};

/// What write() puts into one file.
struct Write {
    /// The items of every kind but Opus, and those of Opus.
    QList<Item> items;
    QList<Item> opusItems;
    /// Opus: what the header's output gain gains by, in 1/256 dB, when it is to gain.
    std::optional<int> opusHeaderGain;
    /// The ID3v2 version of MP3, WAV and AIFF files.
    RunSettings::Id3Version id3Version = RunSettings::Id3Version::Keep;
    /// Whether the tags of the written copy hold what the write meant.
    std::function<bool(const Stored& stored)> holds;
};

/// How a write ended: done, or why not (the file is then as it was, no copy left behind).
struct WriteResult {
    bool written = false;
    QString why;
};

/// Writes what into path: its items (opusItems in Opus) set or removed, the Opus header
/// gained by opusHeaderGain; other tags, pictures and the audio stay as they are. The new
/// file is made as a hidden copy beside the old one, synced, given the old one's mode and
/// modification time and renamed over it, so a crash leaves one or the other (TagWrite); a
/// copy whose tags what.holds refuses does not take the file's place. A symbolic link is
/// followed and the file it names is written. With a log (the run's journal), what the
/// write replaces is written down in it first.
WriteResult write(const QString& path, const Write& what, WriteLog* log = nullptr);

/// What the tags of path hold, read without the audio; nothing when TagLib cannot read the
/// file.
std::optional<Stored> read(const QString& path);

/// The same read from the bytes of an MP3's ID3v2 tag or a FLAC's Vorbis comment block
/// without TagLib, for reruns over many files; nothing when it is unsure (another kind, an
/// unusual tag), and TagLib must then tell. Where it answers, TagLib's reading would find the
/// same marker and gains.
std::optional<Stored> readQuickly(const QString& path);

/// Why the Vorbis comment block of the FLAC file at path does not hold what it claims (more
/// tags than it has room for, a length past its end); empty when it does, when it has none or
/// when path is no FLAC. TagLib reads what it can of such a block and a save writes that
/// alone back, so a write must not go ahead.
QString flacCommentFault(const QString& path);

/// For the gain tools: true when the FLAC file at path carries REPLAYGAIN_TRACK_GAIN and
/// REPLAYGAIN_TRACK_PEAK, and in album mode REPLAYGAIN_ALBUM_GAIN and REPLAYGAIN_ALBUM_PEAK
/// too, so metaflac need not analyse it again.
bool flacCarriesReplayGain(const QString& path, bool albumMode);

/// The REPLAYGAIN_* Vorbis comments of the FLAC or Ogg Vorbis file at path, key upper case
/// to its values (what vorbisgain and metaflac replace); empty when it has none, nothing
/// when TagLib cannot read it.
std::optional<QHash<QString, QStringList>> replayGainFields(const QString& path);

/// Gives the FLAC or Ogg Vorbis file at path the REPLAYGAIN_* comments of fields again, and
/// none other; everything else stays. Written as write() writes, without a journal.
WriteResult restoreReplayGain(const QString& path, const QHash<QString, QStringList>& fields);

/// Takes REPLAYGAIN_REFERENCE_LOUDNESS out of the FLAC file at path, as metaflac writes it:
/// GStreamer reads it as a reference level and drops the file's gain. Nothing is written when
/// the file has none.
WriteResult dropReferenceLoudness(const QString& path);

} // namespace GainTags
