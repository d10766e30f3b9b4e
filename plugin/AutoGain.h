#pragma once

#include <cmath>

/** Matches the loudness of the processed signal to the dry signal: one-pole power envelopes
    (400 ms) of both, and a correction factor that glides (250 ms) towards their ratio, limited to
    0.03..2.0. It holds through silence and glides back to unity when switched off.
    Real-time safe: plain arithmetic on a few floats. */
struct AutoGain
{
    static constexpr float envelopeSeconds = 0.4f;
    static constexpr float gainSeconds = 0.25f;
    static constexpr float silencePower = 1.0e-7f; // -70 dB mean square
    static constexpr float minGain = 0.03f;
    static constexpr float maxGain = 2.0f;

    float dryPower = 0.0f;
    float wetPower = 0.0f;
    float autoGain = 1.0f;

    void reset () noexcept
    {
        dryPower = 0.0f;
        wetPower = 0.0f;
        autoGain = 1.0f;
    }

    /** Computes the two smoothing coefficients for the block's sample rate. */
    void prepareBlock (float sampleRate) noexcept
    {
        envelopeCoef = 1.0f - std::exp (-1.0f / (envelopeSeconds * sampleRate));
        gainCoef = 1.0f - std::exp (-1.0f / (gainSeconds * sampleRate));
    }

    /** Tracks one stereo sample pair and returns the factor to apply to the wet signal. */
    float process (float dry0, float dry1, float wet0, float wet1, bool enabled) noexcept
    {
        const auto pd = 0.5f * (dry0 * dry0 + dry1 * dry1);
        const auto pw = 0.5f * (wet0 * wet0 + wet1 * wet1);
        dryPower += (pd - dryPower) * envelopeCoef;
        wetPower += (pw - wetPower) * envelopeCoef;

        if (!enabled)
        {
            autoGain += (1.0f - autoGain) * gainCoef;
        }
        else if (dryPower > silencePower)
        {
            // Written so that a NaN ratio (both powers overflowed) lands on the lower limit.
            const auto ratio = std::sqrt ((dryPower + 1.0e-12f) / (wetPower + 1.0e-12f));
            const auto target = ratio > maxGain ? maxGain : (ratio >= minGain ? ratio : minGain);
            autoGain += (target - autoGain) * gainCoef;
        }
        return autoGain;
    }

private:
    float envelopeCoef = 0.0f;
    float gainCoef = 0.0f;
};
