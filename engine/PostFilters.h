#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/Character.h"
#include "engine/PostFilterCascade.h"

/** What follows the curve at the base rate, per channel: a DC blocker, the character filters
    ("Tape": head bump and a drive-dependent low-pass; "Fuzz": a fixed low-pass) and the tone tilt.
    The coefficients are JUCE's designs; both channels run through them in one fused pass.

    Real-time safe after construction: redesigns rewrite the existing coefficient objects in place,
    so automating drive or tone never allocates. Filter states carry on across redesigns. */
class PostFilters
{
public:
    PostFilters();

    /** Clears the DC blocker and every filter state. */
    void reset() noexcept;

    /** True when the character changed, drive moved by more than 0.5 dB or the tone fraction by
        more than 0.005 since the last design. */
    bool needsRedesign (Character character, float driveDb, float toneFraction) const noexcept;

    /** Designs all four coefficient sets and remembers the arguments. */
    void setupFilters (double sampleRate, Character character, float driveDb, float toneFraction) noexcept;

    /** Forgets the last design so that the next needsRedesign() answers true. */
    void invalidateDesign() noexcept;

    /** Runs a block of both channels through the chain in place: DC blocker, the character's
        filters, then the tilt. The tilt only runs when asked for, so its states stay frozen near
        the tone centre, as do the states of filters another character does not use. */
    void process (float* ch0, float* ch1, int numSamples, Character character, bool tiltActive) noexcept;

    /** The cutoff the low-pass is designed for, in Hz. */
    static double lowPassCutoffHz (double sampleRate, Character character, float driveDb) noexcept;

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const Coefficients& headBumpCoefficients() const noexcept { return *headBumpCoefs; }
    const Coefficients& lowPassCoefficients() const noexcept { return *lowPassCoefs; }
    const Coefficients& toneLowCoefficients() const noexcept { return *toneLowCoefs; }
    const Coefficients& toneHighCoefficients() const noexcept { return *toneHighCoefs; }

    int lastType = -1;
    float lastDrive = -999.0f;
    float lastTone = -999.0f;

    /** The DC blocker's pole, a fixed coefficient per sample (its corner moves with the rate). */
    static constexpr float dcPole = 0.9995f;

private:
    // One coefficient set per role, shared by both channels.
    Coefficients::Ptr headBumpCoefs, lowPassCoefs, toneLowCoefs, toneHighCoefs;
    PostFilterCascade cascade;
};
