#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/AutoGain.h"
#include "engine/Character.h"
#include "engine/Flutter.h"
#include "engine/Nonblocking.h"
#include "engine/FuzzAntialiaser.h"
#include "engine/Oversampling.h"
#include "engine/PolyphaseOversampler.h"
#include "engine/PostFilters.h"

/** The parameter values one block is processed with, read once at its start. */
struct BlockSettings
{
    Character character = Character::tape;
    float driveDb = 9.0f;
    float toneFraction = 0.0f;  // -1..1
    float flutterAmount = 0.0f; // 0..1, as set; only "Tape" uses it
    bool bypassed = false;
    bool autoGainOn = true;
    float mixFraction = 1.0f; // 0..1
    float outputDb = 0.0f;

    /** These settings with every value that is not a finite number (a host's NaN, say) replaced by
        its default: every stage's state stays finite, and the sound comes back as soon as the
        host sends numbers again. */
    BlockSettings withFiniteValues() const noexcept
    {
        constexpr BlockSettings defaults;
        auto finiteOr = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };
        auto s = *this;
        s.driveDb = finiteOr (driveDb, defaults.driveDb);
        s.toneFraction = finiteOr (toneFraction, defaults.toneFraction);
        s.flutterAmount = finiteOr (flutterAmount, defaults.flutterAmount);
        s.mixFraction = finiteOr (mixFraction, defaults.mixFraction);
        s.outputDb = finiteOr (outputDb, defaults.outputDb);
        return s;
    }
};

/** What a block measured, for the values published to the editor. */
struct BlockLevels
{
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    float autoGain = 1.0f;
};

/** The saturation engine: a 1.5 ms (flutter-modulated) delay line, oversampling (4x unless set
    otherwise) around the drive and character curve, DC blocker and character filters, tone tilt,
    auto-gain, dry/wet mix against a copy of the input delayed by exactly the reported latency,
    output gain and bypass.

    Latency: round(1.5 ms x fs) plus the oversampler's, a whole number of samples (78 at 48 kHz
    at 4x). Real-time safe for blocks of any size:
    no locks, no allocation. Always processes two channels. */
class SaturationEngine
{
public:
    static constexpr double baseDelaySeconds = 0.0015;
    static constexpr double rampSeconds = 0.05;

    /** The rates the engine is designed for. Below 1 kHz the 1.5 ms delay is a sample or two and
        the tone shelves have nowhere to go. Above 2 MHz the 85 Hz head bump's poles sit closer to
        1 than single precision coefficients can tell apart, and "Tape" grows without bound (seen
        from 2.4 MHz). prepare() ignores any other rate and keeps the last usable one (48 kHz
        before any). */
    static constexpr double minimumSampleRate = 1000.0;
    static constexpr double maximumSampleRate = 2000000.0;
    static bool supportsSampleRate (double rate) noexcept
    {
        return rate >= minimumSampleRate && rate <= maximumSampleRate; // false for NaN
    }

    SaturationEngine();

    /** Rebuilds the oversampler, sizes and clears every delay line and filter and reports the
        latency. Allocates. */
    void prepare (double newSampleRate, int samplesPerBlock, const BlockSettings& settings);

    /** Processes channels 0 and 1 of the buffer in place. A block longer than announced runs in
        pieces of the announced size, so it sounds the same and never allocates. NaN or infinite
        input samples count as silence, a setting that is not a number as its default; the output
        is always finite. */
    BlockLevels process (juce::AudioBuffer<float>& buffer, const BlockSettings& settings) noexcept KLEV_NONBLOCKING;

    /** Starts the smoothed values at these settings, as prepare does: for settings that arrive
        after prepare but before any audio, which must not glide in from the values prepared with. */
    void startAt (const BlockSettings& settings) noexcept;

    /** The quality to run at. Before prepare(), the one it starts with; after, the next block
        changes to it: both run while the new one's filters settle (qualityWarmUpSeconds), then the
        output fades to it (qualityFadeSeconds). Any thread; real-time safe. Every quality has the
        same latency. */
    void setOversampling (Oversampling quality) noexcept
    {
        requestedOversampling.store (quality, std::memory_order_relaxed);
    }
    Oversampling getOversampling() const noexcept
    {
        return requestedOversampling.load (std::memory_order_relaxed);
    }

    static constexpr double qualityWarmUpSeconds = 0.002, qualityFadeSeconds = 0.01;

    /** How long the output goes on after the input falls silent, in samples: the latency, then the
        DC blocker's and the filters' decay down to below -140 dBFS at the loudest settings. After
        that many samples of silence (exact zeros) in a row the engine sleeps: its filters are
        cleared, its output is exact zeros and none of its state moves, flutter included, until
        a sample that is not zero arrives. So a host that stops calling a silent plug-in hears
        exactly what one that keeps calling hears. */
    int getTailSamples() const noexcept { return tailSamples; }
    bool isAsleep() const noexcept { return asleep; }

    /** The decay counted into the tail: the DC blocker's, a fixed number of samples (its pole is
        fixed per sample); the filters', a time (the 85 Hz head bump rings longest). */
    static constexpr int dcBlockerDecaySamples = 40000;
    static constexpr double filterDecaySeconds = 0.08;

    int getLatencySamples() const noexcept { return latencySamples; }
    int getBaseDelaySamples() const noexcept { return baseDelaySamples; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    double getSampleRate() const noexcept { return sampleRate; }
    const PostFilters& getPostFilters() const noexcept { return postFilters; }
    const AutoGain& getAutoGain() const noexcept { return autoGain; }
    const juce::SmoothedValue<float>& getDriveSmoother() const noexcept { return driveSmoother; }
    const juce::SmoothedValue<float>& getMixSmoother() const noexcept { return mixSmoother; }

    /** Counts redesigns of the post filters (prepare and block start), for tests and benches. */
    int getFilterDesignCount() const noexcept { return filterDesignCount; }

    /** The wet path's modulation, exposed so tests can seed its drift. */
    TapeFlutter& getFlutter() noexcept { return flutter; }

private:
    void setupFilters (const BlockSettings& settings) noexcept;
    BlockLevels processPiece (float* ch0, float* ch1, int numSamples, const BlockSettings& settings) noexcept;
    BlockLevels processAwake (float* ch0, float* ch1, int numSamples, const BlockSettings& settings) noexcept;
    void fallAsleep() noexcept;
    void runCurve (PolyphaseOversampler& chosen,
                   Oversampling quality,
                   float* ch0,
                   float* ch1,
                   int numSamples,
                   Character character,
                   float gStart,
                   float gEnd) noexcept;
    PolyphaseOversampler* oversamplerFor (Oversampling quality) const noexcept;
    float runDelayLines (
        float* ch0, float* ch1, float* dry0, float* dry1, int numSamples, bool steadyWetDelay) noexcept;
    float writeRings (const float* ch0, const float* ch1, int numSamples) noexcept;
    float runPostStage (float* ch0,
                        float* ch1,
                        const float* dry0,
                        const float* dry1,
                        int numSamples,
                        const BlockSettings& settings) noexcept;

    double sampleRate = 48000.0;
    static constexpr std::array<Oversampling, 3> allOversampling{
        Oversampling::x4, Oversampling::x8, Oversampling::x16};
    std::array<std::unique_ptr<PolyphaseOversampler>, 3> oversamplers; // one per quality, in that order
    PolyphaseOversampler* oversampler = nullptr;                       // the active quality's
    std::atomic<Oversampling> requestedOversampling{defaultOversampling};
    Oversampling activeOversampling = defaultOversampling;
    std::optional<Oversampling> fadingFrom; // while a change of quality fades in
    int fadePosition = 0;
    juce::AudioBuffer<float> switchScratch;          // the old quality's output during the fade
    std::array<FuzzAntialiaser, 2> fuzzAntialiasers; // used at 16x only
    int latencySamples = 0;
    int preparedBlockSize = 0;
    int tailSamples = 0;
    int silentRun = 0; // the input's exact zeros in a row so far, while awake
    bool asleep = false;

    // Power-of-two rings, sized at prepare for the longest delay at that rate (never below 4096),
    // written at the same position. The wet rings hold one more sample, a copy of their first, so
    // that a read of two neighbours never wraps in between.
    std::array<std::vector<float>, 2> flutterRing, dryRing;
    int ringMask = 0;
    int ringReach = 0; // the furthest back any read goes, in samples
    int ringWritePos = 0;
    int baseDelaySamples = 96;

    TapeFlutter flutter;
    PostFilters postFilters;
    AutoGain autoGain;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmoother{0.0f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother{0.0f};

    juce::AudioBuffer<float> dryBuffer;
    std::vector<float> wetDelays;     // per-sample delay of the wet path, in samples
    std::vector<float> autoGainTrace; // per-sample auto-gain factor

    int filterDesignCount = 0;
};
