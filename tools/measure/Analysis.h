#pragma once

#include <array>
#include <vector>

/** Measurements of rendered signals, in double precision. `from` and `length` choose the stretch
    that is analysed; for a periodic signal it spans a whole number of periods, so that every
    component falls exactly on a frequency of the analysis and nothing leaks. */
namespace analysis
{
constexpr int highestHarmonic = 10;

/** The amplitude of the component at `frequency` (a direct DFT at exactly that frequency). */
double amplitudeAt (const std::vector<float>& signal, double frequency, double rate, int from, int length);

/** Harmonic distortion, each component measured as the power in a band around its nominal
    frequency in a Blackman-Harris windowed spectrum, so that a pitch that wanders (the flutter)
    is measured in full. */
struct Distortion
{
    /** Harmonics 2 to 10 against the fundamental, in dBc; index 0 and 1 unused. */
    std::array<double, highestHarmonic + 1> harmonicsDbc{};
    double thdDb = 0.0;  // harmonics 2 to 10 together, against the fundamental
    double thdNDb = 0.0; // everything but the fundamental and DC, against the fundamental
};
Distortion
    distortion (const std::vector<float>& signal, double fundamental, double rate, int from, int length);

/** The energy that is neither DC nor a harmonic of `fundamental` below half the rate, against
    the fundamental, in dBc: what folds back when harmonics above half the rate alias. */
double
    nonHarmonicDbc (const std::vector<float>& signal, double fundamental, double rate, int from, int length);

/** The pitch of a steady tone at `frequency`, in cents against it, every `step` samples: the
    tone is demodulated to 0 Hz, averaged over one period (which removes its image exactly when
    the period is a whole number of samples) and the phase differentiated. */
std::vector<double> pitchCents (
    const std::vector<float>& signal, double frequency, double rate, int from, int length, int step);

/** RMS level in dBFS of [from, from + length). */
double rmsDb (const std::vector<float>& signal, int from, int length);

/** The largest |a[i] - b[i + lag]| over i, in dBFS; -inf when they are identical. */
double residualDb (const std::vector<float>& a, const std::vector<float>& b, int lag);

/** Power in dB, with 0 as -inf. */
double powerDb (double power);
} // namespace analysis
