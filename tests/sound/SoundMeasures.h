#pragma once

// Check signals and measurements for the sound-stability tests: pink noise, a sine sweep, RMS,
// DC and peak levels, third-octave band levels and the THD of a sine, all in double precision.
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "tests/TestHelpers.h"

namespace sound
{
using testing_support::Stereo;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// How far a fingerprint may move, in dB: tight enough for a 0.1 dB change of one filter, loose
// enough for the last digits of libm. The measurement report is held to the same.
constexpr double bandTolerance = 0.02, thdTolerance = 0.05, aliasTolerance = 0.1;

inline double toDb (double linear)
{
    return 20.0 * std::log10 (std::max (linear, 1.0e-15));
}

/** Pink noise (white noise through a -3 dB per octave filter) from 20 Hz up, each channel its own,
    without DC and scaled to an exact RMS level. */
inline Stereo pinkNoise (int numSamples, double rmsDb, juce::int64 seed)
{
    juce::Random random (seed);
    // A second-order Butterworth high-pass at 20 Hz (bilinear transform), in double.
    const auto k = std::tan (juce::MathConstants<double>::pi * 20.0 / rate),
               norm = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
    const double hb0 = norm, hb1 = -2.0 * norm, hb2 = norm, ha1 = 2.0 * (k * k - 1.0) * norm,
                 ha2 = (1.0 - std::sqrt (2.0) * k + k * k) * norm;
    Stereo s;
    for (auto* channel : {&s.left, &s.right})
    {
        // A sum of one-pole filters approximating 1/f (Kellet's economy filter).
        double b0 = 0, b1 = 0, b2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        std::vector<double> pink;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            const auto x = b0 + b1 + b2 + white * 0.1848;
            const auto y = hb0 * x + hb1 * x1 + hb2 * x2 - ha1 * y1 - ha2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            pink.push_back (y);
        }
        double mean = 0, power = 0;
        for (auto v : pink)
            mean += v / numSamples;
        for (auto v : pink)
            power += (v - mean) * (v - mean);
        const auto scale = std::pow (10.0, rmsDb / 20.0) / std::sqrt (power / numSamples);
        for (auto v : pink)
            channel->push_back (static_cast<float> ((v - mean) * scale));
    }
    return s;
}

/** An exponential sine sweep over 20 Hz to 20 kHz with this peak level, on both channels. */
inline Stereo sineSweep (int numSamples, double peakDb)
{
    const auto amplitude = std::pow (10.0, peakDb / 20.0), k = std::log (20000.0 / 20.0),
               duration = numSamples / rate;
    Stereo s;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / rate;
        const auto phase =
            2.0 * juce::MathConstants<double>::pi * 20.0 * duration / k * (std::exp (t / duration * k) - 1.0);
        s.left.push_back (static_cast<float> (amplitude * std::sin (phase)));
    }
    s.right = s.left;
    return s;
}

inline Stereo sineWave (int numSamples, double frequency, double peakDb)
{
    const auto amplitude = std::pow (10.0, peakDb / 20.0);
    Stereo s;
    for (int i = 0; i < numSamples; ++i)
        s.left.push_back (static_cast<float> (
            amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate)));
    s.right = s.left;
    return s;
}

/** RMS level of both channels together from sample `from` on, in dBFS. */
inline double rmsDb (const Stereo& s, int from = 0)
{
    double power = 0;
    for (int i = from; i < s.size(); ++i)
        power += 0.5
                 * (double (s.left[(size_t) i]) * s.left[(size_t) i]
                    + double (s.right[(size_t) i]) * s.right[(size_t) i]);
    return 10.0 * std::log10 (std::max (power / (s.size() - from), 1.0e-30));
}

/** The larger of the two channels' mean values, as a level in dBFS. */
inline double dcDb (const Stereo& s, int from = 0)
{
    double left = 0, right = 0;
    for (int i = from; i < s.size(); ++i)
    {
        left += s.left[(size_t) i];
        right += s.right[(size_t) i];
    }
    return toDb (std::max (std::abs (left), std::abs (right)) / (s.size() - from));
}

inline double peakDb (const Stereo& s)
{
    double peak = 0;
    for (int i = 0; i < s.size(); ++i)
        peak = std::max (
            {peak, (double) std::abs (s.left[(size_t) i]), (double) std::abs (s.right[(size_t) i])});
    return toDb (peak);
}

inline bool allFinite (const Stereo& s)
{
    for (int i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.left[(size_t) i]) || ! std::isfinite (s.right[(size_t) i]))
            return false;
    return true;
}

/** The 31 third-octave bands from 20 Hz to 20 kHz (nominal centres 10^(n/10)). */
inline std::vector<double> thirdOctaveCentres()
{
    std::vector<double> centres;
    for (int n = 13; n <= 43; ++n)
        centres.push_back (std::pow (10.0, n / 10.0));
    return centres;
}

/** The level of each third-octave band, in dB, from a Hann-windowed power spectrum of
    2^16 samples of the left channel starting at `from`. */
inline std::vector<double> thirdOctaveLevels (const Stereo& s, int from)
{
    constexpr int order = 16, size = 1 << order;
    std::vector<double> power (size / 2 + 1, 0.0);
    for (const auto* channel : {&s.left, &s.right})
    {
        std::vector<float> data (2 * size, 0.0f);
        for (int i = 0; i < size; ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size);
            data[(size_t) i] = static_cast<float> (window * (*channel)[(size_t) (from + i)]);
        }
        juce::dsp::FFT (order).performRealOnlyForwardTransform (data.data(), true);
        for (int k = 0; k <= size / 2; ++k)
            power[(size_t) k] += double (data[(size_t) (2 * k)]) * data[(size_t) (2 * k)]
                                 + double (data[(size_t) (2 * k + 1)]) * data[(size_t) (2 * k + 1)];
    }
    std::vector<double> levels;
    for (auto centre : thirdOctaveCentres())
    {
        const auto low = centre * std::pow (2.0, -1.0 / 6.0), high = centre * std::pow (2.0, 1.0 / 6.0);
        double sum = 0;
        for (int k = (int) std::ceil (low * size / rate); k <= (int) std::floor (high * size / rate); ++k)
            sum += power[(size_t) k];
        levels.push_back (10.0 * std::log10 (std::max (sum, 1.0e-30)));
    }
    return levels;
}

/** Total harmonic distortion (harmonics 2 to 10 against the fundamental) of the left channel,
    in dB, over a whole number of periods of `frequency` from `from`. */
inline double thdDb (const Stereo& s, double frequency, int from, int length)
{
    // Each harmonic's power is what a Blackman-Harris windowed spectrum holds within its main lobe
    // and 1 % of the harmonic's frequency: a pitch moved by the flutter still counts in full.
    const auto pi = juce::MathConstants<double>::pi;
    std::vector<std::complex<double>> windowed ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto x = 2 * pi * i / length;
        const auto w =
            0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        windowed[(size_t) i] = s.left[(size_t) (from + i)] * w;
    }
    const auto binHz = rate / length;
    const auto powerNear = [&] (double f)
    {
        const auto halfWidth = 5 * binHz + 0.01 * f;
        double power = 0;
        for (int k = (int) std::ceil ((f - halfWidth) / binHz);
             k <= (int) std::floor ((f + halfWidth) / binHz);
             ++k)
        {
            std::complex<double> bin;
            for (int i = 0; i < length; ++i)
                bin += windowed[(size_t) i] * std::polar (1.0, -2 * pi * k * i / length);
            power += std::norm (bin);
        }
        return power;
    };
    const auto fundamental = powerNear (frequency);
    double harmonics = 0;
    for (int h = 2; h <= 10; ++h)
        harmonics += powerNear (h * frequency);
    return 10.0 * std::log10 (std::max (harmonics, 1.0e-30) / std::max (fundamental, 1.0e-30));
}

/** The energy of the left channel that is neither DC nor a harmonic of `frequency` below half the
    rate, against the fundamental, in dB: each of them is fitted over a whole number of periods and
    subtracted, and what is left is measured. */
inline double nonHarmonicDb (const Stereo& s, double frequency, int from, int length)
{
    std::vector<double> rest (s.left.begin() + from, s.left.begin() + from + length);
    double fundamentalPower = 0;
    for (int h = 0; h * frequency < 0.5 * rate; ++h)
    {
        double re = 0, im = 0;
        for (int i = 0; i < length; ++i)
        {
            const auto angle = 2.0 * juce::MathConstants<double>::pi * h * frequency * i / rate;
            re += rest[(size_t) i] * std::cos (angle);
            im += rest[(size_t) i] * std::sin (angle);
        }
        const auto scale = (h == 0 ? 1.0 : 2.0) / length;
        re *= scale, im *= scale;
        for (int i = 0; i < length; ++i)
        {
            const auto angle = 2.0 * juce::MathConstants<double>::pi * h * frequency * i / rate;
            rest[(size_t) i] -= re * std::cos (angle) + im * std::sin (angle);
        }
        if (h == 1)
            fundamentalPower = 0.5 * (re * re + im * im);
    }
    double power = 0;
    for (auto v : rest)
        power += v * v / length;
    return 10.0 * std::log10 (std::max (power, 1.0e-300) / fundamentalPower);
}

/** The lag (0 to maxLag samples) at which the left output best matches the left input over
    `length` samples from `from`. */
inline int bestLag (const Stereo& input, const Stereo& output, int from, int length, int maxLag)
{
    auto best = 0;
    auto bestScore = -1.0e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double score = 0;
        for (int i = from; i < from + length; ++i)
            score += double (input.left[(size_t) i]) * output.left[(size_t) (i + lag)];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

/** Renders a signal at 48 kHz through a fresh processor with the given settings, prepared after
    they are set (as a host restoring a project does), its tape drift following a fixed seed so
    that renders repeat exactly. */
inline Stereo render (const std::function<void (SaturationProcessor&)>& configure, const Stereo& input)
{
    SaturationProcessor p;
    p.getEngine().getFlutter().random.setSeed (0x6b6c6576);
    configure (p);
    p.prepareToPlay (rate, blockSize);
    return testing_support::process (p, input, blockSize);
}
} // namespace sound
