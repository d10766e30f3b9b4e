#pragma once

#include <vector>

/** Matches the loudness of the processed signal to the dry signal: one-pole power envelopes
    (400 ms) of both, and a correction factor that glides (250 ms) towards their ratio, limited to
    0.03..2.0. It holds through silence and glides back to unity when switched off.
    Real-time safe after prepare(). */
struct AutoGain
{
    static constexpr float envelopeSeconds = 0.4f;
    static constexpr float gainSeconds = 0.25f;
    static constexpr float silencePower = 1.0e-7f; // -70 dB mean square
    static constexpr float minGain = 0.03f;
    static constexpr float maxGain = 2.0f;
    /** Instant power is capped at +80 dBFS (the wet path's input limit), so the envelopes stay
        finite whatever comes in and recover within seconds from a burst of absurd levels. */
    static constexpr float powerCeiling = 1.0e8f;

    float dryPower = 0.0f;
    float wetPower = 0.0f;
    float autoGain = 1.0f;

    void reset() noexcept
    {
        dryPower = 0.0f;
        wetPower = 0.0f;
        autoGain = 1.0f;
    }

    /** Computes the two smoothing coefficients for the sample rate and sizes the scratch space for
        blocks of up to maxBlockSize samples (allocates). */
    void prepare (float sampleRate, int maxBlockSize);

    /** Tracks a block of stereo dry and wet samples and writes the factor to apply to each wet
        sample into gains. Same arithmetic as sample by sample, but the square roots and divisions
        run vectorised, a chunk at a time, between the recursions. A block longer than prepared may
        allocate. */
    void process (const float* dry0,
                  const float* dry1,
                  const float* wet0,
                  const float* wet1,
                  float* gains,
                  int numSamples,
                  bool enabled) noexcept;

private:
    float envelopeCoef = 0.0f;
    float gainCoef = 0.0f;
    std::vector<float> dryTrace, wetTrace; // the envelopes at every sample of the block
};
