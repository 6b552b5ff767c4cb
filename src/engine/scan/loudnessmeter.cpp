#include "scan/loudnessmeter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The absolute gate, -70 LUFS, as an energy; and the relative gate's factor, -10 LU.
const double absoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
const double relativeGate = std::pow(10.0, -10.0 / 10.0);

constexpr int maxChannels = 64;

// The filters' loops are built twice on x86-64: for every machine, and with fused
// multiply-adds and AVX2 for those that have them, about a quarter faster; the helpers they
// call are inlined into either.
#define METER_INLINE __attribute__((always_inline)) inline
std::atomic<bool> fusedAllowed{true};
#if defined(__x86_64__) && defined(__GNUC__)
#define METER_FUSED __attribute__((target("avx2,fma")))
bool fusedMultiplyAdd() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has && fusedAllowed.load(std::memory_order_relaxed);
}
#else
#define METER_FUSED
bool fusedMultiplyAdd() {
    return false;
}
#endif

template <typename Sample> constexpr double scaleOf() {
    if constexpr (std::is_same_v<Sample, int16_t>)
        return 1.0 / 32768.0;
    else if constexpr (std::is_same_v<Sample, int32_t>)
        return 1.0 / 2147483648.0;
    else
        return 1.0;
}

// A filter that decays into silence would otherwise spend its time on subnormal numbers.
struct FlushToZero {
#if defined(__SSE2__)
    unsigned saved = _mm_getcsr();
    FlushToZero() {
        _mm_setcsr(saved | _MM_FLUSH_ZERO_ON);
    }
    ~FlushToZero() {
        _mm_setcsr(saved);
    }
#endif
};

// Two channels side by side in one register where the machine has them: their filters run
// in step, so one chain of dependent multiplications and additions serves both.
typedef double Pair __attribute__((vector_size(16)));
// Four interpolated outputs of one channel at once, or eight with AVX2.
typedef float Quad __attribute__((vector_size(16)));
typedef float Octet __attribute__((vector_size(32)));
typedef int32_t QuadBits __attribute__((vector_size(16)));
typedef int32_t OctetBits __attribute__((vector_size(32)));
template <typename Floats> struct BitsOf;
template <> struct BitsOf<Quad> { using Type = QuadBits; };
template <> struct BitsOf<Octet> { using Type = OctetBits; };
// Each interpolator coefficient is held this many times, one for each output of a register.
constexpr size_t tapWidth = 8;

// The larger magnitude, lane by lane, in one instruction each where the machine has them.
METER_INLINE double magnitude(double x) {
    return std::abs(x);
}
METER_INLINE double larger(double a, double b) {
    return std::max(a, b);
}
METER_INLINE Pair magnitude(Pair x) {
#if defined(__SSE2__)
    return Pair(_mm_andnot_pd(_mm_set1_pd(-0.0), __m128d(x)));
#else
    return x < 0 ? -x : x;
#endif
}
METER_INLINE Pair larger(Pair a, Pair b) {
#if defined(__SSE2__)
    return Pair(_mm_max_pd(__m128d(a), __m128d(b)));
#else
    return a > b ? a : b;
#endif
}

// Filters one channel (Lane = double) or two (Lane = Pair) of frames through the shelf and
// the high pass, adding the squares of the output to energy and the largest input to peak.
// The state stays in locals for the run. Each feedback sum takes its older term first, so
// that only one multiplication and one subtraction wait for the sample before.
template <typename Lane, typename Load, typename Stage>
METER_INLINE void kWeight(const Load& load, size_t frames, const Stage& shelf,
                          const Stage& highPass, Lane* state, Lane& energy, Lane& peak) {
    const Lane sb0 = Lane{} + shelf.b0, sb1 = Lane{} + shelf.b1, sb2 = Lane{} + shelf.b2;
    const Lane sa1 = Lane{} + shelf.a1, sa2 = Lane{} + shelf.a2;
    const Lane ha1 = Lane{} + highPass.a1, ha2 = Lane{} + highPass.a2;
    Lane w1 = state[0], w2 = state[1], u1 = state[2], u2 = state[3];
    Lane e = Lane{}, top = peak;
    for (size_t i = 0; i < frames; ++i) {
        const Lane x = load(i);
        top = larger(top, magnitude(x));
        const Lane w = (x - sa2 * w2) - sa1 * w1;
        const Lane y = sb0 * w + sb1 * w1 + sb2 * w2;
        w2 = w1;
        w1 = w;
        const Lane u = (y - ha2 * u2) - ha1 * u1;
        const Lane z = (u + u2) - 2.0 * u1;
        u2 = u1;
        u1 = u;
        e += z * z;
    }
    state[0] = w1;
    state[1] = w2;
    state[2] = u1;
    state[3] = u2;
    energy += e;
    peak = top;
}

} // namespace

std::vector<double> LoudnessMeter::defaultWeights(int channels) {
    // libebur128's map by index: L R C LFE Ls Rs, further channels unused; four channels are
    // L R Ls Rs and five L R C Ls Rs.
    std::vector<double> weights(size_t(std::max(channels, 0)), 0.0);
    if (channels == 4) {
        weights = {1, 1, surroundWeight, surroundWeight};
        return weights;
    }
    if (channels == 5) {
        weights = {1, 1, 1, surroundWeight, surroundWeight};
        return weights;
    }
    const double byIndex[6] = {1, 1, 1, 0, surroundWeight, surroundWeight};
    for (int c = 0; c < std::min(channels, 6); ++c)
        weights[size_t(c)] = byIndex[c];
    return weights;
}

LoudnessMeter::LoudnessMeter(int channels, int rate, bool truePeak)
    : m_channels(channels) {
    m_valid = channels > 0 && channels <= maxChannels && rate >= 16 && rate <= 2822400;
    if (!m_valid)
        return;
    m_weight = defaultWeights(channels);
    m_state.assign(size_t(channels) * 4, 0.0);
    m_energy.assign(size_t(channels), 0.0);
    m_subblockFrames = size_t((rate + 5) / 10);

    // The K-weighting of BS.1770, a high shelf and a high pass, worked out for the rate as
    // libebur128 does (its constants, its order of operations).
    double f0 = 1681.974450955533;
    const double gain = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(M_PI * f0 / double(rate));
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    m_shelf.b0 = (vh + vb * k / q + k * k) / a0;
    m_shelf.b1 = 2.0 * (k * k - vh) / a0;
    m_shelf.b2 = (vh - vb * k / q + k * k) / a0;
    m_shelf.a1 = 2.0 * (k * k - 1.0) / a0;
    m_shelf.a2 = (1.0 - k / q + k * k) / a0;
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(M_PI * f0 / double(rate));
    a0 = 1.0 + k / q + k * k;
    m_highPass.b0 = 1.0;
    m_highPass.b1 = -2.0;
    m_highPass.b2 = 1.0;
    m_highPass.a1 = 2.0 * (k * k - 1.0) / a0;
    m_highPass.a2 = (1.0 - k / q + k * k) / a0;

    // libebur128 oversamples 4 times below 96 kHz, twice below 192 kHz, and not above.
    const unsigned factor = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
    if (!truePeak || factor == 1)
        return;
    const unsigned taps = 49;
    struct Phase {
        std::vector<unsigned> delay;
        std::vector<double> coefficient;
    };
    std::vector<Phase> phases(factor);
    for (unsigned j = 0; j < taps; ++j) {
        const double m = double(j) - double(taps - 1) / 2.0;
        double c = 1.0;
        if (std::abs(m) > 0.000001)
            c = std::sin(m * M_PI / factor) / (m * M_PI / factor);
        c *= 0.5 * (1 - std::cos(2 * M_PI * j / (taps - 1)));
        if (std::abs(c) > 0.000001) {
            phases[j % factor].delay.push_back(j / factor);
            phases[j % factor].coefficient.push_back(c);
        }
    }
    m_history = (taps + factor - 1) / factor - 1;
    // Phase 0 passes its input through: of its taps only the middle one, 1, is not zero. The
    // others go into a table by delay.
    m_passDelay = phases[0].delay.at(0);
    m_phaseCount = int(factor) - 1;
    std::vector<float> byDelay(size_t(m_phaseCount) * (m_history + 1), 0.0f);
    for (unsigned f = 1; f < factor; ++f) {
        const Phase& phase = phases[f];
        for (size_t t = 0; t < phase.delay.size(); ++t)
            byDelay[(f - 1) * (m_history + 1) + phase.delay[t]] = float(phase.coefficient[t]);
    }
    // Each as often as a register holds outputs.
    for (const float c : byDelay)
        m_taps.insert(m_taps.end(), tapWidth, c);
    m_gainBound = 1;
    for (int f = 0; f < m_phaseCount; ++f) {
        double magnitudes = 0;
        for (size_t d = 0; d <= m_history; ++d)
            magnitudes += std::abs(double(byDelay[size_t(f) * (m_history + 1) + d]));
        m_gainBound = std::max(m_gainBound, magnitudes);
    }
    m_tail.assign(size_t(channels) * m_history, 0.0f);
}

void LoudnessMeter::allowFusedMultiplyAdd(bool allowed) {
    fusedAllowed.store(allowed, std::memory_order_relaxed);
}

void LoudnessMeter::setWeight(int channel, double weight) {
    if (channel >= 0 && channel < m_channels)
        m_weight[size_t(channel)] = weight;
}

void LoudnessMeter::add(const Samples& samples) {
    if (!m_valid || samples.frames == 0)
        return;
    switch (samples.format) {
    case Format::S16:
        addAs<int16_t>(samples);
        break;
    case Format::S32:
        addAs<int32_t>(samples);
        break;
    case Format::Float:
        addAs<float>(samples);
        break;
    case Format::Double:
        addAs<double>(samples);
        break;
    }
}

template <typename Sample> void LoudnessMeter::addAs(const Samples& samples) {
    const FlushToZero flush;
    const Sample* channel[maxChannels];
    size_t step = 1;
    for (int c = 0; c < m_channels; ++c) {
        if (samples.planar) {
            channel[c] = reinterpret_cast<const Sample*>(samples.planes[c]);
        } else {
            channel[c] = reinterpret_cast<const Sample*>(samples.planes[0]) + c;
            step = size_t(m_channels);
        }
    }
    if (fusedMultiplyAdd())
        filterFused<Sample>(channel, step, samples.frames);
    else
        filterPlain<Sample>(channel, step, samples.frames);
    if (m_phaseCount > 0)
        checkTruePeak<Sample>(channel, step, samples.frames);
}

template <typename Sample>
METER_INLINE void LoudnessMeter::filter(const Sample* const* channel, size_t step, size_t frames) {
    constexpr double scale = scaleOf<Sample>();
    const Stage shelf = m_shelf;
    const Stage highPass = m_highPass;
    size_t done = 0;
    while (done < frames) {
        const size_t run = std::min(frames - done, m_subblockFrames - m_subblockFilled);
        int c = 0;
        for (; c + 1 < m_channels; c += 2) {
            const Sample* first = channel[c] + done * step;
            const Sample* second = channel[c + 1] + done * step;
            const auto load = [first, second, step](size_t i) {
                return Pair{double(first[i * step]) * scale, double(second[i * step]) * scale};
            };
            Pair state[4], energy = {}, peak = {};
            for (int k = 0; k < 4; ++k)
                state[k] = Pair{m_state[4 * size_t(c) + size_t(k)],
                                m_state[4 * size_t(c) + 4 + size_t(k)]};
            kWeight(load, run, shelf, highPass, state, energy, peak);
            for (int k = 0; k < 4; ++k) {
                m_state[4 * size_t(c) + size_t(k)] = state[k][0];
                m_state[4 * size_t(c) + 4 + size_t(k)] = state[k][1];
            }
            m_energy[size_t(c)] += energy[0];
            m_energy[size_t(c) + 1] += energy[1];
            m_samplePeak = std::max(m_samplePeak, std::max(peak[0], peak[1]));
        }
        if (c < m_channels) {
            const Sample* in = channel[c] + done * step;
            const auto load = [in, step](size_t i) { return double(in[i * step]) * scale; };
            double energy = 0;
            kWeight(load, run, shelf, highPass, m_state.data() + 4 * size_t(c), energy,
                    m_samplePeak);
            m_energy[size_t(c)] += energy;
        }
        done += run;
        m_subblockFilled += run;
        if (m_subblockFilled == m_subblockFrames)
            endSubblock();
    }
}

template <typename Sample>
void LoudnessMeter::filterPlain(const Sample* const* channel, size_t step, size_t frames) {
    filter<Sample>(channel, step, frames);
}

template <typename Sample>
METER_FUSED void LoudnessMeter::filterFused(const Sample* const* channel, size_t step,
                                            size_t frames) {
    filter<Sample>(channel, step, frames);
}

void LoudnessMeter::endSubblock() {
    double sum = 0;
    for (int c = 0; c < m_channels; ++c) {
        if (m_weight[size_t(c)] != 0)
            sum += m_energy[size_t(c)] * m_weight[size_t(c)];
        m_energy[size_t(c)] = 0;
    }
    m_recent[m_subblocks % 4] = sum;
    ++m_subblocks;
    m_subblockFilled = 0;
    // A block is the last 400 ms, one every 100 ms once there are 400 ms.
    if (m_subblocks < 4)
        return;
    const double energy =
        (m_recent[0] + m_recent[1] + m_recent[2] + m_recent[3]) / double(4 * m_subblockFrames);
    if (energy >= absoluteGate)
        m_blocks.push_back(energy);
}

template <typename Sample>
void LoudnessMeter::checkTruePeak(const Sample* const* channel, size_t step, size_t frames) {
    // An interpolated sample is at most m_gainBound times the largest input it is made of, so
    // only the outputs made of an input above the highest peak so far over m_gainBound can
    // raise it: the others are never worked out, and the result is that of interpolating
    // everything. The margin covers the rounding of the sums and of the threshold.
    constexpr double scale = scaleOf<Sample>();
    constexpr size_t piece = 256;
    const double bound = m_gainBound * (1.0 + 1e-5);
    const size_t history = m_history;
    double best = std::max(m_interpolatedPeak, m_samplePeak);
    // The history, a piece of inputs as the interpolator takes them (floats) and seven more,
    // so that outputs go a register's width at a time.
    m_window.resize(history + piece + 7);
    float* window = m_window.data();
    for (int c = 0; c < m_channels; ++c) {
        float* tail = m_tail.data() + size_t(c) * history;
        std::copy(tail, tail + history, window);
        for (size_t start = 0; start < frames; start += piece) {
            const size_t count = std::min(piece, frames - start);
            const Sample* in = channel[c] + start * step;
            const float threshold = float(best / bound);
            size_t found = 0;
            for (size_t k = 0; k < history; ++k)
                found += std::abs(window[k]) > threshold;
            for (size_t i = 0; i < count; ++i) {
                // Rounding to a float and then scaling by a power of two is rounding the
                // scaled sample, as libebur128 does.
                const float x = float(in[i * step]) * float(scale);
                window[history + i] = x;
                found += std::abs(x) > threshold;
            }
            std::fill(window + history + count, window + history + count + 7, 0.0f);
            if (found > 0) {
                const double peak = found * 8 > count ? interpolateRange(window, 0, count)
                                                      : interpolateNear(window, count, threshold);
                m_interpolatedPeak = std::max(m_interpolatedPeak, peak);
                best = std::max(best, m_interpolatedPeak);
            }
            // The end of this piece is the next one's history.
            std::copy(window + count, window + count + history, window);
        }
        std::copy(window, window + history, tail);
    }
}

// The largest of outputs from to to - 1, a register's width of them at a time: window holds
// the history, the piece's inputs and seven more.
template <int Phases, typename Floats>
METER_INLINE double LoudnessMeter::interpolate(const float* window, size_t from, size_t to) const {
    static_assert(Phases == 1 || Phases == 3, "four or two times oversampling");
    constexpr size_t width = sizeof(Floats) / sizeof(float);
    using Bits = typename BitsOf<Floats>::Type;
    const Bits noSign = Bits{} + 0x7fffffff;
    // Which outputs of a register count, by how many do: from ones + 8 - count on.
    static const float ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const size_t taps = m_history + 1;
    const float* first = m_taps.data();
    const float* second = first + tapWidth * taps;
    const float* third = second + tapWidth * taps;
    Floats top = {};
    for (size_t i = from; i < to; i += width) {
        const float* newest = window + m_history + i;
        Floats a = {}, b = {}, c = {};
        for (size_t d = 0; d < taps; ++d) {
            Floats x, tap;
            std::memcpy(&x, newest - d, sizeof x);
            std::memcpy(&tap, first + tapWidth * d, sizeof tap);
            a += x * tap;
            if constexpr (Phases == 3) {
                std::memcpy(&tap, second + tapWidth * d, sizeof tap);
                b += x * tap;
                std::memcpy(&tap, third + tapWidth * d, sizeof tap);
                c += x * tap;
            }
        }
        // The phase that passes its input through, delayed.
        Floats passed, keep;
        std::memcpy(&passed, newest - m_passDelay, sizeof passed);
        std::memcpy(&keep, ones + 8 - std::min(width, to - i), sizeof keep);
        // Magnitudes by their bits, the larger of two as one instruction does it.
        Floats most = Floats(Bits(passed) & noSign);
        const Floats outputs[3] = {a, b, c};
        for (int p = 0; p < Phases; ++p) {
            const Floats magnitude = Floats(Bits(outputs[p]) & noSign);
            most = most > magnitude ? most : magnitude;
        }
        most *= keep;
        top = top > most ? top : most;
    }
    double largest = 0;
    for (size_t k = 0; k < width; ++k)
        largest = std::max(largest, double(top[k]));
    return largest;
}

// Only the outputs made of an input above threshold: output i, at window[m_history + i], is
// made of window[i] to window[m_history + i].
double LoudnessMeter::interpolateNear(const float* window, size_t count, float threshold) const {
    double top = 0;
    size_t from = 0, to = 0;
    for (size_t k = 0; k < m_history + count; ++k) {
        if (!(std::abs(window[k]) > threshold))
            continue;
        const size_t first = k > m_history ? k - m_history : 0;
        const size_t last = std::min(k, count - 1);
        if (first > to) {
            if (to > from)
                top = std::max(top, interpolateRange(window, from, to));
            from = first;
        }
        to = std::max(to, last + 1);
    }
    if (to > from)
        top = std::max(top, interpolateRange(window, from, to));
    return top;
}

template <int Phases>
double LoudnessMeter::interpolatePlain(const float* window, size_t from, size_t to) const {
    return interpolate<Phases, Quad>(window, from, to);
}

template <int Phases>
METER_FUSED double LoudnessMeter::interpolateFused(const float* window, size_t from,
                                                   size_t to) const {
    return interpolate<Phases, Octet>(window, from, to);
}

double LoudnessMeter::interpolateRange(const float* window, size_t from, size_t to) const {
    if (fusedMultiplyAdd())
        return m_phaseCount == 3 ? interpolateFused<3>(window, from, to)
                                 : interpolateFused<1>(window, from, to);
    return m_phaseCount == 3 ? interpolatePlain<3>(window, from, to)
                             : interpolatePlain<1>(window, from, to);
}

double LoudnessMeter::loudness() const {
    return loudness({this});
}

double LoudnessMeter::peak() const {
    return std::max(m_samplePeak, m_interpolatedPeak);
}

double LoudnessMeter::loudness(const std::vector<const LoudnessMeter*>& meters) {
    // libebur128's gating: the mean of the blocks above the absolute gate sets the relative
    // gate; the loudness is the mean of the blocks that pass both, in the same order of sums.
    double sum = 0;
    size_t count = 0;
    for (const LoudnessMeter* meter : meters) {
        if (!meter)
            continue;
        for (const double block : meter->m_blocks)
            sum += block;
        count += meter->m_blocks.size();
    }
    if (count == 0)
        return -HUGE_VAL;
    const double threshold = sum / double(count) * relativeGate;
    sum = 0;
    count = 0;
    for (const LoudnessMeter* meter : meters) {
        if (!meter)
            continue;
        for (const double block : meter->m_blocks) {
            if (block >= threshold) {
                sum += block;
                ++count;
            }
        }
    }
    if (count == 0)
        return -HUGE_VAL;
    return 10 * (std::log(sum / double(count)) / std::log(10.0)) - 0.691;
}
