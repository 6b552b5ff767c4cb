/*
 * Turns a scan's gains into tag items for GainTags and tells whether a file already holds them.
 * write() prepares one item list for Opus and one for the other kinds, along with a check that
 * compares stored tags with the same values. carriesResult() tries the quick read first and falls
 * back on the full one. Writing and checking both go through ScanRules::markerText(), so the
 * marker written and the marker expected agree.
 */
#include "scan/scantags.h"

#include <algorithm>

namespace ScanTags {

namespace {

using GainTags::albumGainKey;
using GainTags::albumPeakKey;
using GainTags::Item;
using GainTags::opusAlbumKey;
using GainTags::opusTrackKey;
using GainTags::referenceKey;
using GainTags::trackGainKey;
using GainTags::trackPeakKey;

// Whether albumGain is set decides album mode here. An item with a default QString stands for a
// tag to remove, which is why the album keys are listed in track mode too.
QList<Item> itemsFor(const Values& values, bool opus) {
    const bool album = values.albumGain.has_value();
    QList<Item> items;
    const QString marker =
        ScanRules::markerText(values.target, album, values.truePeak, values.choices, opus);
    using OpusGain = RunSettings::OpusGain;
    const OpusGain opusGain = values.choices.opusGain;
    const bool replayGain = !opus || opusGain == OpusGain::R128AndReplayGain;
    if (opus) {
        // With the header gained, the comments say what is left to gain after it.
        const int header =
            opusGain == OpusGain::HeaderGain
                ? ScanRules::opusHeaderQ78(album ? *values.albumGain : values.trackGain)
                : 0;
        // In header mode with a track gain of -6.52 dB and no album gain, header is -1669 and the
        // comment becomes -2949 + 1669 = -1280, which is -5 dB. The difference is clamped again
        // because it can leave the 16-bit range even when both parts fit.
        const auto r128 = [header](double gain) {
            return QString::number(std::clamp(ScanRules::opusQ78(gain) - header, -32768, 32767));
        };
        items << Item{QLatin1String(opusTrackKey), r128(values.trackGain)}
              << Item{QLatin1String(opusAlbumKey), album ? r128(*values.albumGain) : QString()};
    }
    if (replayGain) {
        items << Item{QLatin1String(trackGainKey), ScanRules::gainText(values.trackGain)}
              << Item{QLatin1String(trackPeakKey), ScanRules::peakText(values.trackPeak)}
              << Item{QLatin1String(albumGainKey),
                      album ? ScanRules::gainText(*values.albumGain) : QString()}
              << Item{QLatin1String(albumPeakKey),
                      album ? ScanRules::peakText(values.albumPeak.value_or(values.trackPeak))
                            : QString()};
    } else {
        for (const char* key : {trackGainKey, trackPeakKey, albumGainKey, albumPeakKey})
            items << Item{QLatin1String(key), QString()};
    }
    // Read by GStreamer as a level in dB, which makes it drop the gain: never written.
    items << Item{QLatin1String(referenceKey), QString()};
    items << Item{QLatin1String(ScanRules::markerKey), marker};
    return items;
}

} // namespace

WriteResult write(const QString& path, const Values& values, WriteLog* log) {
    GainTags::Write what;
    what.items = itemsFor(values, false);
    what.opusItems = itemsFor(values, true);
    if (values.choices.opusGain == RunSettings::OpusGain::HeaderGain)
        what.opusHeaderGain = ScanRules::opusHeaderQ78(values.albumGain.value_or(values.trackGain));
    what.id3Version = values.id3Version;
    // The lambda holds values by reference, so it must not be called once the caller's values are
    // gone.
    what.holds = [&values](const ScanRules::StoredTags& stored) {
        return ScanRules::carriesResult(stored, values.target, values.albumGain.has_value(),
                                        values.truePeak, values.choices);
    };
    return GainTags::write(path, what, log);
}

std::optional<ScanRules::StoredTags> readStored(const QString& path) {
    return GainTags::read(path);
}

bool carriesResultQuickly(const QString& path, double target, bool albumMode, bool truePeak,
                          const ScanRules::Choices& choices) {
    const std::optional<GainTags::Stored> quick = GainTags::readQuickly(path);
    // The expected marker is built without the Opus flag, so a stored marker that ends in an Opus
    // word does not match here and is left to the full read.
    return quick && !quick->marker.isEmpty() && quick->trackGain &&
           (!albumMode || quick->albumGain) &&
           quick->marker == ScanRules::markerText(target, albumMode, truePeak, choices);
}

bool carriesResult(const QString& path, double target, bool albumMode, bool truePeak,
                   const ScanRules::Choices& choices) {
    if (carriesResultQuickly(path, target, albumMode, truePeak, choices))
        return true;
    const std::optional<ScanRules::StoredTags> stored = readStored(path);
    // Here the Opus flag comes from the stored tags, so the Opus words are compared as well.
    return stored && ScanRules::carriesResult(*stored, target, albumMode, truePeak, choices);
}

} // namespace ScanTags
