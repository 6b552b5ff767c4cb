#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// The scanner's loudness meter: integrated loudness (K-weighting, 400 ms blocks every 100 ms,
/// the absolute gate at -70 LUFS and the relative one 10 LU below) and the sample or true peak,
/// the same figures libebur128 gives for the same samples. It keeps the filter's state between
/// calls and the energy of every block that passed the absolute gate, so that the blocks of an
/// album's files can be gated together. Plain value, no QObject: a worker thread owns one.
class LoudnessMeter {
public:
    enum class Format { S16, S32, Float, Double };
    /// A run of samples as a decoder hands them over: one plane per channel, or every channel
    /// interleaved in planes[0]. Integers are full scale at their type's limit.
    struct Samples {
        Format format = Format::Float;
        bool planar = false;
        const uint8_t* const* planes = nullptr;
        size_t frames = 0;
    };

    /// How much each channel weighs in the loudness: 1 for the front ones, 1.41 for the
    /// surround ones, 0 for the LFE. These are libebur128's weights for its default map of
    /// channels by their index.
    static std::vector<double> defaultWeights(int channels);
    static constexpr double surroundWeight = 1.41;

    /// channels and rate as libebur128 takes them (1 to 64 channels, 16 Hz to 2.8224 MHz);
    /// valid() says whether they were.
    LoudnessMeter(int channels, int rate, bool truePeak);

    bool valid() const { return m_valid; }
    int channels() const { return m_channels; }
    void setWeight(int channel, double weight);

    void add(const Samples& samples);

    /// The integrated loudness in LUFS, -infinity when no block passes the gates.
    double loudness() const;
    /// The highest sample peak of all channels, or the true peak (never below the sample
    /// peak) when the meter was made for it; linear, 1.0 is full scale.
    double peak() const;

    /// The loudness of the meters' blocks gated together (an album), as loudness() does.
    static double loudness(const std::vector<const LoudnessMeter*>& meters);

    /// Whether the loops built for machines with fused multiply-adds run where the machine
    /// has them (the default); the tests measure with both builds.
    static void allowFusedMultiplyAdd(bool allowed);

private:
    template <typename Sample> void addAs(const Samples& samples);
    template <typename Sample>
    void filter(const Sample* const* channel, size_t step, size_t frames);
    template <typename Sample>
    void filterPlain(const Sample* const* channel, size_t step, size_t frames);
    template <typename Sample>
    void filterFused(const Sample* const* channel, size_t step, size_t frames);
    template <typename Sample>
    void checkTruePeak(const Sample* const* channel, size_t step, size_t frames);
    void endSubblock();
    template <int Phases, typename Floats>
    double interpolate(const float* window, size_t from, size_t to) const;
    template <int Phases>
    double interpolatePlain(const float* window, size_t from, size_t to) const;
    template <int Phases>
    double interpolateFused(const float* window, size_t from, size_t to) const;
    double interpolateRange(const float* window, size_t from, size_t to) const;
    double interpolateNear(const float* window, size_t count, float threshold) const;

    struct Stage {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    bool m_valid = false;
    int m_channels = 0;
    Stage m_shelf, m_highPass;
    /// Per channel: the two stages' delays (w1 w2 of the shelf, u1 u2 of the high pass).
    std::vector<double> m_state;
    std::vector<double> m_weight;
    /// Per channel: the sum of squares of the filtered samples in the current 100 ms.
    std::vector<double> m_energy;
    size_t m_subblockFrames = 0;
    size_t m_subblockFilled = 0;
    /// The weighted energy sums of the last four 100 ms, and how many there were so far.
    double m_recent[4] = {};
    size_t m_subblocks = 0;
    std::vector<double> m_blocks;
    double m_samplePeak = 0;

    /// The true-peak interpolator, libebur128's 49-tap windowed sinc, one phase per output
    /// between two inputs: the coefficients of each phase but the first by delay (zero where
    /// the phase has no tap, eight of each), the delay of the first, which passes its input
    /// through, and how many inputs before the newest an output is made of.
    std::vector<float> m_taps;
    int m_phaseCount = 0;
    size_t m_passDelay = 0;
    size_t m_history = 0;
    /// The largest sum of a phase's taps' magnitudes: the most an interpolated sample can
    /// exceed the largest input it is made of.
    double m_gainBound = 1;
    /// Per channel: the last m_history input samples, oldest first.
    std::vector<float> m_tail;
    double m_interpolatedPeak = 0;
    std::vector<float> m_window;
};
