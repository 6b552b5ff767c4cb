#pragma once

#include "base/mediakind.h"
#include "media/gaintags.h"
#include "settings/runsettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

/// The rules of the loudness scanner that need no file: the target, the gain, the clipping
/// limit, the texts its tags hold and how a rerun knows a file it gained before. ReplayGain 2.0
/// puts 89 dB at -18 LUFS; the volume setting moves the target one to one.
namespace ScanRules {

/// The loudness a file is gained to for volume (80..99 dB): 89 dB is -18 LUFS.
double targetLufs(int volume);

/// A gain worked out for one measurement.
struct Gain {
    double gain = 0;
    /// The gain was lowered to keep the peak below the clipping limit.
    bool lowered = false;
};

/// The choices of a scan beside its target, mode and peak: how clipping is kept off and where
/// an Opus file's gain goes.
struct Choices {
    RunSettings::Clipping clipping = RunSettings::Clipping::PositiveGains;
    std::optional<double> maxPeak;
    RunSettings::OpusGain opusGain = RunSettings::OpusGain::R128;

    static Choices of(const RunSettings& settings) {
        return {settings.clipping, settings.maxPeak, settings.opusGain};
    }
};

/// The peak limit in dB: choices.maxPeak, else 0 dBFS, or -1 dBTP for true peaks (room for
/// the overs a lossy decoder or a resampler makes).
double peakLimit(bool truePeak, const Choices& choices = Choices());

/// gain = target - loudness; then, as choices.clipping says (by default only a positive gain),
/// the gain is lowered so that peak times gain stays at or below peakLimit(). Off changes no
/// gain. peak is linear (1.0 is full scale); a peak of 0 limits nothing.
Gain gainFor(double lufs, double peak, double target, bool truePeak,
             const Choices& choices = Choices());

/// The texts of the ReplayGain tags, as rsgain and loudgain write them: "-6.52 dB", "0.988553".
QString gainText(double gain);
QString peakText(double peak);
/// A loudness as the marker holds it: "-18.00 LUFS". (Older versions wrote it into
/// REPLAYGAIN_REFERENCE_LOUDNESS too; GStreamer reads that tag as a level in dB and then drops
/// the gain, so it is no longer written and a rewrite removes it.)
QString referenceText(double target);

/// Opus keeps no ReplayGain: R128_TRACK_GAIN and R128_ALBUM_GAIN hold a Q7.8 number (a gain in
/// 1/256 dB) that brings the decoded output (the header's output gain applied) to -23 LUFS. The
/// header's output gain is left alone. A gain worked out for the -18 LUFS scale is 5 dB too
/// loud on that scale, so the tag gets gain - 5, which keeps the volume setting's offset for
/// Opus as for every other kind. Clamped to what a 16-bit number holds.
int opusQ78(double gain);
/// The tag text of opusQ78(gain): "-1234".
QString opusGainText(double gain);
/// With RunSettings::OpusGain::HeaderGain: what the header's output gain gains by, in 1/256
/// dB, so that the decoded output reaches the target itself (gain on the -18 LUFS scale, not
/// the R128 one); the R128_* comments are then written relative to the new output.
int opusHeaderQ78(double gain);

/// The tag that tells a rerun that this scanner wrote a file's gain, and for which target,
/// mode and peak: SONVEL_REPLAYGAIN = "-18.00 LUFS track sample-peak". The gain tools never
/// write it, so a file they gained is measured again; a file scanned for another target, in
/// the other mode or with the other peak is measured again too. Choices other than the
/// defaults follow as words ("clip-off", "clip-always", "max -1.50 dB", and for Opus
/// "opus-replaygain" or "opus-header"), so the defaults keep the marker older versions wrote.
inline constexpr const char* markerKey = GainTags::markerKey;
QString markerText(double target, bool albumMode, bool truePeak, const Choices& choices = Choices(),
                   bool opus = false);

/// What the tags of a file hold, as far as a rerun looks at them (keys upper case).
using StoredTags = GainTags::Stored;

/// True when the tags hold this scanner's result for the target, mode and peak of the run:
/// the marker matches and the gains it stands for are there (the album gain in album mode).
bool carriesResult(const StoredTags& tags, double target, bool albumMode, bool truePeak,
                   const Choices& choices = Choices());

/// The files of a scan that make one album.
struct Album {
    /// The kind of its first file; an album may hold several.
    MediaKind::Kind kind = MediaKind::Kind::None;
    /// The album folder; empty when the run is one album.
    QString folder;
    /// The album its files' tags name inside the folder (tagAlbums); empty without.
    QString tagAlbum;
    QStringList files;
};

/// Splits files into albums, whatever their kinds: the files of one album folder (a disc
/// folder joins its parent), or with albumPerFolder off the whole run. Where tagAlbums names
/// an album for a file (albums by tags), the files of one folder are split by it too. Albums
/// come in the order of their first file; files of no known kind are left out.
QList<Album> albums(const QStringList& files, bool albumPerFolder,
                    const QHash<QString, QString>& tagAlbums = QHash<QString, QString>());

} // namespace ScanRules
