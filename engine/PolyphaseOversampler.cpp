#include "engine/PolyphaseOversampler.h"

#include <array>
#include <cmath>
#include <utility>

#include "engine/FloatLanes.h"
#include "engine/VectorClones.h"

namespace
{
using Design = juce::dsp::FilterDesign<float>;
using Structure = Design::IIRPolyphaseAllpassStructure;

/** The longest allpass chain one path may have. JUCE's designs for its oversampler need at most
    four sections per path; the table of compiled kernels below covers a margin beyond that. */
constexpr int maxSections = 6;

/** One direction of one 2x stage: the first-order allpass sections of both paths, in lanes
    [channel 0 direct, channel 0 delayed, channel 1 direct, channel 1 delayed]. */
struct Chains
{
    std::vector<FloatLanes> alphas, states; // per section
    int sections = 0;
    bool delayedPathShort = false; // the delayed path lacks the last section

    /** The coefficient list as JUCE's stage lays it out: the direct path's sections, then the
        delayed path's without its leading unit delay (which the polyphase structure itself is). */
    explicit Chains (const Structure& structure)
    {
        juce::Array<float> coefficients;
        for (auto i = 0; i < structure.directPath.size(); ++i)
            coefficients.add (structure.directPath.getObjectPointer (i)->coefficients[0]);
        for (auto i = 1; i < structure.delayedPath.size(); ++i)
            coefficients.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

        const auto numStages = coefficients.size();
        const auto delayedStages = numStages / 2;
        sections = numStages - delayedStages;
        delayedPathShort = delayedStages < sections;
        jassert (sections >= 1 && sections <= maxSections);

        for (int k = 0; k < sections; ++k)
        {
            const auto direct = coefficients[k];
            const auto delayed = k < delayedStages ? coefficients[sections + k] : 0.0f;
            alphas.push_back (FloatLanes::of (direct, delayed, direct, delayed));
        }
        states.assign (static_cast<size_t> (sections), FloatLanes::broadcast (0.0f));
    }

    void reset() noexcept
    {
        for (auto& s : states)
            s = FloatLanes::broadcast (0.0f);
    }
};

/** Lane mask of the direct paths, for the section the delayed path lacks. */
FloatLanes directLanes() noexcept
{
    return FloatLanes::mask (true, false, true, false);
}

/** One sample of every lane through the allpass chains: y = a x + s, s = x - a y per section,
    exactly JUCE's order of operations. */
template <int numSections, bool delayedPathShort>
inline FloatLanes
    runSections (FloatLanes x, const FloatLanes* alphas, FloatLanes* states, FloatLanes directOnly) noexcept
{
#pragma GCC unroll 8
    for (int k = 0; k < numSections; ++k)
    {
        const auto y = alphas[k] * x + states[k];
        states[k] = x - alphas[k] * y;
        x = (delayedPathShort && k == numSections - 1) ? FloatLanes::select (directOnly, y, x) : y;
    }
    return x;
}

/** Up: each input sample feeds both paths; the direct path gives the even output sample, the
    delayed path the odd one. */
template <int numSections, bool delayedPathShort>
KLEV_VECTOR_CLONES void
    upStage (Chains& chains, const float* in0, const float* in1, float* out0, float* out1, size_t n) noexcept
{
    std::array<FloatLanes, (size_t) numSections> alphas, states;
    for (int k = 0; k < numSections; ++k)
    {
        alphas[(size_t) k] = chains.alphas[(size_t) k];
        states[(size_t) k] = chains.states[(size_t) k];
    }
    const auto directOnly = directLanes();

    for (size_t i = 0; i < n; ++i)
    {
        const auto x = FloatLanes::of (in0[i], in0[i], in1[i], in1[i]);
        runSections<numSections, delayedPathShort> (x, alphas.data(), states.data(), directOnly)
            .storePairs (out0 + 2 * i, out1 + 2 * i);
    }

    // Never snapped to zero at the block's end, so the sound does not depend on the block size.
    for (int k = 0; k < numSections; ++k)
        chains.states[(size_t) k] = states[(size_t) k];
}

/** Down: even input samples through the direct path, odd ones through the delayed path; the
    output is half the sum of the direct path's result and the delayed path's previous one. */
template <int numSections, bool delayedPathShort>
KLEV_VECTOR_CLONES void downStage (Chains& chains,
                                   FloatLanes& delayedOutput,
                                   const float* in0,
                                   const float* in1,
                                   float* out0,
                                   float* out1,
                                   size_t n) noexcept
{
    std::array<FloatLanes, (size_t) numSections> alphas, states;
    for (int k = 0; k < numSections; ++k)
    {
        alphas[(size_t) k] = chains.alphas[(size_t) k];
        states[(size_t) k] = chains.states[(size_t) k];
    }
    const auto directOnly = directLanes();
    const auto half = FloatLanes::broadcast (0.5f);
    auto previous = delayedOutput; // lanes 1 and 3

    for (size_t i = 0; i < n; ++i)
    {
        const auto x = FloatLanes::loadPairs (in0 + 2 * i, in1 + 2 * i);
        const auto y =
            runSections<numSections, delayedPathShort> (x, alphas.data(), states.data(), directOnly);
        ((previous.oddLanesDoubled() + y) * half).storeEvenLanes (out0 + i, out1 + i);
        previous = y;
    }

    delayedOutput = previous;
    for (int k = 0; k < numSections; ++k)
        chains.states[(size_t) k] = states[(size_t) k];
}

using UpKernel = void (*) (Chains&, const float*, const float*, float*, float*, size_t) noexcept;
using DownKernel =
    void (*) (Chains&, FloatLanes&, const float*, const float*, float*, float*, size_t) noexcept;

template <bool delayedPathShort, size_t... index>
constexpr std::array<UpKernel, sizeof...(index)> upKernels (std::index_sequence<index...>)
{
    return {&upStage<(int) index + 1, delayedPathShort>...};
}
template <bool delayedPathShort, size_t... index>
constexpr std::array<DownKernel, sizeof...(index)> downKernels (std::index_sequence<index...>)
{
    return {&downStage<(int) index + 1, delayedPathShort>...};
}

UpKernel pickUpKernel (const Chains& chains)
{
    static constexpr auto full = upKernels<false> (std::make_index_sequence<maxSections>());
    static constexpr auto shortened = upKernels<true> (std::make_index_sequence<maxSections>());
    return (chains.delayedPathShort ? shortened : full)[(size_t) chains.sections - 1];
}
DownKernel pickDownKernel (const Chains& chains)
{
    static constexpr auto full = downKernels<false> (std::make_index_sequence<maxSections>());
    static constexpr auto shortened = downKernels<true> (std::make_index_sequence<maxSections>());
    return (chains.delayedPathShort ? shortened : full)[(size_t) chains.sections - 1];
}

/** The single IIR filter equivalent to a polyphase structure, built as JUCE's oversampling stage
    builds it, for its phase delay. */
juce::dsp::IIR::Coefficients<float> equivalentFilter (const Structure& structure)
{
    using Polynomial = juce::dsp::Polynomial<float>;
    constexpr auto one = 1.0f;

    Polynomial numerator1 ({one}), denominator1 ({one}), numerator2 ({one}), denominator2 ({one});
    auto multiplyIn = [] (const auto& path, Polynomial& numerator, Polynomial& denominator)
    {
        for (auto* i : path)
        {
            auto coeffs = i->getRawCoefficients();
            if (i->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Polynomial ({coeffs[0], coeffs[1]}));
                denominator = denominator.getProductWith (Polynomial ({one, coeffs[2]}));
            }
            else
            {
                numerator = numerator.getProductWith (Polynomial ({coeffs[0], coeffs[1], coeffs[2]}));
                denominator = denominator.getProductWith (Polynomial ({one, coeffs[3], coeffs[4]}));
            }
        }
    };
    multiplyIn (structure.directPath, numerator1, denominator1);
    multiplyIn (structure.delayedPath, numerator2, denominator2);

    auto numeratorf1 = numerator1.getProductWith (denominator2);
    auto numeratorf2 = numerator2.getProductWith (denominator1);
    auto numerator = numeratorf1.getSumWith (numeratorf2);
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> coeffs;
    coeffs.coefficients.clear();
    auto inversion = one / denominator[0];
    for (int i = 0; i <= numerator.getOrder(); ++i)
        coeffs.coefficients.add (numerator[i] * inversion);
    for (int i = 1; i <= denominator.getOrder(); ++i)
        coeffs.coefficients.add (denominator[i] * inversion);
    return coeffs;
}

/** Group delay at DC of a structure, in samples at the stage's high rate. */
double delayAtDc (const Structure& structure)
{
    return -(equivalentFilter (structure).getPhaseForFrequency (0.0001, 1.0))
           / (0.0001 * juce::MathConstants<double>::twoPi);
}
} // namespace

struct PolyphaseOversampler::Stage
{
    Stage (float transitionUp, float stopbandUpDb, float transitionDown, float stopbandDownDb)
        : Stage (Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionUp, stopbandUpDb),
                 Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionDown, stopbandDownDb))
    {
    }

    Stage (const Structure& structureUp, const Structure& structureDown)
        : up (structureUp)
        , down (structureDown)
        , runUp (pickUpKernel (up))
        , runDown (pickDownKernel (down))
    {
        latency = static_cast<float> (delayAtDc (structureUp));
        latency += static_cast<float> (delayAtDc (structureDown));
    }

    void reset() noexcept
    {
        buffer.clear();
        up.reset();
        down.reset();
        delayedOutput = FloatLanes::broadcast (0.0f);
    }

    Chains up, down;
    UpKernel runUp;
    DownKernel runDown;
    FloatLanes delayedOutput = FloatLanes::broadcast (0.0f);
    float latency = 0.0f;
    juce::AudioBuffer<float> buffer; // this stage's output going up, its input coming down
};

PolyphaseOversampler::PolyphaseOversampler (size_t factorLog2, bool isMaximumQuality, bool useIntegerLatency)
    : shouldUseIntegerLatency (useIntegerLatency)
{
    jassert (factorLog2 >= 1 && factorLog2 <= 4);

    // The transition widths and stop-band levels of juce::dsp::Oversampling's own constructor.
    for (size_t n = 0; n < factorLog2; ++n)
    {
        auto twUp = (isMaximumQuality ? 0.10f : 0.12f) * (n == 0 ? 0.5f : 1.0f);
        auto twDown = (isMaximumQuality ? 0.12f : 0.15f) * (n == 0 ? 0.5f : 1.0f);

        auto gaindBStartUp = (isMaximumQuality ? -90.0f : -70.0f);
        auto gaindBStartDown = (isMaximumQuality ? -75.0f : -60.0f);
        auto gaindBFactorUp = (isMaximumQuality ? 10.0f : 8.0f);
        auto gaindBFactorDown = (isMaximumQuality ? 10.0f : 8.0f);

        stages.push_back (std::make_unique<Stage> (twUp,
                                                   gaindBStartUp + gaindBFactorUp * (float) n,
                                                   twDown,
                                                   gaindBStartDown + gaindBFactorDown * (float) n));
    }
}

PolyphaseOversampler::~PolyphaseOversampler() = default;

float PolyphaseOversampler::getUncompensatedLatency() const noexcept
{
    auto latency = 0.0f;
    size_t order = 1;
    for (const auto& stage : stages)
    {
        order *= 2;
        latency += stage->latency / static_cast<float> (order);
    }
    return latency;
}

float PolyphaseOversampler::getLatencyInSamples() const noexcept
{
    auto latency = getUncompensatedLatency();
    return shouldUseIntegerLatency ? latency + fractionalDelay : latency;
}

void PolyphaseOversampler::updateDelayLine()
{
    // The whole-sample compensation as JUCE computes it: never less than 0.618 samples, where
    // the first-order Thiran allpass has a flat enough delay.
    auto latency = getUncompensatedLatency();
    fractionalDelay = 1.0f - (latency - std::floor (latency));

    if (juce::approximatelyEqual (fractionalDelay, 1.0f))
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    delay.setDelay (fractionalDelay);
}

void PolyphaseOversampler::initProcessing (size_t maxSamplesBeforeOversampling)
{
    auto currentNumSamples = maxSamplesBeforeOversampling;
    for (auto& stage : stages)
    {
        currentNumSamples *= 2;
        stage->buffer.setSize ((int) numChannels, (int) currentNumSamples, false, false, true);
    }

    updateDelayLine();

    isReady = true;
    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    if (isReady)
        for (auto& stage : stages)
            stage->reset();

    delay.reset();
}

juce::dsp::AudioBlock<float>
    PolyphaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& inputBlock) noexcept
{
    if (! isReady)
        return {};

    jassert (inputBlock.getNumChannels() == numChannels);
    auto numSamples = inputBlock.getNumSamples();
    const float* in0 = inputBlock.getChannelPointer (0);
    const float* in1 = inputBlock.getChannelPointer (1);

    for (auto& stage : stages)
    {
        jassert (numSamples * 2 <= (size_t) stage->buffer.getNumSamples());
        auto* out0 = stage->buffer.getWritePointer (0);
        auto* out1 = stage->buffer.getWritePointer (1);
        stage->runUp (stage->up, in0, in1, out0, out1, numSamples);
        in0 = out0;
        in1 = out1;
        numSamples *= 2;
    }

    return juce::dsp::AudioBlock<float> (stages.back()->buffer).getSubBlock (0, numSamples);
}

void PolyphaseOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& outputBlock) noexcept
{
    if (! isReady)
        return;

    jassert (outputBlock.getNumChannels() == numChannels);
    const auto numSamples = outputBlock.getNumSamples();

    // From the highest rate down: each stage reads its own buffer and writes the one below it.
    for (auto n = stages.size(); n-- > 0;)
    {
        auto& stage = *stages[n];
        const auto outputSamples = numSamples << n;
        float* out0 = n > 0 ? stages[n - 1]->buffer.getWritePointer (0) : outputBlock.getChannelPointer (0);
        float* out1 = n > 0 ? stages[n - 1]->buffer.getWritePointer (1) : outputBlock.getChannelPointer (1);
        stage.runDown (stage.down,
                       stage.delayedOutput,
                       stage.buffer.getReadPointer (0),
                       stage.buffer.getReadPointer (1),
                       out0,
                       out1,
                       outputSamples);
    }

    if (shouldUseIntegerLatency && fractionalDelay > 0.0f)
        delay.process (outputBlock.getChannelPointer (0), outputBlock.getChannelPointer (1), numSamples);
}
