/*
 * Holds the arithmetic and the text formats of the scan. gainFor() takes a target such as
 * targetLufs() gives and caps the gain with peakLimit(), and the text functions format gains,
 * peaks and targets for the tags. markerText() joins the target and the choices into one string,
 * and carriesResult() rebuilds that string to compare it with a stored one, so a change to its
 * format makes files marked earlier count as not done. albums() groups the files of a run.
 */
#include "scan/scanrules.h"

#include "gain/gainrules.h"

#include <algorithm>
#include <cmath>

namespace ScanRules {

double targetLufs(int volume) {
    return -18.0 + (volume - 89);
}

double peakLimit(bool truePeak, const Choices& choices) {
    return choices.maxPeak.value_or(truePeak ? -1.0 : 0.0);
}

Gain gainFor(double lufs, double peak, double target, bool truePeak, const Choices& choices) {
    Gain result{target - lufs, false};
    using Clipping = RunSettings::Clipping;
    // The test of the peak also keeps zero and negative numbers away from log10 below.
    if (choices.clipping == Clipping::Off || peak <= 0 ||
        (choices.clipping == Clipping::PositiveGains && result.gain <= 0))
        return result;
    // The room left above the peak, in dB. At -23 LUFS with a target of -18, a sample peak of 0.8
    // and the default limit, the gain of 5 dB is cut to 1.94. A peak above 1.0 can make this
    // negative, so a positive gain may end up as a reduction.
    const double highest = peakLimit(truePeak, choices) - 20.0 * std::log10(peak);
    if (result.gain > highest) {
        result.gain = highest;
        result.lowered = true;
    }
    return result;
}

QString gainText(double gain) {
    // "-0.00" is what printf makes of a tiny negative number; players read it alike, but a
    // rerun compares texts.
    if (std::abs(gain) < 0.005)
        gain = 0;
    return QString::asprintf("%+.2f dB", gain);
}

QString peakText(double peak) {
    return QString::asprintf("%.6f", peak);
}

QString referenceText(double target) {
    return QString::asprintf("%.2f LUFS", target);
}

int opusQ78(double gain) {
    const double q78 = std::round((gain - 5.0) * 256.0);
    // Clamped while still a double, since converting a value beyond the range of int is undefined.
    // A gain of -6.52 gives -11.52 * 256 = -2949.12, kept as -2949.
    return int(std::clamp(q78, -32768.0, 32767.0));
}

QString opusGainText(double gain) {
    return QString::number(opusQ78(gain));
}

int opusHeaderQ78(double gain) {
    return int(std::clamp(std::round(gain * 256.0), -32768.0, 32767.0));
}

QString markerText(double target, bool albumMode, bool truePeak, const Choices& choices,
                   bool opus) {
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(referenceText(target),
                            albumMode ? QStringLiteral("album") : QStringLiteral("track"),
                            truePeak ? QStringLiteral("true-peak") : QStringLiteral("sample-peak"));
    using Clipping = RunSettings::Clipping;
    if (choices.clipping == Clipping::Off)
        text += QLatin1String(" clip-off");
    else if (choices.clipping == Clipping::Always)
        text += QLatin1String(" clip-always");
    // With clipping off the limit is left out, since gainFor() then returns before using it.
    if (choices.clipping != Clipping::Off && choices.maxPeak)
        text += QString::asprintf(" max %.2f dB", *choices.maxPeak);
    if (opus && choices.opusGain == RunSettings::OpusGain::R128AndReplayGain)
        text += QLatin1String(" opus-replaygain");
    else if (opus && choices.opusGain == RunSettings::OpusGain::HeaderGain)
        text += QLatin1String(" opus-header");
    return text;
}

bool carriesResult(const StoredTags& tags, double target, bool albumMode, bool truePeak,
                   const Choices& choices) {
    return tags.marker == markerText(target, albumMode, truePeak, choices, tags.opus) &&
           tags.trackGain && (!albumMode || tags.albumGain);
}

QList<Album> albums(const QStringList& files, bool albumPerFolder,
                    const QHash<QString, QString>& tagAlbums) {
    QList<Album> result;
    for (const QString& file : files) {
        const MediaKind::Kind kind = MediaKind::of(file);
        if (kind == MediaKind::Kind::None)
            continue;
        // The kinds of one album share it: its listener hears them one after the other.
        const QString folder = albumPerFolder ? GainRules::albumFolderOf(file) : QString();
        // A file missing from the hash gets a default QString, so such files of one folder share
        // an album.
        const QString tagAlbum = tagAlbums.value(file);
        auto album = std::find_if(result.begin(), result.end(), [&](const Album& a) {
            return a.folder == folder && a.tagAlbum == tagAlbum;
        });
        if (album == result.end())
            result.append({kind, folder, tagAlbum, {file}});
        else
            album->files.append(file);
    }
    return result;
}

} // namespace ScanRules
