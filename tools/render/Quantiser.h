#pragma once

#include <cstdint>

/** Turns the rendered float signal into integer samples of one depth, as JUCE's writers take
    them (left-justified 32-bit). Counts the samples beyond full scale, which the integer range
    cannot hold and clips, and tracks the peak. NaN and infinite samples are written as 0 and
    left out of both.

    At 16 bits or fewer the rounding gets TPDF dither (two uniform draws, +-1 LSB triangular) from
    a fixed seed, so the same render gives the same file. A block whose every sample already sits
    exactly on the output's grid (a bypassed 16-bit input, digital silence) is written as it is:
    dither there would only add noise to a signal that has none to hide. */
class Quantiser
{
public:
    static constexpr std::uint64_t defaultSeed = 0x6b6c65762d647468ull;

    explicit Quantiser (int bitsPerSample, std::uint64_t seed = defaultSeed);

    void convert (const float* const* input, int* const* output, int numChannels, int numFrames) noexcept;

    long long getClippedSamples() const noexcept { return clipped; }
    float getPeak() const noexcept { return peak; }
    bool hasDithered() const noexcept { return dithered; }

private:
    bool sitsOnGrid (const float* const* input, int numChannels, int numFrames) const noexcept;
    double nextUniform() noexcept;

    int bits;
    double scale;
    double lowest, highest;
    std::uint64_t state;
    long long clipped = 0;
    float peak = 0.0f;
    bool dithered = false;
};
