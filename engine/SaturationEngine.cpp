#include "engine/SaturationEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Characters.h"
#include "engine/VectorClones.h"

namespace
{
constexpr int numChannels = 2;

constexpr float floatMax = std::numeric_limits<float>::max();
constexpr int minimumRingSize = 4096;

/** The wet path never sees more than +80 dBFS: every curve is flat long before that, and the
    oversampler's and filters' states stay far from overflow whatever the host sends. */
constexpr float wetInputLimit = 1.0e4f;

float driveGain (float driveDb) noexcept
{
    return juce::Decibels::decibelsToGain (driveDb);
}

/** The last stage never passes NaN on, and holds anything beyond the float range at its limit. */
float finiteOutput (float x) noexcept
{
    return std::isnan (x) ? 0.0f : std::clamp (x, -floatMax, floatMax);
}

/** A NaN or infinite sample from the host counts as silence, so no state in the engine is poisoned. */
float finiteOrSilent (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

/** The largest magnitude in two channels. The samples are finite and their magnitudes never -0,
    so the order of comparison cannot change the result: sixteen running maxima vectorise. */
KLEV_VECTOR_CLONES float peakOf (const float* ch0, const float* ch1, int numSamples) noexcept
{
    constexpr int lanes = 16;
    std::array<float, lanes> peaks{};
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
        for (int j = 0; j < lanes; ++j)
            peaks[(size_t) j] =
                std::max (peaks[(size_t) j], std::max (std::abs (ch0[i + j]), std::abs (ch1[i + j])));
    auto peak = *std::max_element (peaks.begin(), peaks.end());
    for (; i < numSamples; ++i)
        peak = std::max (peak, std::max (std::abs (ch0[i]), std::abs (ch1[i])));
    return peak;
}

/** Writes a run of input into the dry rings as it came (non-finite samples silenced) and into the
    wet rings held to the wet path's limit. */
KLEV_VECTOR_CLONES void writeRun (const float* __restrict in0,
                                  const float* __restrict in1,
                                  float* __restrict dry0,
                                  float* __restrict dry1,
                                  float* __restrict wet0,
                                  float* __restrict wet1,
                                  int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x0 = finiteOrSilent (in0[i]);
        const auto x1 = finiteOrSilent (in1[i]);
        dry0[i] = x0;
        dry1[i] = x1;
        wet0[i] = std::clamp (x0, -wetInputLimit, wetInputLimit);
        wet1[i] = std::clamp (x1, -wetInputLimit, wetInputLimit);
    }
}

/** The wet read at a whole-sample delay: the interpolation with its fraction exactly 0, so no
    per-sample position arithmetic. The sum stays, as it can change the sign of a zero. */
KLEV_VECTOR_CLONES void
    readWhole (const float* ring0, const float* ring1, float* out0, float* out1, int numSamples) noexcept
{
    constexpr auto frac = 0.0f;
    for (int j = 0; j < numSamples; ++j)
    {
        out0[j] = ring0[j] + frac * (ring0[j + 1] - ring0[j]);
        out1[j] = ring1[j] + frac * (ring1[j + 1] - ring1[j]);
    }
}

/** The wet read through the flutter: each sample's own delay behind the write position, linearly
    interpolated between two neighbours (the rings' guard sample keeps them contiguous). */
KLEV_VECTOR_CLONES void readFluttered (const float* __restrict ring0,
                                       const float* __restrict ring1,
                                       const float* __restrict delays,
                                       float* __restrict out0,
                                       float* __restrict out1,
                                       int writeStart,
                                       int ringMask,
                                       int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto readPos = static_cast<float> ((writeStart + i) & ringMask) - delays[i];
        const auto whole = std::floor (readPos);
        const auto frac = readPos - whole;
        const auto k = static_cast<int> (whole) & ringMask;
        out0[i] = ring0[k] + frac * (ring0[k + 1] - ring0[k]);
        out1[i] = ring1[k] + frac * (ring1[k + 1] - ring1[k]);
    }
}

/** Dry/wet mix at a steady mix m, with the auto gain and the output gain. */
KLEV_VECTOR_CLONES void mixSteady (float* ch0,
                                   float* ch1,
                                   const float* dry0,
                                   const float* dry1,
                                   const float* gains,
                                   float m,
                                   float outputGain,
                                   int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        ch0[i] = finiteOutput (((1.0f - m) * dry0[i] + m * (ch0[i] * gains[i])) * outputGain);
        ch1[i] = finiteOutput (((1.0f - m) * dry1[i] + m * (ch1[i] * gains[i])) * outputGain);
    }
}
} // namespace

SaturationEngine::SaturationEngine() = default;

void SaturationEngine::prepare (double newSampleRate, int samplesPerBlock, const BlockSettings& requested)
{
    const auto settings = requested.withFiniteValues();

    // A rate outside the design keeps the last usable one (48 kHz before any): 0 or NaN would turn
    // the flutter's phase increments infinite, and the phases are never reset.
    if (supportsSampleRate (newSampleRate))
        sampleRate = newSampleRate;

    // Every quality's oversampler is built here, so that a change of quality while running needs no
    // allocation: one half-band polyphase IIR stage per doubling, maximum quality, integer latency.
    preparedBlockSize = std::max (1, samplesPerBlock);
    for (size_t i = 0; i < allOversampling.size(); ++i)
    {
        oversamplers[i] =
            std::make_unique<PolyphaseOversampler> ((size_t) stagesOf (allOversampling[i]), true, true);
        oversamplers[i]->initProcessing (static_cast<size_t> (preparedBlockSize));
    }
    for (auto& antialiaser : fuzzAntialiasers)
        antialiaser.prepare (preparedBlockSize * factorOf (Oversampling::x16));
    switchScratch.setSize (numChannels, preparedBlockSize);
    activeOversampling = requestedOversampling.load (std::memory_order_relaxed);
    fadingFrom.reset();
    oversampler = oversamplerFor (activeOversampling);

    baseDelaySamples = static_cast<int> (std::round (sampleRate * baseDelaySeconds));
    latencySamples = baseDelaySamples + juce::roundToInt (oversampler->getLatencyInSamples());
    tailSamples =
        latencySamples
        + std::max (dcBlockerDecaySamples, static_cast<int> (std::ceil (filterDecaySeconds * sampleRate)));
    silentRun = 0;
    asleep = false;

    // The wet read reaches back to the base delay plus the full wobble, and one sample more for
    // the interpolation; the dry read to the latency. Never fewer than 4096 samples: the flutter's
    // read position is computed in single precision from the write position, so the ring's length
    // is part of the sound, and saved projects must keep sounding as they did.
    const auto wobbleSamples = (TapeFlutter::wowDepthSeconds + TapeFlutter::flutterDepthSeconds) * sampleRate;
    const auto longestDelay =
        std::max (latencySamples, static_cast<int> (std::ceil (baseDelaySamples + wobbleSamples)) + 2);
    const auto ringSize = std::max (minimumRingSize, juce::nextPowerOfTwo (longestDelay + 1));
    ringMask = ringSize - 1;
    ringReach = longestDelay;
    for (auto& ring : flutterRing)
        ring.assign (static_cast<size_t> (ringSize) + 1, 0.0f);
    for (auto& ring : dryRing)
        ring.assign (static_cast<size_t> (ringSize), 0.0f);
    postFilters.reset();

    if (dryBuffer.getNumChannels() != numChannels || dryBuffer.getNumSamples() != preparedBlockSize)
        dryBuffer.setSize (numChannels, preparedBlockSize);
    wetDelays.assign (static_cast<size_t> (preparedBlockSize), 0.0f);
    autoGainTrace.assign (static_cast<size_t> (preparedBlockSize), 1.0f);
    autoGain.prepare (static_cast<float> (sampleRate), preparedBlockSize);

    setupFilters (settings);

    ringWritePos = 0;
    postFilters.invalidateDesign(); // the first block designs once more
    autoGain.reset();

    driveSmoother.reset (sampleRate, rampSeconds);
    driveSmoother.setCurrentAndTargetValue (driveGain (settings.driveDb));
    mixSmoother.reset (sampleRate, rampSeconds);
    mixSmoother.setCurrentAndTargetValue (settings.mixFraction);
}

void SaturationEngine::startAt (const BlockSettings& requested) noexcept
{
    const auto settings = requested.withFiniteValues();
    driveSmoother.setCurrentAndTargetValue (driveGain (settings.driveDb));
    mixSmoother.setCurrentAndTargetValue (settings.mixFraction);
}

void SaturationEngine::setupFilters (const BlockSettings& settings) noexcept
{
    postFilters.setupFilters (sampleRate, settings.character, settings.driveDb, settings.toneFraction);
    ++filterDesignCount;
}

BlockLevels SaturationEngine::process (juce::AudioBuffer<float>& buffer,
                                       const BlockSettings& requested) noexcept KLEV_NONBLOCKING
{
    const auto settings = requested.withFiniteValues();
    jassert (oversampler != nullptr && buffer.getNumChannels() >= numChannels);
    if (oversampler == nullptr || buffer.getNumChannels() < numChannels)
        return {};

    if (postFilters.needsRedesign (settings.character, settings.driveDb, settings.toneFraction))
        setupFilters (settings);

    BlockLevels levels;
    levels.autoGain = autoGain.autoGain;

    // A block longer than announced runs in pieces of the announced size, exactly as if the host
    // had sent those: re-initialising the oversampler for it would drop the signal in flight.
    const auto n = buffer.getNumSamples();
    auto* ch0 = buffer.getWritePointer (0);
    auto* ch1 = buffer.getWritePointer (1);
    for (int start = 0; start < n; start += preparedBlockSize)
    {
        const auto piece =
            processPiece (ch0 + start, ch1 + start, std::min (preparedBlockSize, n - start), settings);
        levels.inputPeak = std::max (levels.inputPeak, piece.inputPeak);
        levels.outputPeak = std::max (levels.outputPeak, piece.outputPeak);
        levels.autoGain = piece.autoGain;
    }
    return levels;
}

namespace
{
/** The index of the last sample that is not silence (zero, or not a number) in either channel, or -1. */
int lastSounding (const float* ch0, const float* ch1, int numSamples) noexcept
{
    for (int i = numSamples; --i >= 0;)
        if (std::abs (finiteOrSilent (ch0[i])) > 0.0f || std::abs (finiteOrSilent (ch1[i])) > 0.0f)
            return i;
    return -1;
}
} // namespace

BlockLevels
    SaturationEngine::processPiece (float* ch0, float* ch1, int n, const BlockSettings& settings) noexcept
{
    const auto lastSound = lastSounding (ch0, ch1, n);
    if (asleep)
    {
        if (lastSound < 0)
        {
            std::fill_n (ch0, n, 0.0f);
            std::fill_n (ch1, n, 0.0f);
            return {0.0f, 0.0f, autoGain.autoGain};
        }
        // Nothing was heard while asleep: the ramps start at the settings the sound comes in with.
        asleep = false;
        startAt (settings);
    }

    // The sample at which the silence reaches the tail, if it does in this piece: what comes
    // before it is processed, from it on the engine sleeps.
    const auto runAtEnd = lastSound < 0 ? silentRun + n : n - 1 - lastSound;
    if (runAtEnd < tailSamples)
    {
        silentRun = runAtEnd;
        return processAwake (ch0, ch1, n, settings);
    }
    const auto awake = n - (runAtEnd - tailSamples);
    const auto levels = processAwake (ch0, ch1, awake, settings);
    fallAsleep();
    std::fill_n (ch0 + awake, n - awake, 0.0f);
    std::fill_n (ch1 + awake, n - awake, 0.0f);
    return levels;
}

void SaturationEngine::fallAsleep() noexcept
{
    // The input has been silent for the whole tail: every state is within -140 dBFS of zero, the
    // rings hold nothing but zeros. Clearing them makes the silence exact.
    for (auto& each : oversamplers)
        each->reset();
    for (auto& antialiaser : fuzzAntialiasers)
        antialiaser.reset();
    fadingFrom.reset();
    postFilters.reset();
    for (auto& ring : flutterRing)
        std::fill (ring.begin(), ring.end(), 0.0f);
    for (auto& ring : dryRing)
        std::fill (ring.begin(), ring.end(), 0.0f);
    // The correction holds through silence, as it does while awake; only the envelopes are cleared.
    autoGain.dryPower = autoGain.wetPower = 0.0f;
    silentRun = 0;
    asleep = true;
}

BlockLevels
    SaturationEngine::processAwake (float* ch0, float* ch1, int n, const BlockSettings& settings) noexcept
{
    jassert (n > 0 && n <= preparedBlockSize);
    auto* dry0 = dryBuffer.getWritePointer (0);
    auto* dry1 = dryBuffer.getWritePointer (1);

    BlockLevels levels;
    const auto flutterAmount = settings.character == Character::tape ? settings.flutterAmount : 0.0f;
    flutter.computeDelays (wetDelays.data(), n, baseDelaySamples, flutterAmount, sampleRate);
    levels.inputPeak = runDelayLines (ch0, ch1, dry0, dry1, n, flutterAmount <= 0.0f);

    // Drive ramp: linear in gain over 50 ms, followed inside the block at the oversampled rate.
    driveSmoother.setTargetValue (driveGain (settings.driveDb));
    const auto gStart = driveSmoother.getCurrentValue();
    const auto gEnd = driveSmoother.skip (n);

    // A new quality starts from silence in its filters, so for a short while both run and the
    // output fades from the old to the new once the new one has settled.
    if (const auto wanted = requestedOversampling.load (std::memory_order_relaxed);
        wanted != activeOversampling)
    {
        fadingFrom = activeOversampling;
        fadePosition = 0;
        activeOversampling = wanted;
        oversampler = oversamplerFor (wanted);
        oversampler->reset();
        if (wanted == Oversampling::x16)
            for (auto& antialiaser : fuzzAntialiasers)
                antialiaser.reset();
    }
    if (fadingFrom)
    {
        auto* old0 = switchScratch.getWritePointer (0);
        auto* old1 = switchScratch.getWritePointer (1);
        std::copy_n (ch0, n, old0);
        std::copy_n (ch1, n, old1);
        runCurve (*oversamplerFor (*fadingFrom),
                  *fadingFrom,
                  old0,
                  old1,
                  n,
                  settings.character,
                  gStart,
                  gEnd);
        runCurve (*oversampler, activeOversampling, ch0, ch1, n, settings.character, gStart, gEnd);
        // The new quality's filters settle first (its output does not count), then it fades in.
        const auto warmUp = static_cast<int> (qualityWarmUpSeconds * sampleRate);
        const auto fadeLength = static_cast<int> (qualityFadeSeconds * sampleRate);
        for (int i = 0; i < n; ++i)
        {
            const auto t = std::clamp (static_cast<float> (fadePosition + i + 1 - warmUp)
                                           / static_cast<float> (fadeLength),
                                       0.0f,
                                       1.0f);
            ch0[i] = old0[i] + t * (ch0[i] - old0[i]);
            ch1[i] = old1[i] + t * (ch1[i] - old1[i]);
        }
        fadePosition += n;
        if (fadePosition >= warmUp + fadeLength)
            fadingFrom.reset();
    }
    else
        runCurve (*oversampler, activeOversampling, ch0, ch1, n, settings.character, gStart, gEnd);

    levels.outputPeak = runPostStage (ch0, ch1, dry0, dry1, n, settings);
    levels.autoGain = autoGain.autoGain;
    return levels;
}

void SaturationEngine::runCurve (PolyphaseOversampler& chosen,
                                 Oversampling quality,
                                 float* ch0,
                                 float* ch1,
                                 int n,
                                 Character character,
                                 float gStart,
                                 float gEnd) noexcept
{
    float* const channels[] = {ch0, ch1};
    juce::dsp::AudioBlock<float> block (channels, numChannels, static_cast<size_t> (n));
    auto upsampled = chosen.processSamplesUp (block);
    const auto numUpsampled = static_cast<int> (upsampled.getNumSamples());
    const auto antialiasedFuzz = quality == Oversampling::x16 && character == Character::fuzz;
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = upsampled.getChannelPointer (ch);
        if (antialiasedFuzz)
            fuzzAntialiasers[ch].process (samples, numUpsampled, gStart, gEnd);
        else
        {
            // Another character: the next antialiased block starts a new step.
            if (quality == Oversampling::x16)
                fuzzAntialiasers[ch].reset();
            Characters::apply (character, samples, numUpsampled, gStart, gEnd);
        }
    }
    chosen.processSamplesDown (block);
}

PolyphaseOversampler* SaturationEngine::oversamplerFor (Oversampling quality) const noexcept
{
    for (size_t i = 0; i < allOversampling.size(); ++i)
        if (allOversampling[i] == quality)
            return oversamplers[i].get();
    return oversamplers[0].get();
}

float SaturationEngine::runDelayLines (
    float* ch0, float* ch1, float* dry0, float* dry1, int numSamples, bool steadyWetDelay) noexcept
{
    // Each sample's reads reach back at most ringReach samples; a stretch no longer than the ring
    // less that reach can be written before it is read without overwriting anything still needed.
    // So the work goes in passes over whole stretches (write, dry read, wet read) that the
    // compiler can vectorise, giving exactly the numbers of one sample at a time.
    const auto ringSize = ringMask + 1;
    const auto stretch = ringSize - ringReach;
    auto peak = 0.0f;
    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto n = std::min (stretch, numSamples - start);
        const auto writeStart = ringWritePos;
        peak = std::max (peak, writeRings (ch0 + start, ch1 + start, n));

        // The dry read: the input delayed by the latency, copied in at most two contiguous runs.
        for (int i = 0; i < n;)
        {
            const auto from = (writeStart + i - latencySamples) & ringMask;
            const auto run = std::min (n - i, ringSize - from);
            std::copy_n (dryRing[0].data() + from, run, dry0 + start + i);
            std::copy_n (dryRing[1].data() + from, run, dry1 + start + i);
            i += run;
        }

        const auto* wet0 = flutterRing[0].data();
        const auto* wet1 = flutterRing[1].data();
        auto* out0 = ch0 + start;
        auto* out1 = ch1 + start;
        if (steadyWetDelay)
        {
            // Without flutter the read position is a whole number of samples.
            for (int i = 0; i < n;)
            {
                const auto from = (writeStart + i - baseDelaySamples) & ringMask;
                const auto run = std::min (n - i, ringSize - from);
                readWhole (wet0 + from, wet1 + from, out0 + i, out1 + i, run);
                i += run;
            }
        }
        else
        {
            readFluttered (wet0, wet1, wetDelays.data() + start, out0, out1, writeStart, ringMask, n);
        }
    }
    return peak;
}

float SaturationEngine::writeRings (const float* ch0, const float* ch1, int numSamples) noexcept
{
    const auto ringSize = ringMask + 1;
    auto peak = 0.0f;
    for (int i = 0; i < numSamples;)
    {
        const auto at = ringWritePos;
        const auto run = std::min (numSamples - i, ringSize - at);
        auto* dry0 = dryRing[0].data() + at;
        auto* dry1 = dryRing[1].data() + at;
        writeRun (ch0 + i, ch1 + i, dry0, dry1, flutterRing[0].data() + at, flutterRing[1].data() + at, run);
        peak = std::max (peak, peakOf (dry0, dry1, run));
        if (at == 0)
            for (auto& ring : flutterRing)
                ring[static_cast<size_t> (ringSize)] = ring[0];
        ringWritePos = (at + run) & ringMask;
        i += run;
    }
    return peak;
}

float SaturationEngine::runPostStage (float* ch0,
                                      float* ch1,
                                      const float* dry0,
                                      const float* dry1,
                                      int numSamples,
                                      const BlockSettings& settings) noexcept
{
    const auto outputGain = juce::Decibels::decibelsToGain (settings.outputDb);
    mixSmoother.setTargetValue (settings.mixFraction);

    const auto tiltActive = std::abs (settings.toneFraction) > 0.005f;
    postFilters.process (ch0, ch1, numSamples, settings.character, tiltActive);

    // Mix and auto-gain advance in every sample, bypassed or not, so un-bypassing starts settled.
    auto* gains = autoGainTrace.data();
    autoGain.process (dry0, dry1, ch0, ch1, gains, numSamples, settings.autoGainOn);

    if (settings.bypassed)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            mixSmoother.getNextValue();
            ch0[i] = dry0[i];
            ch1[i] = dry1[i];
        }
        return peakOf (ch0, ch1, numSamples);
    }

    if (! mixSmoother.isSmoothing())
    {
        // Between ramps every step of the mix is its target: one loop the compiler vectorises.
        mixSteady (ch0, ch1, dry0, dry1, gains, mixSmoother.getTargetValue(), outputGain, numSamples);
        return peakOf (ch0, ch1, numSamples);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = mixSmoother.getNextValue();
        // Only a dry sample near the float limit could overflow here; keep the output finite.
        ch0[i] = finiteOutput (((1.0f - m) * dry0[i] + m * (ch0[i] * gains[i])) * outputGain);
        ch1[i] = finiteOutput (((1.0f - m) * dry1[i] + m * (ch1[i] * gains[i])) * outputGain);
    }
    return peakOf (ch0, ch1, numSamples);
}
