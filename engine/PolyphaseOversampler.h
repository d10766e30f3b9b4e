#pragma once

#include <memory>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "engine/ThiranDelay.h"

/** Stereo oversampling by 2^k with JUCE's half-band polyphase IIR stages, computing exactly the
    numbers juce::dsp::Oversampling<float> computes for two channels with filterHalfBandPolyphaseIIR
    (same filter designs, same arithmetic in the same order, no snap to zero at the end of a block,
    same integer-latency compensation as JUCE's Thiran delay line, same latency).

    What differs is the schedule. JUCE runs each channel's two allpass chains (the direct and the
    delayed path of the polyphase pair) one sample at a time, one chain after the other. Those are
    four independent recursions per stage, so here they run side by side in the four lanes of one
    SIMD register: lanes 0 and 1 are channel 0's direct and delayed path, lanes 2 and 3 channel 1's.
    Where the delayed path has one allpass fewer than the direct path, its lanes pass the last
    section through untouched.

    Same interface as juce::dsp::Oversampling for what the engine uses. initProcessing() allocates;
    processSamplesUp(), processSamplesDown() and reset() are real-time safe. */
class PolyphaseOversampler
{
public:
    static constexpr size_t numChannels = 2;

    /** The stages juce::dsp::Oversampling's constructor builds for the polyphase IIR type: factor
        2^factorLog2 (1 to 4 stages), the maximum or the normal quality designs. */
    PolyphaseOversampler (size_t factorLog2, bool isMaximumQuality, bool useIntegerLatency);
    ~PolyphaseOversampler();

    /** Sizes the stage buffers for blocks of up to maxSamplesBeforeOversampling, then resets. */
    void initProcessing (size_t maxSamplesBeforeOversampling);

    /** Clears every filter state and the compensation delay. */
    void reset() noexcept;

    /** Up-samples channels 0 and 1; the returned block (owned by this object) holds
        input samples x factor samples per channel and may be processed in place. */
    juce::dsp::AudioBlock<float>
        processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept;

    /** Down-samples what processSamplesUp() returned (as modified since) into channels 0 and 1. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept;

    /** In base-rate samples; a whole number when integer latency is on. */
    float getLatencyInSamples() const noexcept;
    size_t getOversamplingFactor() const noexcept { return size_t{1} << stages.size(); }

private:
    struct Stage;

    float getUncompensatedLatency() const noexcept;
    void updateDelayLine();

    std::vector<std::unique_ptr<Stage>> stages;
    ThiranDelay delay;
    float fractionalDelay = 0.0f;
    bool isReady = false;
    bool shouldUseIntegerLatency = false;
};
