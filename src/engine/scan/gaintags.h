#pragma once

#include "journal/renamejournal.h"
#include "scan/scanrules.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

/// Reads and writes the scanner's gain tags with TagLib, in the place each kind keeps them:
/// ID3v2 TXXX frames in MP3 (in the ID3v2 version the file has), WAV and AIFF; freeform
/// "----:com.apple.iTunes:replaygain_*" atoms in MP4; Vorbis comments in FLAC, Ogg Vorbis and
/// Ogg FLAC; R128_* comments in Opus; an APE tag in WavPack. Safe to call from worker threads
/// on different files.
namespace GainTags {

/// What is written into one file.
struct Values {
    double trackGain = 0;
    double trackPeak = 0;
    /// Album mode only.
    std::optional<double> albumGain;
    std::optional<double> albumPeak;
    /// The target in LUFS, for the rerun marker.
    double target = -18;
    bool truePeak = false;
    /// The clipping and Opus choices the gains were worked out with, for the marker; where
    /// an Opus file's gain goes.
    ScanRules::Choices choices;
    /// The ID3v2 version of MP3, WAV and AIFF files.
    RunSettings::Id3Version id3Version = RunSettings::Id3Version::Keep;
};

/// How a write ended: done, or why not (the file is then as it was, no copy left behind).
struct WriteResult {
    bool written = false;
    QString why;
};

/// Writes the values into path and drops the ReplayGain tags they replace (the album ones in
/// track mode; REPLAYGAIN_REFERENCE_LOUDNESS, which GStreamer misreads; every REPLAYGAIN_* in
/// Opus unless values.choices asks for them beside R128_*). With the header's output gain
/// chosen for Opus, the header gains by ScanRules::opusHeaderQ78 of the track gain (the album
/// gain in album mode) and the R128_* comments are relative to it. Other tags, pictures
/// and the audio stay as they are. The new file is made as a hidden copy beside the old one,
/// synced, given the old one's mode and modification time and renamed over it, so a crash
/// leaves one or the other (TagWrite). A symbolic link is followed and the file it names is
/// written. With a journal, what the write replaces is written down in it first.
WriteResult write(const QString& path, const Values& values, RenameJournal* journal = nullptr);

/// What the rerun rule looks at in the tags of path, read without the audio; nothing when
/// TagLib cannot read the file.
std::optional<ScanRules::StoredTags> readStored(const QString& path);

/// True when path already carries this scanner's result for target, mode and peak. MP3 and
/// FLAC files are looked at through carriesResultQuickly first, TagLib reads the rest.
bool carriesResult(const QString& path, double target, bool albumMode, bool truePeak,
                   const ScanRules::Choices& choices = ScanRules::Choices());

/// The same answer read from the bytes of an MP3's ID3v2 tag or a FLAC's Vorbis comment block
/// without TagLib, for reruns over many files: true only where TagLib's reading would say so;
/// false also when it is unsure (another kind, an unusual tag), and TagLib must then tell.
bool carriesResultQuickly(const QString& path, double target, bool albumMode, bool truePeak,
                          const ScanRules::Choices& choices = ScanRules::Choices());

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
