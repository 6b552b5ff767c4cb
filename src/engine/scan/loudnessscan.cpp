/*
 * Decodes the best audio stream of a file through FFmpeg and either measures its loudness and peak
 * or only counts how far its audio goes. measure() and reach() are both thin calls of decode(),
 * which pulls packets, drains the decoder after each one and hands every frame to its feed lambda;
 * the first frame there builds the meter and fixes the channel count. What went wrong is gathered
 * on the way and judged at the end against the announced length. A measured file keeps its meter
 * in its State, so albumLoudness() can later gate the blocks of several files together without
 * decoding them again.
 */
#include "scan/loudnessscan.h"
#include "scan/loudnessmeter.h"

#include <QFile>
#include <QHash>
#include <QList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdint>
#include <vector>

namespace LoudnessScan {

// Held through the pointer makeState() gives, so the meter's gated blocks outlive the decoding
// that filled them.
struct Meter {
    LoudnessMeter meter;
};

namespace {

// The buffer starts zeroed and has the size FFmpeg sets for its messages, so the text is
// terminated whatever the code.
QString avText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// FFmpeg's free functions take the address of a pointer and null it. Here and in the deleters
// below that is the operator's own copy, as unique_ptr has already let go of its pointer.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Gives an empty State when the meter refuses the channel count or rate, so a State that is set
// holds a meter that can be fed.
State makeState(unsigned channels, unsigned long rate, bool truePeak) {
    auto meter = std::make_shared<Meter>(Meter{LoudnessMeter(int(channels), int(rate), truePeak)});
    return meter->meter.valid() ? meter : State();
}

// The meter weighs channels by their place; FFmpeg says which loudspeaker each one feeds.
// Without FFmpeg's order the meter's own map by index stands: L R C LFE Ls Rs.
void mapChannels(LoudnessMeter& meter, const AVChannelLayout& layout) {
    // A lone channel counts in full whatever loudspeaker it is marked for: marked as LFE it would
    // otherwise weigh 0, and the file would measure as silence.
    if (layout.nb_channels == 1) {
        meter.setWeight(0, 1.0);
        return;
    }
    if (layout.order != AV_CHANNEL_ORDER_NATIVE)
        return;
    // The index in the layout is also the channel's place in the decoded samples, so weight i
    // meets the samples of channel i.
    for (int i = 0; i < layout.nb_channels; ++i) {
        double weight = 1.0;
        switch (av_channel_layout_channel_from_index(&layout, i)) {
        case AV_CHAN_BACK_LEFT:
        case AV_CHAN_SIDE_LEFT:
        case AV_CHAN_BACK_RIGHT:
        case AV_CHAN_SIDE_RIGHT:
            weight = LoudnessMeter::surroundWeight;
            break;
        case AV_CHAN_LOW_FREQUENCY:
            weight = 0.0;
            break;
        default:
            // The front ones and every further loudspeaker count as front ones.
            weight = 1.0;
            break;
        }
        meter.setWeight(i, weight);
    }
}

// The result carries no State, so a file that failed has nothing to add to an album.
Measurement failed(Measurement::Result result, const QString& why) {
    Measurement measurement;
    measurement.result = result;
    measurement.why = why;
    return measurement;
}

} // namespace

namespace {

// Decodes path to its end; with meter, measures it as well. reach, when given, learns how far
// the audio went and the tags FFmpeg read.
Measurement decode(const QString& path, bool truePeak, const std::atomic<bool>* stop, bool meter,
                   Reach* reach) {
    // A null stop means the decoding can't be interrupted. Relaxed order is enough, since the flag
    // stands alone and announces no other data.
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    // This level holds for the whole process, not only for this file; errors reach the caller as
    // text in why instead.
    av_log_set_level(AV_LOG_QUIET);

    const QByteArray name = QFile::encodeName(path);
    // A raw pointer at first, because avformat_open_input frees the context itself when it fails;
    // only an opened one goes to the unique_ptr.
    AVFormatContext* opened = nullptr;
    int error = avformat_open_input(&opened, name.constData(), nullptr, nullptr);
    if (error < 0)
        return failed(Measurement::Result::NotDecodable, avText(error));
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    error = avformat_find_stream_info(format.get(), nullptr);
    if (error < 0)
        return failed(Measurement::Result::NotDecodable, avText(error));

    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return failed(Measurement::Result::NotDecodable,
                      index == AVERROR_DECODER_NOT_FOUND
                          ? QStringLiteral("no decoder for its audio")
                          : QStringLiteral("no audio stream"));
    AVStream* stream = format->streams[index];
    // Tags are gathered before anything is decoded, so the caller has them even when the audio
    // turns out broken. Keys are lowercased, so "TITLE" and "Title" are the same tag.
    if (reach) {
        for (const AVDictionary* dictionary : {format->metadata, stream->metadata}) {
            const AVDictionaryEntry* entry = nullptr;
            while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
                reach->tags.insert(QString::fromUtf8(entry->key).toLower(),
                                   QString::fromUtf8(entry->value));
        }
    }
    // Lets the demuxer skip what isn't wanted, such as cover pictures or video. Not every demuxer
    // heeds it, so the read loop still checks each packet's stream.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (int(i) != index)
            format->streams[i]->discard = AVDISCARD_ALL;
    }

    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return failed(Measurement::Result::NotDecodable, avText(AVERROR(ENOMEM)));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    decoder->thread_count = 1; // the scanner runs a file per thread already
    error = avcodec_open2(decoder.get(), codec, nullptr);
    if (error < 0)
        return failed(Measurement::Result::NotDecodable, avText(error));
    if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0)
        return failed(Measurement::Result::NotDecodable, QStringLiteral("no sample rate"));

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    // The format the resampler was built for. It starts as none, so the first frame that needs
    // converting builds one, and later frames of that format use it again.
    AVSampleFormat resamplerFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout layout = {};
    State state;
    // Floats of the rare formats the meter does not take as they come.
    std::vector<float> floats;
    qint64 frames = 0;
    QString brokenWhy;
    // A damaged frame here and there is passed over, as players do; the file fails when the
    // audio then falls short of its length, or nothing decodes at all.
    QString decodeError;
    // Tells a frame that feed() refused, which ends the reading, from a decoder's error, which is
    // passed over. drain() returns a negative code for both.
    bool conversionFailed = false;

    // The meter takes 16- and 32-bit integers, floats and doubles, planar or interleaved: the
    // decoders' samples go in where they lie. Only the rare other formats (8-bit, 64-bit
    // integers) go through libswresample, to floats.
    const auto add = [&](AVFrame* decoded, int channels) -> bool {
        LoudnessMeter& meter = state->meter;
        LoudnessMeter::Samples samples;
        // extended_data lists every plane, while the frame's data array has room for eight only.
        samples.planes = decoded->extended_data;
        samples.frames = size_t(decoded->nb_samples);
        // With one channel both arrangements are the same run of samples in the first plane, so
        // mono goes the interleaved way.
        samples.planar = av_sample_fmt_is_planar(AVSampleFormat(decoded->format)) && channels > 1;
        switch (av_get_packed_sample_fmt(AVSampleFormat(decoded->format))) {
        case AV_SAMPLE_FMT_FLT:
            samples.format = LoudnessMeter::Format::Float;
            break;
        case AV_SAMPLE_FMT_S16:
            samples.format = LoudnessMeter::Format::S16;
            break;
        case AV_SAMPLE_FMT_S32:
            samples.format = LoudnessMeter::Format::S32;
            break;
        case AV_SAMPLE_FMT_DBL:
            samples.format = LoudnessMeter::Format::Double;
            break;
        default: {
            if (resamplerFormat != decoded->format) {
                SwrContext* made = nullptr;
                if (swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_FLT, decoded->sample_rate,
                                        &layout, AVSampleFormat(decoded->format),
                                        decoded->sample_rate, 0, nullptr) < 0 ||
                    swr_init(made) < 0) {
                    swr_free(&made);
                    return false;
                }
                resampler.reset(made);
                resamplerFormat = AVSampleFormat(decoded->format);
            }
            // The rate stays the same on both sides, so a frame gives no more samples than it
            // brought: 1024 frames of 2 channels need 2048 floats.
            floats.resize(samples.frames * size_t(channels));
            uint8_t* out = reinterpret_cast<uint8_t*>(floats.data());
            const int converted = swr_convert(resampler.get(), &out, decoded->nb_samples,
                                              const_cast<const uint8_t**>(decoded->extended_data),
                                              decoded->nb_samples);
            if (converted < 0)
                return false;
            // This array lives only to the end of the block, so the meter is fed here and not by
            // the common call below.
            const uint8_t* const planes[1] = {out};
            samples.format = LoudnessMeter::Format::Float;
            samples.planar = false;
            samples.planes = planes;
            samples.frames = size_t(converted);
            meter.add(samples);
            frames += converted;
            return true;
        }
        }
        meter.add(samples);
        frames += qint64(samples.frames);
        return true;
    };

    // Frames with their channel order and rate kept.
    bool started = false;
    int channels = 0;
    // Returns false for a frame that can't be used, which ends the decoding. Without a meter it
    // only counts frames, but holds the channel count to the first frame's just as strictly.
    const auto feed = [&](AVFrame* decoded) -> bool {
        if (!meter) {
            if (!started) {
                if (decoded->ch_layout.nb_channels <= 0)
                    return false;
                started = true;
                channels = decoded->ch_layout.nb_channels;
            }
            if (decoded->ch_layout.nb_channels != channels)
                return false;
            frames += std::max(0, decoded->nb_samples);
            return true;
        }
        if (!state) {
            if (av_channel_layout_copy(&layout, &decoded->ch_layout) < 0 || layout.nb_channels <= 0)
                return false;
            // FFmpeg's usual layout for that number of channels stands in, so mapChannels() gets
            // loudspeakers to weigh where such a layout exists.
            if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&layout, layout.nb_channels);
            state =
                makeState(unsigned(layout.nb_channels), unsigned(decoded->sample_rate), truePeak);
            if (!state)
                return false;
            mapChannels(state->meter, layout);
            // Set only once the meter exists: after the loop, started together with meter means
            // state can be used.
            started = true;
        }
        // The weights and the filters' state belong to a fixed set of channels, so a change in
        // mid-file ends the measurement; what came before makes the file Partly.
        if (decoded->ch_layout.nb_channels != layout.nb_channels)
            return false;
        return decoded->nb_samples <= 0 || add(decoded, layout.nb_channels);
    };
    // Takes every frame the decoder has ready. Needing more input and having reached the end both
    // count as success, 0. Emptying it each time leaves it room for the next packet.
    const auto drain = [&]() -> int {
        for (;;) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return 0;
            if (got < 0)
                return got;
            const bool fed = feed(frame.get());
            // Only after feed(), because the meter reads the samples straight from the frame's
            // buffers.
            av_frame_unref(frame.get());
            if (!fed) {
                conversionFailed = true;
                return AVERROR(EINVAL);
            }
        }
    };

    for (;;) {
        // Asked once per packet, so a stop takes effect within one packet's decoding.
        if (stopped())
            return failed(Measurement::Result::Stopped, QString());
        const int read = av_read_frame(format.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0) {
            brokenWhy = avText(read);
            break;
        }
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        // The decoder holds its own reference to the data, so the packet is free for the next read
        // whether or not sending worked.
        av_packet_unref(packet.get());
        const int drained = sent < 0 ? sent : drain();
        if (conversionFailed) {
            brokenWhy = avText(drained);
            break;
        }
        // Only the first error is kept, and it fails nothing by itself: it becomes the reason if
        // no audio started, or is added to the text if the audio falls short.
        if (drained < 0 && drained != AVERROR(EAGAIN) && decodeError.isEmpty())
            decodeError = avText(drained);
    }
    // A null packet tells the decoder that the input has ended, and it hands out the frames it
    // held back. Without this the last ones would be missing from the count and the loudness.
    if (brokenWhy.isEmpty()) {
        avcodec_send_packet(decoder.get(), nullptr);
        const int drained = drain();
        if (conversionFailed)
            brokenWhy = avText(drained);
    }
    av_channel_layout_uninit(&layout);
    // Set before the verdict, so a broken file also tells how far its audio went.
    if (reach)
        reach->frames = frames;

    // A cut file often decodes without a word up to where it was cut; the length its header
    // announces tells. Half a second or 2 % of slack covers encoders' padding.
    const double rate = decoder->sample_rate;
    // In seconds; 0 means no length is known, and the check for a cut file is then left out. A
    // stream duration of 441000 in units of 1/44100 s gives 10 s; the container's duration, the
    // fallback, is in microseconds.
    double expected = 0;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        expected = double(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration > 0)
        expected = double(format->duration) / AV_TIME_BASE;
    if (!started) {
        // A header that announces audio of which nothing decodes (a lying block or chunk
        // size, noise after a real header) is a broken file, not a quiet one.
        if (brokenWhy.isEmpty() && decodeError.isEmpty() && expected <= 0)
            return failed(Measurement::Result::NoGatedBlock, QStringLiteral("no audio"));
        if (brokenWhy.isEmpty() && decodeError.isEmpty())
            return failed(
                Measurement::Result::NotDecodable,
                QStringLiteral("none of its %1 s of audio decodes").arg(expected, 0, 'f', 1));
        return failed(Measurement::Result::NotDecodable,
                      !brokenWhy.isEmpty() ? brokenWhy : decodeError);
    }
    const double decoded = double(frames) / rate;
    // The half second rules up to 25 s, the 2 % beyond: 10 s announced needs 9.5 s decoded, 200 s
    // needs 196 s.
    if (brokenWhy.isEmpty() && expected > 0 &&
        decoded < expected - std::max(0.5, expected * 0.02)) {
        brokenWhy = QStringLiteral("%1 s of %2 s").arg(decoded, 0, 'f', 1).arg(expected, 0, 'f', 1);
        if (!decodeError.isEmpty())
            brokenWhy += QStringLiteral(", ") + decodeError;
    }
    // A partly decoded file gets no loudness even though its meter was fed, as the figure would
    // describe only a piece of it.
    if (!brokenWhy.isEmpty())
        return failed(Measurement::Result::Partly, brokenWhy);
    if (!meter) {
        Measurement measurement;
        measurement.result = Measurement::Result::Measured;
        return measurement;
    }

    const double lufs = state->meter.loudness();
    // Audio too short for one 400 ms block, or too quiet for the gate, gives -infinity and ends
    // here, so a Measured file has a finite loudness above -70.
    if (!std::isfinite(lufs) || lufs <= -70.0)
        return failed(Measurement::Result::NoGatedBlock, QString());
    Measurement measurement;
    measurement.result = Measurement::Result::Measured;
    measurement.lufs = lufs;
    measurement.peak = state->meter.peak();
    measurement.state = std::move(state);
    return measurement;
}

} // namespace

Measurement measure(const QString& path, bool truePeak, const std::atomic<bool>* stop) {
    return decode(path, truePeak, stop, true, nullptr);
}

// No meter is made, so the true-peak choice has no effect. decode() fills in the tags and the
// frame count, and the verdict and its reason are copied over from the measurement.
Reach reach(const QString& path, const std::atomic<bool>* stop) {
    Reach result;
    const Measurement measurement = decode(path, false, stop, false, &result);
    result.result = measurement.result;
    result.why = measurement.why;
    return result;
}

// The album's figure comes from all files' blocks under one common gate, not from an average of
// the files' own figures. Empty states are passed over, and *lufs is left as it was whenever this
// returns false.
bool albumLoudness(const QList<State>& states, double* lufs) {
    std::vector<const LoudnessMeter*> meters;
    for (const State& state : states) {
        if (state)
            meters.push_back(&state->meter);
    }
    if (meters.empty())
        return false;
    const double loudness = LoudnessMeter::loudness(meters);
    if (!std::isfinite(loudness) || loudness <= -70.0)
        return false;
    *lufs = loudness;
    return true;
}

} // namespace LoudnessScan
