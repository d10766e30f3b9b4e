#pragma once

#include <juce_core/juce_core.h>

/** The tape transport's speed wobble: a 0.55 Hz wow sine mixed with a random drift, plus a
    6.8 Hz flutter sine, turned into the per-sample delay of the wet path in samples.

    The oscillators and the drift advance in every block whatever the depth, so switching to
    "Tape" picks the wobble up wherever it has got to. Real-time safe: no allocation. */
class TapeFlutter
{
public:
    /** Seeds the drift from the system, so that two instances wobble differently. */
    TapeFlutter();

    /** Writes the delay of each of the next numSamples samples into delays and advances the state.
        flutterAmount is 0..1; with 0 every delay is exactly baseDelaySamples. */
    void computeDelays (
        float* delays, int numSamples, int baseDelaySamples, float flutterAmount, double sampleRate) noexcept;

    static constexpr double wowHz = 0.55;
    static constexpr double flutterHz = 6.8;
    static constexpr float wowDepthSeconds = 0.0006f;
    static constexpr float flutterDepthSeconds = 0.00005f;
    static constexpr int samplesPerDriftTarget = 2400;

    double wowPhase = 0.0, flutterPhase = 0.0;
    float wander = 0.0f, wanderTarget = 0.0f;
    int wanderCounter = 0;
    juce::Random random;
};
