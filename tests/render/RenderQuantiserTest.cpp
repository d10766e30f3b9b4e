// The float-to-integer step every integer file goes through. A NaN or an infinity is no level:
// it is garbage from upstream and is written as silence, neither clipped nor counted as a peak.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tools/render/Quantiser.h"

namespace
{
constexpr auto qnan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

/** Left-justified 32-bit, as the writers take it: the n-bit code k is k * 2^(32-n). */
double codeOf (int raw, int bits)
{
    return std::ldexp (static_cast<double> (raw), bits - 32);
}
} // namespace

TEST (RenderQuantiser, nonFiniteSamplesAreWrittenAsSilenceAndNeitherClipNorSetThePeak)
{
    struct Case
    {
        int bits;
        std::vector<float> left, right;
        long long clipped;
        float peak;
        bool offGrid; // the finite samples get dither at 16 bits or fewer
    };
    // Finite values on every depth's grid unless marked off-grid; one beyond full scale where clipped.
    const Case cases[] = {
        {24, {0.25f, qnan, -0.5f, inf}, {-inf, 0.75f, -qnan, -1.0f}, 0, 1.0f, false},
        {16, {0.25f, qnan, -0.5f, inf}, {-inf, 0.75f, -qnan, -1.0f}, 0, 1.0f, false},
        {8, {0.25f, qnan, -0.5f, inf}, {-inf, 0.75f, -qnan, -1.0f}, 0, 1.0f, false},
        {24, {inf, 2.0f, -inf, 0.125f}, {qnan, -1.5f, qnan, 0.0f}, 2, 2.0f, false},
        {16, {0.3f, qnan, -0.2f, inf}, {-inf, 0.1f, 0.7f, qnan}, 0, 0.7f, true},
        {16, {qnan, qnan, qnan, qnan}, {inf, -inf, inf, -inf}, 0, 0.0f, false},
        {24, {std::numeric_limits<float>::signaling_NaN(), 0.5f}, {-0.5f, -inf}, 0, 0.5f, false},
    };

    for (size_t index = 0; index < std::size (cases); ++index)
    {
        const auto& c = cases[index];
        SCOPED_TRACE ("case " + std::to_string (index) + ", " + std::to_string (c.bits) + " bits");
        const auto frames = static_cast<int> (c.left.size());
        std::vector<int> left (c.left.size(), 12345), right (c.right.size(), 12345);
        const float* input[] = {c.left.data(), c.right.data()};
        int* output[] = {left.data(), right.data()};

        Quantiser quantiser (c.bits);
        quantiser.convert (input, output, 2, frames);

        EXPECT_EQ (quantiser.getClippedSamples(), c.clipped);
        EXPECT_EQ (quantiser.getPeak(), c.peak);

        const auto full = std::ldexp (1.0, c.bits - 1);
        for (const auto& [samples, codes] : {std::pair (&c.left, &left), std::pair (&c.right, &right)})
            for (size_t i = 0; i < samples->size(); ++i)
            {
                const auto x = (*samples)[i];
                const auto code = codeOf ((*codes)[i], c.bits);
                if (! std::isfinite (x))
                {
                    EXPECT_EQ ((*codes)[i], 0) << "sample " << i;
                    continue;
                }
                // The nearest code, clamped to the range; TPDF dither may move it by up to one more.
                const auto nearest = std::clamp (std::nearbyint (x * full), -full, full - 1.0);
                EXPECT_NEAR (code, nearest, c.offGrid ? 1.0 : 0.0) << "sample " << i << " = " << x;
            }
    }
}
