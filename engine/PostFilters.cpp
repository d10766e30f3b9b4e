/*
 * Designs the four biquads with JUCE's formulas and passes their raw coefficients to the cascade,
 * which holds the running filter states. The engine asks needsRedesign() at the start of a block,
 * calls setupFilters() if it answers true, then runs process() on each piece of the block. A
 * redesign replaces coefficients only, so the signal history in the cascade carries on.
 */
#include "engine/PostFilters.h"

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

constexpr float headBumpHz = 85.0f;
constexpr float headBumpQ = 0.9f;
constexpr float lowPassQ = 0.6f;
constexpr float toneLowHz = 700.0f;
constexpr float toneHighHz = 1600.0f;
constexpr float toneQ = 0.6f;
constexpr float toneRangeDb = 6.0f;
constexpr float maxDriveDb = 36.0f;

// A pass-through biquad (y = x). Each call makes a separate object, so the four roles never
// overwrite one another's coefficients.
juce::dsp::IIR::Coefficients<float>::Ptr makeFlat()
{
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}
} // namespace

PostFilters::PostFilters()
    : headBumpCoefs (makeFlat())
    , lowPassCoefs (makeFlat())
    , toneLowCoefs (makeFlat())
    , toneHighCoefs (makeFlat())
{
    reset();
}

void PostFilters::reset() noexcept
{
    cascade.reset();
}

bool PostFilters::needsRedesign (Character character, float driveDb, float toneFraction) const noexcept
{
    return static_cast<int> (character) != lastType || std::abs (driveDb - lastDrive) > 0.5f
           || std::abs (toneFraction - lastTone) > 0.005f;
}

void PostFilters::invalidateDesign() noexcept
{
    // Far outside the normal ranges, so either difference alone exceeds its threshold.
    lastDrive = -999.0f;
    lastTone = -999.0f;
}

// For tape the cutoff falls linearly with drive: 16750 Hz at 9 dB, 10000 Hz at 36 dB. The cap
// takes over at low rates: at 32 kHz it is 14400 Hz.
double PostFilters::lowPassCutoffHz (double sampleRate, Character character, float driveDb) noexcept
{
    double cutoff = 0.45 * sampleRate;
    if (character == Character::tape)
        cutoff = 19000.0 - 9000.0 * (driveDb / maxDriveDb);
    else if (character == Character::fuzz)
        cutoff = 9000.0;
    return std::min (cutoff, 0.45 * sampleRate);
}

void PostFilters::setupFilters (double sampleRate,
                                Character character,
                                float driveDb,
                                float toneFraction) noexcept
{
    // At low rates a design frequency at or past Nyquist gives an unstable filter: every one is
    // held below 0.45 fs, as the low-pass always was. Above 3.6 kHz nothing changes.
    const auto highest = static_cast<float> (0.45 * sampleRate);
    // Tape at 9 dB drive gives 0.25 * 2.5 + 1 = 1.625 dB; other characters get 0 dB, a gain of 1.
    const auto bumpDb = character == Character::tape ? (driveDb / maxDriveDb) * 2.5f + 1.0f : 0.0f;
    const auto cutoffHz = static_cast<float> (lowPassCutoffHz (sampleRate, character, driveDb));
    // The shelves take opposite signs: a fraction of 0.5 cuts the lows by 3 dB and lifts the highs
    // by 3 dB.
    const auto toneDb = toneRangeDb * toneFraction;

    // Assigning arrays rewrites the shared coefficient objects in place: no allocation here.
    *headBumpCoefs = ArrayCoefficients::makePeakFilter (sampleRate,
                                                        std::min (headBumpHz, highest),
                                                        headBumpQ,
                                                        juce::Decibels::decibelsToGain (bumpDb));
    *lowPassCoefs = ArrayCoefficients::makeLowPass (sampleRate, cutoffHz, lowPassQ);
    *toneLowCoefs = ArrayCoefficients::makeLowShelf (sampleRate,
                                                     std::min (toneLowHz, highest),
                                                     toneQ,
                                                     juce::Decibels::decibelsToGain (-toneDb));
    *toneHighCoefs = ArrayCoefficients::makeHighShelf (sampleRate,
                                                       std::min (toneHighHz, highest),
                                                       toneQ,
                                                       juce::Decibels::decibelsToGain (toneDb));

    lastType = static_cast<int> (character);
    lastDrive = driveDb;
    lastTone = toneFraction;
}

void PostFilters::process (
    float* ch0, float* ch1, int numSamples, Character character, bool tiltActive) noexcept
{
    PostFilterCascade::Route route;
    route.headBump = character == Character::tape;
    route.lowPass = character == Character::tape || character == Character::fuzz;
    route.tilt = tiltActive;

    // The pointers must follow the order of the Biquad enum, which indexes them.
    cascade.process (ch0,
                     ch1,
                     numSamples,
                     dcPole,
                     {headBumpCoefs->getRawCoefficients(),
                      lowPassCoefs->getRawCoefficients(),
                      toneLowCoefs->getRawCoefficients(),
                      toneHighCoefs->getRawCoefficients()},
                     route);
}
