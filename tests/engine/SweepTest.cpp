// Finite input must give finite, normal (or zero), bounded output at every setting.
#include <cfloat>

#include "tests/TestHelpers.h"

using namespace testing_support;

// Runs every combination of the listed settings through a fresh processor, so no state carries
// over from one combination to the next and a failure message names everything needed to repeat
// it.
TEST (Sweep, finiteInputNeverGivesNanInfOrDenormalsAtAnySetting)
{
    // Each list holds the ends of a range, with a midpoint where there are three values. A drive
    // of 0 dB is unity gain, and 36 dB is a gain of about 63.
    const float drives[] = {0.0f, 18.0f, 36.0f};
    const float tones[] = {-100.0f, 0.0f, 100.0f};
    const float mixes[] = {0.0f, 50.0f, 100.0f};
    const float outs[] = {-24.0f, 12.0f};
    // The quiet level puts the decaying tail much closer to the denormal range; the loud one goes
    // 12 dB over full scale.
    const float amplitudes[] = {1.0e-6f, 4.0f};

    // Generated once at peak level 4 and copied for each combination. Scaling by amplitude / 4
    // leaves it unchanged for 4 and brings it down to 1.0e-6 for the other case.
    const auto loud = noise (1024, 4.0f, 1);
    int configurations = 0;
    for (int type = 0; type < 4; ++type)
        for (const auto drive : drives)
            for (const auto tone : tones)
                for (const auto flutter : {0.0f, 100.0f})
                    for (const auto autogain : {0.0f, 1.0f})
                        for (const auto mix : mixes)
                            for (const auto out : outs)
                                for (const auto amplitude : amplitudes)
                                {
                                    SaturationProcessor p;
                                    set (p, ParamID::type, (float) type);
                                    set (p, ParamID::drive, drive);
                                    set (p, ParamID::tone, tone);
                                    set (p, ParamID::flutter, flutter);
                                    set (p, ParamID::autogain, autogain);
                                    set (p, ParamID::mix, mix);
                                    set (p, ParamID::out, out);
                                    p.prepareToPlay (48000.0, 256);

                                    auto input = loud;
                                    for (auto* ch : {&input.left, &input.right})
                                        for (auto& x : *ch)
                                            x *= amplitude / 4.0f;
                                    // A loud start followed by silence lets every state decay.
                                    input.left.resize (4096, 0.0f);
                                    // 1024 samples of noise are followed by 3072 of silence, which
                                    // is 12 blocks of 256 or 64 ms.
                                    input.right.resize (4096, 0.0f);
                                    const auto output = process (p, input, 256);

                                    // Output gain (4x) times dry plus wet at most 2x auto gain of a
                                    // curve below 1.6 with some filter overshoot.
                                    const auto bound = 4.0f * (amplitude + 2.0f * 3.0f);
                                    // With amplitude 4 the bound is 4 * (4 + 6) = 40, and with
                                    // 1.0e-6 it is just over 24. The same bound serves an out of
                                    // -24 dB, where it is very loose.
                                    for (const auto* ch : {&output.left, &output.right})
                                        for (const auto y : *ch)
                                        {
                                            // FLT_MIN is the smallest normal float, so anything
                                            // between it and zero is a denormal. Exact zero is
                                            // allowed.
                                            const auto ok =
                                                std::isfinite (y) && std::abs (y) <= bound
                                                && (juce::exactlyEqual (y, 0.0f) || std::abs (y) >= FLT_MIN);
                                            ASSERT_TRUE (ok) << y << " type " << type << " drive " << drive
                                                             << " tone " << tone << " flutter " << flutter
                                                             << " autogain " << autogain << " mix " << mix
                                                             << " out " << out << " amplitude " << amplitude;
                                        }
                                    ++configurations;
                                }
    // The product is 1728, with its factors in the order of the loops. It must be updated together
    // with the lists, and it catches a loop that silently ran over nothing.
    EXPECT_EQ (configurations, 4 * 3 * 3 * 2 * 2 * 3 * 2 * 2);
}
