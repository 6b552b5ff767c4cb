#pragma once

#include "media/gaintags.h"
#include "scan/scanrules.h"

#include <QString>

#include <optional>

/// The scanner's result in a file's tags: the ReplayGain tags (R128_* in Opus) and the marker
/// that tells a rerun which target, mode and peak they are for, read and written through
/// GainTags. Safe to call from worker threads on different files.
namespace ScanTags {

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

using WriteResult = GainTags::WriteResult;

/// Writes the values into path and drops the ReplayGain tags they replace (the album ones in
/// track mode; REPLAYGAIN_REFERENCE_LOUDNESS, which GStreamer misreads; every REPLAYGAIN_* in
/// Opus unless values.choices asks for them beside R128_*). With the header's output gain
/// chosen for Opus, the header gains by ScanRules::opusHeaderQ78 of the track gain (the album
/// gain in album mode) and the R128_* comments are relative to it. Other tags, pictures
/// and the audio stay as they are; the file is written as GainTags::write() writes. With a
/// log (the run's journal), what the write replaces is written down in it first.
WriteResult write(const QString& path, const Values& values, WriteLog* log = nullptr);

/// What the rerun rule looks at in the tags of path, read without the audio; nothing when
/// TagLib cannot read the file.
std::optional<ScanRules::StoredTags> readStored(const QString& path);

/// True when path already carries this scanner's result for target, mode and peak. MP3 and
/// FLAC files are looked at through carriesResultQuickly first, TagLib reads the rest.
bool carriesResult(const QString& path, double target, bool albumMode, bool truePeak,
                   const ScanRules::Choices& choices = ScanRules::Choices());

/// The same answer read from the bytes of an MP3's ID3v2 tag or a FLAC's Vorbis comment block
/// without TagLib (GainTags::readQuickly), for reruns over many files: true only where
/// TagLib's reading would say so; false also when it is unsure, and TagLib must then tell.
bool carriesResultQuickly(const QString& path, double target, bool albumMode, bool truePeak,
                          const ScanRules::Choices& choices = ScanRules::Choices());

} // namespace ScanTags
