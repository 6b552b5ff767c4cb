// The scanner's meter against libebur128, which this test links as the reference: the same
// loudness, peaks and album loudness on generated signals fed to both, and on real encoded
// files, which the scanner decodes itself and ffmpeg decodes for libebur128.

#include "scan/loudnessmeter.h"
#include "scan/loudnessscan.h"
#include "scanfixtures.h"

#include <QtTest>

extern "C" {
#include <ebur128.h>
}

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using LoudnessScan::Measurement;
using namespace ScanFixtures;

namespace {

// Lets unique_ptr own a libebur128 state. ebur128_destroy wants the address of the pointer and
// sets it to null, so it works on the by-value parameter here and not on the pointer the
// unique_ptr holds.
struct StateFree {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Reference = std::unique_ptr<ebur128_state, StateFree>;

// One state measures loudness, sample peak and true peak together, so a signal is fed to it once
// and asked for all three afterwards. ebur128_init gives null on failure, so callers check the
// result before feeding it.
Reference reference(int channels, int rate) {
    return Reference(
        ebur128_init(unsigned(channels), unsigned(rate),
                     EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK));
}

// NaN stands for a failed call: every comparison with NaN is false, so a "<= 0.01" check on it
// fails instead of passing by accident. Silence is no failure, it comes back as -infinity.
double referenceLoudness(ebur128_state* state) {
    double lufs = 0;
    return ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS ? lufs : std::nan("");
}

// libebur128 keeps a peak per channel, while the meter gives one for the whole signal, so the
// loudest channel counts. The value is a linear amplitude, where 1.0 is full scale.
double referencePeak(ebur128_state* state, bool truePeak) {
    double peak = 0;
    for (unsigned c = 0; c < state->channels; ++c) {
        double channel = 0;
        if (truePeak)
            ebur128_true_peak(state, c, &channel);
        else
            ebur128_sample_peak(state, c, &channel);
        peak = std::max(peak, channel);
    }
    return peak;
}

// Loudness in LU or peaks in dB apart, 0 where both are nothing (-infinity or zero).
double decibelsApart(double a, double b, bool linear) {
    // Amplitudes compare as a ratio: 0.5 against 0.501 is 0.017 dB apart, too much for the 0.01
    // limit and fine for 0.05. Two zeros would give 0/0 and so NaN, hence the case before it; a
    // single zero gives infinity and fails any limit.
    if (linear) {
        if (a == 0 && b == 0)
            return 0;
        return std::abs(20 * std::log10(a / b));
    }
    // Subtracting -infinity from itself gives NaN, which would fail two meters that agree on
    // silence. When only one side is -infinity, the difference below is infinite and the check
    // fails, as it must.
    if (std::isinf(a) && std::isinf(b) && a < 0 && b < 0)
        return 0;
    return std::abs(a - b);
}

QString apart(const char* what, double mine, double theirs) {
    return QStringLiteral("%1: %2 against libebur128's %3")
        .arg(QLatin1String(what))
        .arg(mine, 0, 'g', 12)
        .arg(theirs, 0, 'g', 12);
}

enum class Wave { Sine, Noise, Click, Square, Steps };
// How the signal is stored: the meter's formats, with 8-bit samples in 16-bit integers and
// 24-bit ones in 32-bit integers as decoders give them.
enum class Storage { S8, S16, S24, S32, Float, Double };

// One row of generatedSignals. decibels is the level of channel 0, with later channels quieter;
// frequency matters to Sine and Square only. planar changes just how the meter gets the samples,
// as the reference takes them interleaved in any case.
struct Generated {
    Wave wave;
    double frequency;
    double decibels;
    int rate;
    int channels;
    Storage storage;
    bool planar;
    double seconds;
};

// One sample of one channel at full precision, before it is stored. noise is that channel's
// generator state and moves on by one step per call for Noise and Steps, so the frames must be
// asked for in order, once each, with a separate state per channel.
double sampleAt(const Generated& g, int channel, size_t i, uint32_t* noise) {
    // Each further channel is 12 % of the level quieter: at 0 dB channel 0 peaks at 1.0, channel 1
    // at 0.88 and channel 5 at 0.4. The peak of a signal is therefore set by channel 0, and seven
    // or eight channels would still have a positive level.
    const double level = std::pow(10.0, g.decibels / 20.0) * (1.0 - 0.12 * channel);
    const double t = double(i) / g.rate;
    switch (g.wave) {
    // At 11025 Hz and a rate of 44100 the phase starts at an eighth of a turn and moves a quarter
    // turn per frame, so each sample is 0.707 of the level, up or down: 3 dB under the crest.
    case Wave::Sine:
        // A quarter turn apart per channel; at a quarter of the rate the samples miss the
        // crests, which only the true peak sees.
        return level * std::sin(2 * M_PI * g.frequency * t + M_PI / 4 + channel * M_PI / 2);
    case Wave::Noise:
        *noise = *noise * 1664525u + 1013904223u;
        // The state wraps at 32 bits by unsigned arithmetic. Its upper 24 bits run from 0 to 2^24
        // - 1; divided by 2^23 and less 1 they give noise from -1 up to just under 1.
        return level * (double(*noise >> 8) / double(1 << 23) - 1.0);
    case Wave::Click:
        // A single sample one second in, on the first channel only. The signal has to last longer
        // than a second, or it is plain silence.
        return i == size_t(g.rate) && channel == 0 ? level : 0.0;
    case Wave::Square:
        return std::sin(2 * M_PI * g.frequency * t + channel) >= 0 ? level : -level;
    case Wave::Steps: {
        // Noise whose level jumps by up to 30 dB every 70 ms: every 100 ms weighs differently,
        // so a stretch counted twice or dropped shows in the loudness.
        const uint32_t step = uint32_t(t / 0.07) * 2654435761u;
        *noise = *noise * 1664525u + 1013904223u;
        // The top byte of step picks 0 to 30 dB of attenuation for each 70 ms stretch. The first
        // stretch has step 0 and stays at full level; the second has a top byte of 158, so 158 /
        // 255 * 1.5 = 0.93 in the exponent, about 18.6 dB down; the third has 60, about 7 dB down.
        // step depends on time alone, so the channels jump together.
        return level * std::pow(10.0, -double(step >> 24) / 255.0 * 1.5) *
               (double(*noise >> 8) / double(1 << 23) - 1.0);
    }
    }
    return 0;
}

// The signal in storage, interleaved.
template <typename Sample> std::vector<Sample> samplesOf(const Generated& g) {
    const size_t frames = size_t(g.seconds * g.rate);
    std::vector<Sample> samples(frames * size_t(g.channels));
    // Fixed seeds, different per channel: the noise differs between channels but is the same on
    // every run, and the same for both passes of generatedSignals.
    std::vector<uint32_t> noise(size_t(g.channels));
    for (int c = 0; c < g.channels; ++c)
        noise[size_t(c)] = 12345u + 977u * uint32_t(c);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < g.channels; ++c) {
            const double v = sampleAt(g, c, i, &noise[size_t(c)]);
            Sample& out = samples[i * size_t(g.channels) + size_t(c)];
            switch (g.storage) {
            case Storage::S8:
                // The 8-bit value goes into the upper byte of the 16-bit sample: 1.0 becomes 127 *
                // 256 = 32512, so the steps are coarse while the scale stays that of 16 bits.
                out = Sample(std::lrint(std::clamp(v, -1.0, 1.0) * 127) * 256);
                break;
            case Storage::S16:
                // The clamp works on the wide integer before the cast, because a value outside 16
                // bits would wrap round to the other sign.
                out = Sample(std::clamp(std::lrint(v * 32767), -32768L, 32767L));
                break;
            case Storage::S24:
                // As with 8 bits, the value fills the upper bits: full scale is 8388607 * 256 =
                // 2147483392, which still fits 32 bits. Without the factor the meter and the
                // reference would both read the signal 48 dB too quiet.
                out = Sample(std::lrint(std::clamp(v, -1.0, 1.0) * 8388607) * 256);
                break;
            case Storage::S32:
                // Rounded and clamped as 64-bit integers, since the lower bound and an overshoot
                // need more than 32 bits until the clamp is done.
                out =
                    Sample(std::clamp(std::llrint(v * 2147483647.0), -2147483648LL, 2147483647LL));
                break;
            case Storage::Float:
            case Storage::Double:
                out = Sample(v);
                break;
            }
        }
    }
    return samples;
}

struct Outcome {
    double lufs = 0, samplePeak = 0, truePeak = 0;
};

// Feeds samples to meter in pieces of uneven sizes, planar when asked, as decoders hand them.
template <typename Sample>
void feed(LoudnessMeter& meter, const std::vector<Sample>& samples, int channels, bool planar,
          LoudnessMeter::Format format) {
    const size_t frames = samples.size() / size_t(channels);
    // From a single frame to 30000, over half a second at 44.1 kHz; one round of the list is 38655
    // frames. The meter has to carry its filters and unfinished blocks from one call to the next,
    // whereas the reference gets the signal in one call, so any dependence on the cuts shows as a
    // difference.
    const size_t sizes[] = {1, 2999, 64, 4410, 17, 1152, 12, 30000};
    std::vector<std::vector<Sample>> planes(static_cast<size_t>(channels));
    size_t at = 0;
    for (size_t n = 0; at < frames; ++n) {
        // The last piece is cut to what remains, so nothing is read past the end, and the loop
        // condition keeps count at 1 or more.
        const size_t count = std::min(sizes[n % std::size(sizes)], frames - at);
        // Built anew for each piece: the resize below may move a plane's memory, so a pointer from
        // the piece before must not be used again.
        std::vector<const uint8_t*> pointers;
        if (planar) {
            for (int c = 0; c < channels; ++c) {
                planes[size_t(c)].resize(count);
                for (size_t i = 0; i < count; ++i)
                    planes[size_t(c)][i] = samples[(at + i) * size_t(channels) + size_t(c)];
                pointers.push_back(reinterpret_cast<const uint8_t*>(planes[size_t(c)].data()));
            }
        } else {
            // Interleaved samples need one pointer only, moved on by whole frames: at * channels
            // samples.
            pointers.push_back(
                reinterpret_cast<const uint8_t*>(samples.data() + at * size_t(channels)));
        }
        LoudnessMeter::Samples piece;
        piece.format = format;
        piece.planar = planar;
        piece.planes = pointers.data();
        piece.frames = count;
        meter.add(piece);
        at += count;
    }
}

// Generates the signal once and feeds the very same samples to both meters and to the reference,
// so differences come from the measuring alone. Sample and format must agree, since feed passes
// the data on as raw bytes.
template <typename Sample>
void measureBoth(const Generated& g, LoudnessMeter::Format format, LoudnessMeter& samplePeak,
                 LoudnessMeter& truePeak, ebur128_state* state) {
    const std::vector<Sample> samples = samplesOf<Sample>(g);
    feed(samplePeak, samples, g.channels, g.planar, format);
    feed(truePeak, samples, g.channels, g.planar, format);
    const size_t frames = samples.size() / size_t(g.channels);
    // libebur128 has one function per sample type. With if constexpr only the matching branch is
    // compiled; in a plain if the other calls would not compile for this pointer type.
    if constexpr (std::is_same_v<Sample, int16_t>)
        ebur128_add_frames_short(state, samples.data(), frames);
    else if constexpr (std::is_same_v<Sample, int32_t>)
        ebur128_add_frames_int(state, samples.data(), frames);
    else if constexpr (std::is_same_v<Sample, float>)
        ebur128_add_frames_float(state, samples.data(), frames);
    else
        ebur128_add_frames_double(state, samples.data(), frames);
}

// The PCM ffmpeg decodes path to, as floats, interleaved.
std::vector<float> ffmpegFloats(const QString& path) {
    // Asks for no other rate or channel count, so the samples come as the file decodes. If ffmpeg
    // can't start or fails at once the result is empty, which encodedFiles catches by its length
    // check.
    QProcess process;
    process.setProgram(QStringLiteral("ffmpeg"));
    process.setArguments({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                          QStringLiteral("-i"), path, QStringLiteral("-map"),
                          QStringLiteral("0:a:0"), QStringLiteral("-f"), QStringLiteral("f32le"),
                          QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"),
                          QStringLiteral("-")});
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    QByteArray bytes;
    // Waits without a time limit and returns false once the process has ended; the read after
    // waitForFinished picks up what was still buffered then.
    while (process.waitForReadyRead(-1))
        bytes += process.readAllStandardOutput();
    process.waitForFinished(-1);
    bytes += process.readAllStandardOutput();
    // The division drops an incomplete sample at the end. The bytes are copied as they are, which
    // fits the f32le output on a little-endian machine.
    std::vector<float> floats(size_t(bytes.size()) / sizeof(float));
    std::memcpy(floats.data(), bytes.constData(), floats.size() * sizeof(float));
    return floats;
}

} // namespace

// Lets QtTest carry a Generated through addColumn and QFETCH. It specialises a Qt template, so it
// has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Generated)

class TestLoudnessMeter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void generatedSignals_data();
    void generatedSignals();
    // Works on the meters and states generatedSignals leaves behind. QtTest runs the slots in the
    // order they are declared, so this one must stay after it, and run by itself it fails its
    // first check.
    void albumOfTheSignals();
    void encodedFiles_data();
    void encodedFiles();

private:
    QTemporaryDir m_dir;
    // One encoded fixture. The ending of name chooses the encoder in ScanFixtures::encode, effects
    // is the sox chain, and rate, channels and bits describe the WAV that is encoded.
    struct Encoded {
        const char* row;
        const char* name;
        const char* effects;
        int rate;
        int channels;
        int bits;
        /// The rate the file decodes at (Opus always at 48 kHz).
        int decodedRate;
        // Written by the one thread that makes this file, and read only after parallel has joined
        // them all.
        bool made = false;
    };
    QList<Encoded> m_files;
    // Entry i here and entry i of m_references have measured the same signal; albumOfTheSignals
    // relies on the two lists staying in step.
    std::vector<std::unique_ptr<LoudnessMeter>> m_meters;
    std::vector<Reference> m_references;
};

void TestLoudnessMeter::initTestCase() {
    QVERIFY(m_dir.isValid());
    const char* pink = "synth 4 pinknoise vol 0.4";
    // Tones whose crests fall between samples, near full scale: the true peak shows there.
    const char* tones = "synth 4 sine 11025 sine 7000 vol 0.45 gain -n -0.1";
    m_files = {
        {"MP3", "a.mp3", pink, 44100, 2, 16, 44100},
        {"MP3 of tones near full scale", "tones.mp3", tones, 44100, 2, 16, 44100},
        {"FLAC", "a.flac", pink, 44100, 2, 16, 44100},
        {"FLAC of tones near full scale", "tones.flac", tones, 44100, 2, 16, 44100},
        {"96 kHz 24-bit FLAC", "hires.flac", pink, 96000, 2, 24, 96000},
        {"192 kHz 24-bit FLAC", "hires192.flac", pink, 192000, 2, 24, 192000},
        {"mono FLAC", "mono.flac", pink, 44100, 1, 16, 44100},
        {"5.1 FLAC", "six.flac", pink, 48000, 6, 16, 48000},
        {"Ogg Vorbis", "a.ogg", pink, 44100, 2, 16, 44100},
        {"Opus", "a.opus", pink, 44100, 2, 16, 48000},
        {"AAC M4A", "a.m4a", pink, 44100, 2, 16, 44100},
        {"ALAC M4A", "a.alac.m4a", pink, 44100, 2, 16, 44100},
        {"WAV", "a.wav", pink, 44100, 2, 16, 44100},
        {"8-bit WAV", "a8.wav", pink, 22050, 2, 8, 22050},
        {"WavPack", "a.wv", pink, 44100, 2, 16, 44100},
        {"AIFF", "a.aiff", pink, 44100, 2, 16, 44100},
    };
    QList<std::function<void()>> jobs;
    // Each job holds a reference to its element of m_files, so the list must not grow or be copied
    // from until parallel returns. Every file gets a thread of its own.
    for (Encoded& file : m_files) {
        jobs << [this, &file] {
            // A failure is only noted here: a QVERIFY inside the lambda would leave just the
            // lambda. encodedFiles then fails the row concerned and the other files are still
            // tested.
            file.made = makeAudio(m_dir.filePath(QLatin1String(file.name)),
                                  QLatin1String(file.effects), file.rate, file.channels, file.bits);
        };
    }
    parallel(jobs);
}

// The rows also make up the album in albumOfTheSignals, which needs more than ten of them, at
// least two finite ones under -20 LUFS, and loud ones beside them.
void TestLoudnessMeter::generatedSignals_data() {
    QTest::addColumn<Generated>("signal");
    using W = Wave;
    using S = Storage;
    // wave, frequency, dBFS, rate, channels, storage, planar, seconds
    QTest::newRow("sine 25 Hz -3 dB") << Generated{W::Sine, 25, -3, 44100, 2, S::Float, true, 3};
    QTest::newRow("sine 100 Hz -20 dB") << Generated{W::Sine, 100, -20, 44100, 2, S::S16, false, 3};
    QTest::newRow("sine 997 Hz -1 dB") << Generated{W::Sine, 997, -1, 48000, 2, S::Float, false, 3};
    QTest::newRow("sine 997 Hz -45 dB")
        << Generated{W::Sine, 997, -45, 44100, 2, S::Double, false, 3};
    QTest::newRow("sine 5 kHz -10 dB") << Generated{W::Sine, 5000, -10, 44100, 2, S::S32, true, 3};
    QTest::newRow("sine at a quarter of the rate, 0 dB")
        << Generated{W::Sine, 11025, 0, 44100, 2, S::Float, true, 3};
    QTest::newRow("sine 15 kHz -6 dB") << Generated{W::Sine, 15000, -6, 44100, 2, S::S16, true, 3};
    QTest::newRow("sine 20 kHz -6 dB")
        << Generated{W::Sine, 20000, -6, 48000, 2, S::Float, true, 3};
    // Just above and just below the gates: the absolute one, then the relative one.
    QTest::newRow("sine 1 kHz -68 dB")
        << Generated{W::Sine, 1000, -68, 44100, 2, S::Float, true, 3};
    // A 1 kHz sine on two channels reads close to its level in dB, so this one lies under the
    // absolute gate of -70 LUFS: no block counts and the loudness is -infinity, where the row
    // before still has a finite one.
    QTest::newRow("sine 1 kHz -75 dB")
        << Generated{W::Sine, 1000, -75, 44100, 2, S::Float, true, 3};
    QTest::newRow("noise -10 dB") << Generated{W::Noise, 0, -10, 44100, 2, S::Float, true, 4};
    QTest::newRow("noise -30 dB, 16-bit")
        << Generated{W::Noise, 0, -30, 44100, 2, S::S16, false, 4};
    QTest::newRow("silence with one click")
        << Generated{W::Click, 0, 0, 44100, 2, S::S16, false, 3};
    QTest::newRow("square 1 kHz near full scale")
        << Generated{W::Square, 1000, -0.1, 44100, 2, S::S16, false, 3};
    QTest::newRow("square 3 kHz near full scale, float")
        << Generated{W::Square, 3000, -0.1, 48000, 2, S::Float, true, 3};
    QTest::newRow("mono sine") << Generated{W::Sine, 440, -12, 44100, 1, S::S16, false, 3};
    QTest::newRow("mono noise, planar") << Generated{W::Noise, 0, -12, 44100, 1, S::Float, true, 3};
    QTest::newRow("5.1 noise, planar") << Generated{W::Noise, 0, -14, 48000, 6, S::Float, true, 3};
    QTest::newRow("5.1 sines, interleaved 16-bit")
        << Generated{W::Sine, 300, -9, 48000, 6, S::S16, false, 3};
    QTest::newRow("three channels") << Generated{W::Noise, 0, -9, 44100, 3, S::Float, false, 3};
    QTest::newRow("8-bit noise") << Generated{W::Noise, 0, -6, 22050, 2, S::S8, false, 3};
    QTest::newRow("24-bit noise") << Generated{W::Noise, 0, -6, 96000, 2, S::S24, true, 3};
    QTest::newRow("96 kHz sine near full scale")
        << Generated{W::Sine, 24000, -0.5, 96000, 2, S::Float, false, 3};
    QTest::newRow("192 kHz noise") << Generated{W::Noise, 0, -6, 192000, 2, S::Float, true, 2};
    QTest::newRow("noise in steps") << Generated{W::Steps, 0, -3, 44100, 2, S::Float, true, 5};
    QTest::newRow("mono noise in steps, 16-bit")
        << Generated{W::Steps, 0, -3, 48000, 1, S::S16, false, 5};
    // 0.35 s is about 15435 frames, fewer than the 17640 of one 400 ms block. There is no
    // loudness, only peaks, and both sides must say -infinity.
    QTest::newRow("shorter than a block")
        << Generated{W::Noise, 0, -6, 44100, 2, S::Float, true, 0.35};
}

void TestLoudnessMeter::generatedSignals() {
    QFETCH(Generated, signal);
    // Both builds of the meter's loops, where the machine runs both.
    for (const bool fused : {true, false}) {
        // A static switch that belongs to no single meter, so it is set before the meters of this
        // pass are built and fed.
        LoudnessMeter::allowFusedMultiplyAdd(fused);
        // Two meters, as the last argument decides which peak a meter takes. This one is on the
        // heap because it may move into m_meters and outlive the test row.
        auto samplePeak = std::make_unique<LoudnessMeter>(signal.channels, signal.rate, false);
        LoudnessMeter truePeak(signal.channels, signal.rate, true);
        QVERIFY(samplePeak->valid() && truePeak.valid());
        Reference state = reference(signal.channels, signal.rate);
        QVERIFY(state);
        switch (signal.storage) {
        case Storage::S8:
        case Storage::S16:
            measureBoth<int16_t>(signal, LoudnessMeter::Format::S16, *samplePeak, truePeak,
                                 state.get());
            break;
        case Storage::S24:
        case Storage::S32:
            measureBoth<int32_t>(signal, LoudnessMeter::Format::S32, *samplePeak, truePeak,
                                 state.get());
            break;
        case Storage::Float:
            measureBoth<float>(signal, LoudnessMeter::Format::Float, *samplePeak, truePeak,
                               state.get());
            break;
        case Storage::Double:
            measureBoth<double>(signal, LoudnessMeter::Format::Double, *samplePeak, truePeak,
                                state.get());
            break;
        }
        // Switched back before the comparisons, because a failing QVERIFY2 returns at once and
        // would leave the setting to the rows that follow.
        LoudnessMeter::allowFusedMultiplyAdd(true);

        const double lufs = referenceLoudness(state.get());
        const LoudnessMeter* both[] = {samplePeak.get(), &truePeak};
        // Loudness must not depend on the kind of peak, so both meters are held to the same limit.
        for (const LoudnessMeter* meter : both)
            QVERIFY2(decibelsApart(meter->loudness(), lufs, false) <= 0.01,
                     qPrintable(apart("loudness", meter->loudness(), lufs)));
        const double sample = referencePeak(state.get(), false);
        QVERIFY2(decibelsApart(samplePeak->peak(), sample, true) <= 0.01,
                 qPrintable(apart("sample peak", samplePeak->peak(), sample)));
        const double interpolated = referencePeak(state.get(), true);
        // A wider limit than for the sample peak, since this value is interpolated between the
        // samples: 0.05 dB is about 0.6 % in amplitude, 0.01 dB about 0.12 %.
        QVERIFY2(decibelsApart(truePeak.peak(), interpolated, true) <= 0.05,
                 qPrintable(apart("true peak", truePeak.peak(), interpolated)));

        // Kept from one pass only, so that each signal enters the album once. A row that failed
        // above has returned already and is left out of both lists.
        if (fused) {
            m_meters.push_back(std::move(samplePeak));
            m_references.push_back(std::move(state));
        }
    }
}

void TestLoudnessMeter::albumOfTheSignals() {
    // Every signal above as one album: loud and quiet ones, rates and channels mixed, some
    // without a block, so that the relative gate drops whole files.
    QVERIFY(m_meters.size() > 10);
    std::vector<const LoudnessMeter*> meters;
    std::vector<ebur128_state*> states;
    for (size_t i = 0; i < m_meters.size(); ++i) {
        meters.push_back(m_meters[i].get());
        states.push_back(m_references[i].get());
    }
    double lufs = 0;
    // The gates run over the blocks of all states together, so the result is not an average of the
    // files' own loudness values.
    QCOMPARE(ebur128_loudness_global_multiple(states.data(), states.size(), &lufs),
             int(EBUR128_SUCCESS));
    const double mine = LoudnessMeter::loudness(meters);
    QVERIFY2(std::abs(mine - lufs) <= 0.01, qPrintable(apart("album", mine, lufs)));
    // The quiet half alone gates differently from the whole.
    std::vector<const LoudnessMeter*> quiet;
    std::vector<ebur128_state*> quietStates;
    for (size_t i = 0; i < meters.size(); ++i) {
        // Signals without a counted block have a loudness of -infinity, which is also below -20;
        // isfinite keeps them out.
        if (std::isfinite(meters[i]->loudness()) && meters[i]->loudness() < -20) {
            quiet.push_back(meters[i]);
            quietStates.push_back(states[i]);
        }
    }
    QVERIFY(quiet.size() >= 2);
    // Overwrites lufs with the quiet album's value; mine still holds that of the whole album for
    // the last check.
    QCOMPARE(ebur128_loudness_global_multiple(quietStates.data(), quietStates.size(), &lufs),
             int(EBUR128_SUCCESS));
    QVERIFY2(std::abs(LoudnessMeter::loudness(quiet) - lufs) <= 0.01,
             qPrintable(apart("quiet album", LoudnessMeter::loudness(quiet), lufs)));
    // Shows that the two albums really differ, so a meter that gave the same answer for any list
    // could not pass both comparisons.
    QVERIFY(std::abs(LoudnessMeter::loudness(quiet) - mine) > 1);
}

// Only the index goes into the row. m_files is filled already, as initTestCase runs before the
// data functions.
void TestLoudnessMeter::encodedFiles_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_files.size(); ++i)
        QTest::newRow(m_files.at(i).row) << i;
}

void TestLoudnessMeter::encodedFiles() {
    QFETCH(int, index);
    const Encoded& file = m_files.at(index);
    QVERIFY(file.made);
    const QString path = m_dir.filePath(QLatin1String(file.name));
    const std::vector<float> pcm = ffmpegFloats(path);
    // Counts interleaved samples, so this asks for over half a second of stereo. An empty or
    // broken decode would otherwise give a reference of silence.
    QVERIFY(pcm.size() > size_t(file.decodedRate));
    // The rate has to be that of the decoded samples: the Opus file is made from 44100 Hz but
    // decodes at 48000, and the wrong rate would shift the filters and the block length.
    Reference state = reference(file.channels, file.decodedRate);
    QVERIFY(state);
    QCOMPARE(ebur128_add_frames_float(state.get(), pcm.data(), pcm.size() / size_t(file.channels)),
             int(EBUR128_SUCCESS));
    const double lufs = referenceLoudness(state.get());

    // The reference is fed once and answers for both kinds of peak, while the scanner decodes and
    // measures the file anew for each.
    for (const bool truePeak : {false, true}) {
        const Measurement m = LoudnessScan::measure(path, truePeak);
        QCOMPARE(m.result, Measurement::Result::Measured);
        QVERIFY2(std::abs(m.lufs - lufs) <= 0.01, qPrintable(apart("loudness", m.lufs, lufs)));
        const double peak = referencePeak(state.get(), truePeak);
        QVERIFY2(decibelsApart(m.peak, peak, true) <= (truePeak ? 0.05 : 0.01),
                 qPrintable(apart(truePeak ? "true peak" : "sample peak", m.peak, peak)));
    }
}

// Needs no display, as it runs with a QCoreApplication. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLoudnessMeter)
#include "tst_engine_loudnessmeter.moc"
