// The neon backdrop: switched on by KLEV_NEON, rendered once per panel size at twice the
// resolution, translucent in its plain variant and opaque in its vivid one.
#include <cstdlib>

#include <gtest/gtest.h>

#include "klev/NeonBackdrop.h"
#include "tests/PanelFixture.h"

using namespace panel_test;

namespace
{
/** Sets or removes KLEV_NEON for one scope. */
struct NeonVariable
{
    explicit NeonVariable (const char* value)
    {
        if (value != nullptr)
            setenv ("KLEV_NEON", value, 1);
        else
            unsetenv ("KLEV_NEON");
    }
    ~NeonVariable() { unsetenv ("KLEV_NEON"); }
};

const juce::StringArray specs{"gain", "width", "amount", "mix", "sw", "inv", "out"}; // 676 x 308

int countAlpha (const juce::Image& image, bool (*test) (juce::uint8))
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += test (image.getPixelAt (x, y).getAlpha()) ? 1 : 0;
    return n;
}
} // namespace

TEST (NeonBackdrop, theVariableSwitchesThePlainVariantOn)
{
    for (const auto* value : {(const char*) nullptr, "", "0", "vivid"})
    {
        const NeonVariable variable (value);
        Panel panel (specs);
        auto& e = *panel.editor;
        const auto what =
            (value == nullptr ? juce::String ("unset") : juce::String (value).quoted()).toStdString();
        ASSERT_EQ (e.getWidth(), 676);
        ASSERT_EQ (e.getHeight(), 308);
        EXPECT_EQ ((bool) e.backdrop, value != nullptr) << what;

        const auto image = render (e);
        EXPECT_EQ (e.backdropCache.isValid(), value != nullptr) << what;
        // Without it the panel's corner is the plain background; with it a glow tints it.
        EXPECT_EQ (image.getPixelAt (670, 4) == klev::kBg, value == nullptr) << what;
        if (value == nullptr)
            continue;

        // The plain variant: translucent glows, transparent where none reaches (mid-panel, away
        // from the corners' glows, the curves, the bottom fade and the logo's halo).
        const auto& cache = e.backdropCache;
        EXPECT_EQ (cache.getWidth(), 2 * 676);
        EXPECT_EQ (cache.getHeight(), 2 * 308);
        EXPECT_EQ (cache.getPixelAt (2 * 400, 2 * 200).getAlpha(), 0) << what;
        EXPECT_GT (cache.getPixelAt (2 * 670, 2 * 4).getAlpha(), 0) << what;
        // Only the fade into the background along the bottom ends opaque.
        const auto aboveFade = cache.getClippedImage ({0, 0, 2 * 676, 2 * (308 - 44)});
        EXPECT_EQ (countAlpha (aboveFade, [] (juce::uint8 a) { return a == 255; }), 0) << what;
        EXPECT_EQ (cache.getPixelAt (2 * 400, 2 * 307).getAlpha(), 255) << what;
    }
}

TEST (NeonBackdrop, cachedPerSizeAndVividCoversThePanel)
{
    const NeonVariable variable (nullptr);
    Panel panel (specs);
    auto& e = *panel.editor;

    e.setNeonBackdrop (true);
    EXPECT_FALSE (e.backdropCache.isValid()); // released, rendered at the next paint
    render (e);
    const auto* first = e.backdropCache.getPixelData().get();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (countAlpha (e.backdropCache, [] (juce::uint8 a) { return a != 255; }), 0);

    render (e);
    EXPECT_EQ (e.backdropCache.getPixelData().get(), first); // same size: reused

    e.setSize (500, 260);
    render (e);
    EXPECT_NE (e.backdropCache.getPixelData().get(), first);
    EXPECT_EQ (e.backdropCache.getWidth(), 1000);
    EXPECT_EQ (e.backdropCache.getHeight(), 520);

    // Switching variants drops the picture.
    e.setNeonBackdrop (false);
    EXPECT_FALSE (e.backdropCache.isValid());
}

TEST (NeonBackdrop, anEmptyPanelDrawsNothing)
{
    for (const auto& bounds :
         {juce::Rectangle<int>(), juce::Rectangle<int> (0, 0, 0, 50), juce::Rectangle<int> (0, 0, 50, 0)})
    {
        juce::Image target (juce::Image::ARGB, 8, 8, true);
        juce::Image picture, oneToOne;
        {
            juce::Graphics g (target);
            klev::paintCachedNeonBackdrop (g, bounds, picture, oneToOne, false, 0);
        }
        EXPECT_FALSE (picture.isValid() || oneToOne.isValid());
        EXPECT_EQ (countAlpha (target, [] (juce::uint8 a) { return a != 0; }), 0);
    }
}

TEST (NeonBackdrop, aRepaintLooksLikeTheFirstPaintAtEveryScale)
{
    // The first paint and later ones, at a scale of 1 (drawn from the reduced copy) and at 0.75 (the
    // picture resampled, as in the 75 % window), all show the picture stretched onto the panel.
    const juce::Rectangle<int> panel (0, 0, 300, 160);
    for (const auto scale : {1.0f, 0.75f})
    {
        juce::Image picture, oneToOne;
        const auto paint = [&] (bool direct)
        {
            juce::Image target (juce::Image::RGB, 300, 160, true);
            juce::Graphics g (target);
            g.fillAll (klev::kBg);
            g.addTransform (juce::AffineTransform::scale (scale));
            if (direct)
                g.drawImageTransformed (picture, juce::AffineTransform::scale (0.5f));
            else
                klev::paintCachedNeonBackdrop (g, panel, picture, oneToOne, false, 0);
            return target;
        };
        const auto first = paint (false), later = paint (false), reference = paint (true);
        EXPECT_EQ (picture.getWidth(), 600);
        EXPECT_EQ (oneToOne.isValid(), juce::exactlyEqual (scale, 1.0f));
        int worst = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 300; ++x)
                for (const auto& image : {first, later})
                {
                    const auto a = image.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                    worst = std::max ({worst,
                                       std::abs (a.getRed() - b.getRed()),
                                       std::abs (a.getGreen() - b.getGreen()),
                                       std::abs (a.getBlue() - b.getBlue())});
                }
        EXPECT_LE (worst, 1) << scale;
    }
}
