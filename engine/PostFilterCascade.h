#pragma once

#include <array>
#include <cstddef>

#include "engine/FloatLanes.h"

/** The post filters' per-sample work for both channels at once: the DC blocker, then up to four
    biquads (head bump, low-pass, low shelf, high shelf), all in one pass over the block with the
    two channels side by side in SIMD lanes 0 and 2.

    Each biquad step is exactly JUCE's IIR::Filter step (transposed direct form II, the same
    products, sums and differences in the same order), and no state is snapped to zero at the end
    of a block (nor is JUCE's, in this build). So the output equals running JUCE's filters one
    after another over the whole block, bit for bit, while the chain's recursions overlap instead
    of waiting for each other. Real-time safe: no allocation. */
class PostFilterCascade
{
public:
    enum Biquad : size_t
    {
        headBump,
        lowPass,
        toneLow,
        toneHigh,
        numBiquads
    };

    /** b0, b1, b2, a1, a2, normalised to a0 = 1: the layout of JUCE's raw IIR coefficients. */
    using Coefficients = const float*;

    /** Which biquads the block runs; the DC blocker always runs. */
    struct Route
    {
        bool headBump = false, lowPass = false, tilt = false;
    };

    void reset() noexcept;

    /** Runs a block of both channels in place. coefficients[b] is read for every biquad b that the
        route runs (the tilt runs the low shelf then the high shelf); skipped biquads keep their state. */
    void process (float* ch0,
                  float* ch1,
                  int numSamples,
                  float dcPole,
                  const std::array<Coefficients, numBiquads>& coefficients,
                  Route route) noexcept;

private:
    FloatLanes dcX1 = FloatLanes::broadcast (0.0f), dcY1 = FloatLanes::broadcast (0.0f);
    std::array<FloatLanes, numBiquads> lv1{}, lv2{};
};
