#include "scan/loudnessmeter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// The absolute gate, -70 LUFS, as an energy; and the relative gate's factor, -10 LU.
const double absoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
const double relativeGate = std::pow(10.0, -10.0 / 10.0);

constexpr int maxChannels = 64;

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

// Filters one channel (Lane = double) or two (Lane = Pair) of frames through the shelf and
// the high pass, adding the squares of the output to energy and the largest input to peak.
// The state stays in locals for the run. Each feedback sum takes its older term first, so
// that only one multiplication and one subtraction wait for the sample before.
template <typename Lane, typename Load, typename Stage>
void kWeight(const Load& load, size_t frames, const Stage& shelf, const Stage& highPass,
             Lane* state, Lane& energy, Lane& peak) {
    const Lane sb0 = Lane{} + shelf.b0, sb1 = Lane{} + shelf.b1, sb2 = Lane{} + shelf.b2;
    const Lane sa1 = Lane{} + shelf.a1, sa2 = Lane{} + shelf.a2;
    const Lane ha1 = Lane{} + highPass.a1, ha2 = Lane{} + highPass.a2;
    Lane w1 = state[0], w2 = state[1], u1 = state[2], u2 = state[3];
    Lane e = Lane{}, top = peak;
    for (size_t i = 0; i < frames; ++i) {
        const Lane x = load(i);
        const Lane magnitude = x < 0 ? -x : x;
        top = top > magnitude ? top : magnitude;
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
    : m_channels(channels)
    , m_truePeak(truePeak) {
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
    m_phases.resize(factor);
    for (unsigned j = 0; j < taps; ++j) {
        const double m = double(j) - double(taps - 1) / 2.0;
        double c = 1.0;
        if (std::abs(m) > 0.000001)
            c = std::sin(m * M_PI / factor) / (m * M_PI / factor);
        c *= 0.5 * (1 - std::cos(2 * M_PI * j / (taps - 1)));
        if (std::abs(c) > 0.000001) {
            m_phases[j % factor].delay.push_back(j / factor);
            m_phases[j % factor].coefficient.push_back(c);
        }
    }
    m_history = (taps + factor - 1) / factor - 1;
    m_gainBound = 0;
    for (const Phase& phase : m_phases) {
        double sum = 0;
        for (const double c : phase.coefficient)
            sum += std::abs(c);
        m_gainBound = std::max(m_gainBound, sum);
    }
    m_tail.assign(size_t(channels) * m_history, 0.0f);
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
    filter<Sample>(channel, step, samples.frames);
    if (!m_phases.empty())
        checkTruePeak<Sample>(channel, step, samples.frames);
}

template <typename Sample>
void LoudnessMeter::filter(const Sample* const* channel, size_t step, size_t frames) {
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
                state[k] = Pair{m_state[size_t(4 * c + k)], m_state[size_t(4 * c + 4 + k)]};
            kWeight(load, run, shelf, highPass, state, energy, peak);
            for (int k = 0; k < 4; ++k) {
                m_state[size_t(4 * c + k)] = state[k][0];
                m_state[size_t(4 * c + 4 + k)] = state[k][1];
            }
            m_energy[size_t(c)] += energy[0];
            m_energy[size_t(c + 1)] += energy[1];
            m_samplePeak = std::max(m_samplePeak, std::max(peak[0], peak[1]));
        }
        if (c < m_channels) {
            const Sample* in = channel[c] + done * step;
            const auto load = [in, step](size_t i) { return double(in[i * step]) * scale; };
            double energy = 0;
            kWeight(load, run, shelf, highPass, m_state.data() + 4 * c, energy, m_samplePeak);
            m_energy[size_t(c)] += energy;
        }
        done += run;
        m_subblockFilled += run;
        if (m_subblockFilled == m_subblockFrames)
            endSubblock();
    }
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
    // An interpolated sample is a sum of at most m_gainBound times the largest input sample
    // it is made of. A piece whose inputs cannot reach the highest peak so far is passed over:
    // the result is that of interpolating everything. The margin covers the rounding to
    // floats on the way in and out.
    constexpr double scale = scaleOf<Sample>();
    constexpr size_t piece = 256;
    const double bound = m_gainBound * (1.0 + 1e-6);
    double best = std::max(m_interpolatedPeak, m_samplePeak);
    double previous = m_tailPeak;
    m_window.resize(m_history + piece);
    m_sums.resize(piece);
    for (size_t start = 0; start < frames; start += piece) {
        const size_t count = std::min(piece, frames - start);
        double top = 0;
        for (int c = 0; c < m_channels; ++c) {
            const Sample* in = channel[c] + start * step;
            for (size_t i = 0; i < count; ++i)
                top = std::max(top, std::abs(double(in[i * step])));
        }
        top *= scale;
        // The piece before covers this piece's history: pieces are longer than it.
        const bool needed = std::max(previous, top) * bound >= best;
        previous = top;
        if (!needed)
            continue;
        for (int c = 0; c < m_channels; ++c) {
            const float* tail = m_tail.data() + size_t(c) * m_history;
            for (size_t k = 0; k < m_history; ++k) {
                const ptrdiff_t at = ptrdiff_t(start + k) - ptrdiff_t(m_history);
                m_window[k] = at < 0 ? tail[ptrdiff_t(m_history) + at]
                                     : float(double(channel[c][size_t(at) * step]) * scale);
            }
            const Sample* in = channel[c] + start * step;
            float* window = m_window.data() + m_history;
            for (size_t i = 0; i < count; ++i)
                window[i] = float(double(in[i * step]) * scale);
            for (const Phase& phase : m_phases) {
                double* sums = m_sums.data();
                std::fill(sums, sums + count, 0.0);
                for (size_t t = 0; t < phase.delay.size(); ++t) {
                    const double coefficient = phase.coefficient[t];
                    const float* from = window - phase.delay[t];
                    for (size_t i = 0; i < count; ++i)
                        sums[i] += double(from[i]) * coefficient;
                }
                double phaseTop = 0;
                for (size_t i = 0; i < count; ++i)
                    phaseTop = std::max(phaseTop, std::abs(double(float(sums[i]))));
                m_interpolatedPeak = std::max(m_interpolatedPeak, phaseTop);
            }
        }
        best = std::max(best, m_interpolatedPeak);
    }

    // The last m_history inputs, for the next call's first piece.
    double tailTop = 0;
    for (int c = 0; c < m_channels; ++c) {
        float* tail = m_tail.data() + size_t(c) * m_history;
        if (frames < m_history)
            std::move(tail + frames, tail + m_history, tail);
        const size_t keep = std::min(frames, m_history);
        const Sample* in = channel[c] + (frames - keep) * step;
        for (size_t k = 0; k < keep; ++k)
            tail[m_history - keep + k] = float(double(in[k * step]) * scale);
        for (size_t k = 0; k < m_history; ++k)
            tailTop = std::max(tailTop, double(std::abs(tail[k])));
    }
    m_tailPeak = tailTop;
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
