#include "engine/Flutter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

inline double advancePhase (double phase, double increment) noexcept
{
    phase += increment;
    return phase >= 1.0 ? phase - 1.0 : phase;
}

/** A sine oscillator by rotation: exact sin/cos at the start of each block, then one complex
    multiply per sample instead of a library sine. The drift from the true sine over a block is
    around 1e-13, far below float resolution. */
struct Rotor
{
    Rotor (double phase, double increment) noexcept
        : s (std::sin (twoPi * phase))
        , c (std::cos (twoPi * phase))
        , ds (std::sin (twoPi * increment))
        , dc (std::cos (twoPi * increment))
    {
    }

    double next() noexcept
    {
        const auto s1 = s * dc + c * ds;
        c = c * dc - s * ds;
        s = s1;
        return s;
    }

    double s, c, ds, dc;
};
} // namespace

TapeFlutter::TapeFlutter()
{
    random.setSeedRandomly();
}

namespace
{
/** The transport's state, held in locals for a block: the delays the loops store cannot alias
    them, so each recursion stays in registers instead of going through memory every sample. */
struct Transport
{
    double wowPhase, flutterPhase;
    float wander, wanderTarget;
    int wanderCounter;
    juce::Random& random;

    float nextWander() noexcept
    {
        if (wanderCounter < TapeFlutter::samplesPerDriftTarget - 1)
        {
            ++wanderCounter;
        }
        else
        {
            wanderTarget = 2.0f * random.nextFloat() - 1.0f;
            wanderCounter = 0;
        }
        wander += (wanderTarget - wander) * 0.0005f;
        return wander;
    }
};
} // namespace

void TapeFlutter::computeDelays (
    float* delays, int numSamples, int baseDelaySamples, float flutterAmount, double sampleRate) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const auto wowDepth = fs * wowDepthSeconds * flutterAmount;
    const auto flutterDepth = fs * flutterDepthSeconds * flutterAmount;
    const auto wowIncrement = wowHz / sampleRate;
    const auto flutterIncrement = flutterHz / sampleRate;
    const auto base = static_cast<float> (baseDelaySamples);
    Transport t{wowPhase, flutterPhase, wander, wanderTarget, wanderCounter, random};

    if (flutterAmount <= 0.0f)
    {
        // Depth 0: the delay is exactly the base, but the transport keeps moving.
        for (int i = 0; i < numSamples; ++i)
        {
            t.nextWander();
            t.wowPhase = advancePhase (t.wowPhase, wowIncrement);
            t.flutterPhase = advancePhase (t.flutterPhase, flutterIncrement);
        }
        std::fill_n (delays, std::max (0, numSamples), base);
    }
    else
    {
        Rotor wowSine (t.wowPhase, wowIncrement), flutterSine (t.flutterPhase, flutterIncrement);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto drift = t.nextWander();
            t.wowPhase = advancePhase (t.wowPhase, wowIncrement);
            t.flutterPhase = advancePhase (t.flutterPhase, flutterIncrement);

            const auto wow = 0.3f * drift + 0.7f * static_cast<float> (wowSine.next());
            const auto flut = static_cast<float> (flutterSine.next());
            delays[i] = (wow * wowDepth + flut * flutterDepth) + base;
        }
    }

    wowPhase = t.wowPhase;
    flutterPhase = t.flutterPhase;
    wander = t.wander;
    wanderTarget = t.wanderTarget;
    wanderCounter = t.wanderCounter;
}
