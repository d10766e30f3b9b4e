/*
 * Filters a stereo block in place, carrying both channels through a DC blocker and up to four
 * biquads in one loop. process() turns the route into an index and calls one of eight
 * instantiations of runChain(), which loads the filter states, runs the samples and writes the
 * states back for the next block. Successive blocks therefore continue one signal until reset()
 * clears it.
 */
#include "engine/PostFilterCascade.h"

namespace
{
/** One biquad's coefficients, each in every lane. */
struct BiquadLanes
{
    FloatLanes b0, b1, b2, a1, a2;

    explicit BiquadLanes (const float* c) noexcept
        : b0 (FloatLanes::broadcast (c[0]))
        , b1 (FloatLanes::broadcast (c[1]))
        , b2 (FloatLanes::broadcast (c[2]))
        , a1 (FloatLanes::broadcast (c[3]))
        , a2 (FloatLanes::broadcast (c[4]))
    {
    }

    /** One step of JUCE's second-order IIR::Filter, operation for operation. */
    FloatLanes step (FloatLanes input, FloatLanes& lv1, FloatLanes& lv2) const noexcept
    {
        const auto output = (input * b0) + lv1;
        // The order matters: output has used the old lv1, and this line needs lv2 from the
        // previous sample, so lv2 is overwritten last. From cleared states an input of 1 gives
        // output b0 and leaves lv1 = b1 - b0 * a1, which is the next output if the input is then
        // 0.
        lv1 = (input * b1) - (output * a1) + lv2;
        lv2 = (input * b2) - (output * a2);
        return output;
    }
};

// The flags are template arguments, so the sample loop carries no test for skipped biquads.
template <bool runHeadBump, bool runLowPass, bool runTilt>
void runChain (float* ch0,
               float* ch1,
               int numSamples,
               float dcPole,
               const std::array<PostFilterCascade::Coefficients, PostFilterCascade::numBiquads>& coefficients,
               FloatLanes& dcX1,
               FloatLanes& dcY1,
               std::array<FloatLanes, PostFilterCascade::numBiquads>& lv1,
               std::array<FloatLanes, PostFilterCascade::numBiquads>& lv2) noexcept
{
    using C = PostFilterCascade;
    // All four sets are loaded whatever the flags say, so each pointer must lead to five readable
    // floats even for a biquad that is skipped.
    const BiquadLanes bump (coefficients[C::headBump]), low (coefficients[C::lowPass]),
        shelfLow (coefficients[C::toneLow]), shelfHigh (coefficients[C::toneHigh]);
    const auto pole = FloatLanes::broadcast (dcPole);

    auto x1 = dcX1, y1 = dcY1;
    auto bump1 = lv1[C::headBump], bump2 = lv2[C::headBump];
    auto low1 = lv1[C::lowPass], low2 = lv2[C::lowPass];
    auto shelfLow1 = lv1[C::toneLow], shelfLow2 = lv2[C::toneLow];
    auto shelfHigh1 = lv1[C::toneHigh], shelfHigh2 = lv2[C::toneHigh];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = FloatLanes::of (ch0[i], 0.0f, ch1[i], 0.0f);
        // Must run before x1 takes the new sample. With a pole of 0.9995 and cleared states, a
        // constant input of 1 gives 1, then 0.9995, decaying towards 0.
        y1 = (x - x1) + pole * y1;
        x1 = x;

        auto y = y1;
        if constexpr (runHeadBump)
            y = bump.step (y, bump1, bump2);
        if constexpr (runLowPass)
            y = low.step (y, low1, low2);
        if constexpr (runTilt)
        {
            // The tilt is both shelves in series: the high shelf takes the low shelf's output.
            y = shelfLow.step (y, shelfLow1, shelfLow2);
            y = shelfHigh.step (y, shelfHigh1, shelfHigh2);
        }
        y.storeEvenLanes (ch0 + i, ch1 + i);
    }

    // The states go back as they are (a biquad that did not run has kept its own): none is
    // snapped to zero at the block's end, so the sound does not depend on the block size.
    dcX1 = x1;
    dcY1 = y1;
    lv1[C::headBump] = bump1;
    lv2[C::headBump] = bump2;
    lv1[C::lowPass] = low1;
    lv2[C::lowPass] = low2;
    lv1[C::toneLow] = shelfLow1;
    lv2[C::toneLow] = shelfLow2;
    lv1[C::toneHigh] = shelfHigh1;
    lv2[C::toneHigh] = shelfHigh2;
}
} // namespace

void PostFilterCascade::reset() noexcept
{
    dcX1 = dcY1 = FloatLanes::broadcast (0.0f);
    lv1.fill (FloatLanes::broadcast (0.0f));
    lv2.fill (FloatLanes::broadcast (0.0f));
}

void PostFilterCascade::process (float* ch0,
                                 float* ch1,
                                 int numSamples,
                                 float dcPole,
                                 const std::array<Coefficients, numBiquads>& coefficients,
                                 Route route) noexcept
{
    using Chain = decltype (&runChain<false, false, false>);
    // Indexed by head bump, low-pass, tilt, in the order of the template arguments: head bump and
    // tilt without low-pass is chains[1][0][1], runChain<true, false, true>.
    static constexpr Chain chains[2][2][2] = {
        {{&runChain<false, false, false>, &runChain<false, false, true>},
         {&runChain<false, true, false>, &runChain<false, true, true>}},
        {{&runChain<true, false, false>, &runChain<true, false, true>},
         {&runChain<true, true, false>, &runChain<true, true, true>}},
    };
    chains[route.headBump][route.lowPass]
          [route.tilt](ch0, ch1, numSamples, dcPole, coefficients, dcX1, dcY1, lv1, lv2);
}
