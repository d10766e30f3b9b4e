/*
 * Checks areaDownscale against a plain block average, against the total coverage it must keep, and
 * on a single opaque pixel among transparent ones. Whole factors allow a simple reference,
 * computed here pixel by pixel; for fractional ones the summed alpha and a flat colour serve
 * instead. The reference colours are weighted by alpha, so that transparent pixels do not tint the
 * result.
 */
#include <gtest/gtest.h>

#include "tools/pictures/AreaDownscale.h"

namespace
{
// A fixed seed gives the same pixels on each run. The random 32 bits fill alpha too, so pixels
// range from clear to opaque.
juce::Image noise (int size, int seed)
{
    juce::Random random (seed);
    juce::Image image (juce::Image::ARGB, size, size, true);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));
    return image;
}

// Within what 8-bit pixels (and JUCE's premultiplied storage) can hold.
constexpr float tolerance = 2.5f / 255.0f;
} // namespace

TEST (AreaDownscale, wholeFactorsGiveTheAlphaWeightedMeanOfEachBlock)
{
    for (const auto& [sourceSize, size] : {std::pair{12, 4}, {12, 6}, {9, 3}, {8, 1}, {7, 7}})
    {
        const auto source = noise (sourceSize, sourceSize * 100 + size);
        const auto result = areaDownscale (source, size);
        ASSERT_EQ (result.getWidth(), size);
        const auto factor = sourceSize / size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                float red = 0, green = 0, blue = 0, alpha = 0;
                for (int j = 0; j < factor; ++j)
                    for (int i = 0; i < factor; ++i)
                    {
                        const auto c = source.getPixelAt (x * factor + i, y * factor + j);
                        red += c.getFloatRed() * c.getFloatAlpha();
                        green += c.getFloatGreen() * c.getFloatAlpha();
                        blue += c.getFloatBlue() * c.getFloatAlpha();
                        alpha += c.getFloatAlpha();
                    }
                const auto got = result.getPixelAt (x, y);
                const auto n = static_cast<float> (factor * factor);
                EXPECT_NEAR (got.getFloatAlpha(), alpha / n, tolerance) << sourceSize << "->" << size;
                // Compared as colour times alpha: dividing by a small alpha would magnify rounding
                // beyond the tolerance.
                EXPECT_NEAR (got.getFloatRed() * got.getFloatAlpha(), red / n, tolerance);
                EXPECT_NEAR (got.getFloatGreen() * got.getFloatAlpha(), green / n, tolerance);
                EXPECT_NEAR (got.getFloatBlue() * got.getFloatAlpha(), blue / n, tolerance);
            }
    }
}

TEST (AreaDownscale, fractionalFactorsKeepTheCoverageAndAFlatColourStaysFlat)
{
    for (const auto& [sourceSize, size] : {std::pair{360, 22}, {360, 48}, {10, 4}, {10, 3}})
    {
        const auto source = noise (sourceSize, sourceSize + size);
        double sourceAlpha = 0, resultAlpha = 0;
        for (int y = 0; y < sourceSize; ++y)
            for (int x = 0; x < sourceSize; ++x)
                sourceAlpha += source.getPixelAt (x, y).getFloatAlpha();
        const auto result = areaDownscale (source, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                resultAlpha += result.getPixelAt (x, y).getFloatAlpha();
        // Source pixels per result pixel, 129600 / 484 = 267.8 for 360 to 22; it brings the two
        // alpha sums to the same scale.
        const auto area = static_cast<double> (sourceSize) * sourceSize / (size * size);
        EXPECT_NEAR (resultAlpha * area / sourceAlpha, 1.0, 0.01) << sourceSize << "->" << size;

        juce::Image flat (juce::Image::ARGB, sourceSize, sourceSize, true);
        flat.clear (flat.getBounds(), juce::Colour (0xff19f0d8));
        const auto shrunk = areaDownscale (flat, size);
        // Exact equality is possible as the colour is opaque. At 10 to 4 a result pixel spans 2.5
        // source pixels each way, and the partial weights must still add up to one.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                EXPECT_EQ (shrunk.getPixelAt (x, y).getARGB(), 0xff19f0d8u) << sourceSize << "->" << size;
    }
}

TEST (AreaDownscale, transparentPixelsLendNoColour)
{
    juce::Image source (juce::Image::ARGB, 2, 2, true); // transparent black
    source.setPixelAt (0, 0, juce::Colour (0xffff4000));
    const auto got = areaDownscale (source, 1).getPixelAt (0, 0);
    EXPECT_NEAR (got.getFloatAlpha(), 0.25f, tolerance);
    // The colour is the opaque pixel's own, not a quarter of it. It is stored multiplied by alpha
    // 0.25, so reading it back enlarges rounding four times, hence 4 * tolerance.
    EXPECT_NEAR (got.getFloatRed(), 1.0f, 4 * tolerance);
    EXPECT_NEAR (got.getFloatGreen(), 0x40 / 255.0f, 4 * tolerance);
    EXPECT_NEAR (got.getFloatBlue(), 0.0f, 4 * tolerance);
}
