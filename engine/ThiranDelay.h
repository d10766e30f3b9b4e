#pragma once

#include <array>
#include <cstddef>

/** The oversampler's fractional latency compensation: the first-order Thiran allpass of
    juce::dsp::DelayLine<float, Thiran>, computing the same numbers in the same order for the
    delays the compensation uses (0, or 0.618 to 1.618 samples), per channel in a plain loop
    instead of through a ring buffer with two integer divisions per sample. Real-time safe. */
class ThiranDelay
{
public:
    static constexpr size_t numChannels = 2;

    /** Sets the delay in samples, split and adjusted as JUCE does; it must be 0 or at least
        0.618 and below 1.618. */
    void setDelay (float delayInSamples) noexcept;

    /** Clears the history, as after preparing. */
    void reset() noexcept;

    /** Delays both channels' blocks in place. The two recursions run side by side in one loop, so
        the processor overlaps their chains of dependent operations. */
    void process (float* left, float* right, size_t numSamples) noexcept;

private:
    float alpha = 1.0f;
    bool passThrough = true;
    std::array<float, numChannels> previousInput{}, previousOutput{};
};
