/*
 * Paints a glowing backdrop from radial gradients and bundles of curves, then serves repaints from
 * stored images. Editor::setNeonBackdrop installs a callback that leads to
 * paintCachedNeonBackdrop, which calls paintNeonBackdrop when the stored picture is absent or has
 * the wrong size. The two images belong to the caller and are matched by size alone, so any other
 * change to the picture's content has to clear them. Positions are pixel offsets from the panel's
 * edges, so glows and curves keep their reach when the panel is resized.
 */
#include "klev/NeonBackdrop.h"

#include <cmath>

#include "klev/Editor.h"
#include "klev/Palette.h"

namespace klev
{
namespace
{
const juce::Colour magenta{0xffb45cff};
const juce::Colour violet{0xff7a3cff};
const juce::Colour vividTop{0xff09111a};
const juce::Colour vividBottom{0xff15122a};

/** A radial glow filling the whole panel: only its edge shows when its centre lies outside. */
void glow (juce::Graphics& g,
           juce::Rectangle<float> panel,
           juce::Point<float> centre,
           float radius,
           juce::Colour colour,
           float alpha)
{
    // Both ends use the same hue, so the glow fades in opacity without shifting towards black.
    // Beyond the radius the fill stays transparent, which is why filling the whole panel is
    // harmless.
    juce::ColourGradient gradient (colour.withAlpha (alpha),
                                   centre,
                                   colour.withAlpha (0.0f),
                                   centre.translated (radius, 0.0f),
                                   true);
    // Bends the falloff below a straight line: a glow of alpha 0.32 is down to 0.096 at half its
    // radius, not 0.16.
    gradient.addColour (0.5, colour.withAlpha (0.3f * alpha));
    g.setGradientFill (gradient);
    g.fillRect (panel);
}

/** A bundle of thin curves fanned out between a and b, adjacent pairs joined by translucent
    ribbons, lines 0 and 3 bright with a soft glow. */
struct Streak
{
    juce::Point<float> a, b;
    // Amplitude is the sideways sway in pixels that the lines share, cycles the number of waves
    // between a and b, and phase the wave's offset in radians.
    float amplitude, cycles, phase;
    // At least 2, because a line's place in the fan is divided by lines - 1.
    int lines;
    // Spread is the fan's nominal width in pixels where the envelope peaks. Intensity multiplies
    // alphas of up to 1.0, so it must stay within 0..1.
    float spread, intensity;

    void paint (juce::Graphics& g) const
    {
        const auto d = b - a;
        // The minimum of 1 avoids a division by zero when a and b coincide.
        const auto length = std::max (std::hypot (d.x, d.y), 1.0f);
        const juce::Point<float> normal (-d.y / length, d.x / length);
        const auto pi = juce::MathConstants<float>::pi;

        // Every line starts exactly at a and ends exactly at b: the envelope is 0 there.
        const auto point = [&] (int line, float t)
        {
            // Turns a line number and a position t into a point: u runs from 0 for the first line
            // to 1 for the last, and offset centres the fan on the straight path. Seven lines with
            // a spread of 56 start from offsets of -28 to 28.
            const auto u = (float) line / (float) (lines - 1);
            const auto offset = (u - 0.5f) * spread;
            // The max matters at t = 1, where sin of the rounded pi can come out slightly
            // negative; raising that to 1.3 would give NaN and spoil the path.
            const auto e = std::pow (std::max (0.0f, std::sin (pi * t)), 1.3f);
            // The first part fans the lines out, the second sways them together. The u terms shift
            // each line's wave a little, so the curves don't run exactly parallel.
            const auto shift = offset * e * (1.0f + 0.35f * std::sin (5.0f * t + 2.0f * u))
                               + amplitude * e * std::sin (0.9f * u + 2.0f * pi * cycles * t + phase);
            return a + d * t + normal * shift;
        };
        const auto along = [&] (juce::Colour from, juce::Colour to)
        { return juce::ColourGradient (from, a, to, b, false); };

        for (int j = 0; j + 1 < lines; j += 2)
        {
            juce::Path ribbon;
            ribbon.startNewSubPath (point (j, 0.0f));
            for (int k = 1; k <= 120; ++k)
                ribbon.lineTo (point (j, (float) k / 120.0f));
            // The second edge is walked backwards so that the outline forms a loop; going forwards
            // would cut diagonally across the ribbon.
            for (int k = 120; k >= 0; --k)
                ribbon.lineTo (point (j + 1, (float) k / 120.0f));
            ribbon.closeSubPath();
            g.setGradientFill (
                along (kCyan.withAlpha (0.10f * intensity), magenta.withAlpha (0.16f * intensity)));
            g.fillPath (ribbon);
        }

        // A separate pass after the ribbons, so that no ribbon covers a line.
        for (int j = 0; j < lines; ++j)
        {
            juce::Path line;
            line.startNewSubPath (point (j, 0.0f));
            for (int k = 1; k <= 160; ++k)
                line.lineTo (point (j, (float) k / 160.0f));

            const auto bright = j == 0 || j == 3;
            const auto start = kCyan.withAlpha ((bright ? 0.9f : 0.45f) * intensity);
            const auto middle =
                kCyan.interpolatedWith (magenta, 0.35f).withAlpha ((bright ? 1.0f : 0.5f) * intensity);
            const auto end = magenta.withAlpha ((bright ? 1.0f : 0.6f) * intensity);
            // Scales all three stops together, so the wide glow and the thin core share one colour
            // run and differ in opacity alone.
            const auto gradient = [&] (float alphaFactor)
            {
                auto gr =
                    along (start.withMultipliedAlpha (alphaFactor), end.withMultipliedAlpha (alphaFactor));
                gr.addColour (0.45, middle.withMultipliedAlpha (alphaFactor));
                return gr;
            };

            // The 5 px glow at 16% goes down first and the core is stroked on top of it.
            if (bright)
            {
                g.setGradientFill (gradient (0.16f));
                g.strokePath (line, juce::PathStrokeType (5.0f));
            }
            g.setGradientFill (gradient (1.0f));
            g.strokePath (line, juce::PathStrokeType (bright ? 1.3f : 0.7f));
        }
    }
};
} // namespace

void paintNeonBackdrop (juce::Graphics& g, juce::Rectangle<int> bounds, bool vivid, int logoOffsetY)
{
    const auto panel = bounds.toFloat();
    const auto x = panel.getX(), y = panel.getY(), w = panel.getWidth(), h = panel.getHeight();
    const auto right = panel.getRight(), bottom = panel.getBottom();
    // Dims the plain variant: its first glow, for example, gets 0.18 * 0.55 = 0.099.
    const auto k = vivid ? 1.0f : 0.55f;

    // This fill covers the panel, so it has to precede everything else. The plain variant lays no
    // base, and what was painted beneath shows through.
    if (vivid)
    {
        g.setGradientFill (juce::ColourGradient (vividTop, x, y, vividBottom, right, bottom, false));
        g.fillRect (panel);
    }

    glow (g, panel, {x - 40.0f, bottom - 125.0f}, 200.0f, kCyan, 0.18f * k);
    glow (g, panel, {x + 30.0f, bottom - 35.0f}, 230.0f, magenta, 0.32f * k);
    glow (g, panel, {right - 90.0f, y - 40.0f}, 250.0f, magenta, 0.24f * k);
    glow (g, panel, {right - 300.0f, y - 60.0f}, 200.0f, kCyan, 0.08f * k);
    if (vivid)
    {
        glow (g, panel, {x + 260.0f, bottom + 120.0f}, 520.0f, violet, 0.22f);
        glow (g, panel, {right + 60.0f, y + h / 2.0f}, 420.0f, magenta, 0.12f);
        glow (g, panel, {x - 120.0f, y + h / 2.0f - 80.0f}, 420.0f, kCyan, 0.10f);
    }

    if (! vivid)
    {
        // Runs from clear at 44 px above the bottom to solid kBg at 2 px above it, half opaque at
        // 23 px. Drawn after the glows to hide them there, but before the curves, which stay
        // unfaded.
        g.setGradientFill (juce::ColourGradient (kBg.withAlpha (0.0f),
                                                 0.0f,
                                                 bottom - 44.0f,
                                                 kBg,
                                                 0.0f,
                                                 bottom - 2.0f,
                                                 false));
        g.fillRect (juce::Rectangle<float> (x, bottom - 44.0f, w, 44.0f));
    }

    // Starts 50 px left of the panel, which hides the point where all the lines meet.
    if (vivid)
        Streak{{x - 50.0f, bottom - 125.0f},
               {x + 290.0f, bottom + 40.0f},
               16.0f,
               0.62f,
               2.5f,
               7,
               56.0f,
               0.85f}
            .paint (g);
    else
        Streak{{x - 50.0f, bottom - 90.0f},
               {x + 186.0f, bottom - 14.0f},
               10.0f,
               0.62f,
               2.5f,
               6,
               34.0f,
               0.85f * k}
            .paint (g);
    // Here it is the right end, 40 px outside the panel, that is hidden.
    Streak{{right - (vivid ? 520.0f : 330.0f), y + 34.0f},
           {right + 40.0f, y + 2.0f},
           vivid ? 16.0f : 11.0f,
           1.0f,
           0.3f,
           6,
           vivid ? 26.0f : 16.0f,
           0.8f * k}
        .paint (g);

    if (! vivid)
    {
        // Keeps the logo legible over the glows: the middle of the 190 px logo column.
        const juce::Point<float> centre (x + 95.0f, y + h / 2.0f + (float) logoOffsetY);
        // Nearly flat, then steep: about 92% opaque at the centre, still 80% at 84 px, gone at 135
        // px. Coming last, it dims the curves as well as the glows.
        juce::ColourGradient halo (kBg.withAlpha ((juce::uint8) 0xeb),
                                   centre,
                                   kBg.withAlpha ((juce::uint8) 0),
                                   centre.translated (135.0f, 0.0f),
                                   true);
        halo.addColour (0.62, kBg.withAlpha ((juce::uint8) 0xcc));
        g.setGradientFill (halo);
        g.fillRect (panel);
    }
}

void paintCachedNeonBackdrop (juce::Graphics& g,
                              juce::Rectangle<int> bounds,
                              juce::Image& picture,
                              juce::Image& oneToOne,
                              bool vivid,
                              int logoOffsetY)
{
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    // Nothing to show on an empty panel (and JUCE has no images without pixels).
    if (w <= 0 || h <= 0)
        return;

    // A 600 by 400 panel needs a 1200 by 800 picture; any resize fails this test and renders
    // again.
    if (! picture.isValid() || picture.getWidth() != 2 * w || picture.getHeight() != 2 * h)
    {
        picture = juce::Image (juce::Image::ARGB, 2 * w, 2 * h, true);
        // Must be dropped along with the old picture: the test further down asks only whether it
        // is valid, so a stale reduction would go on being shown.
        oneToOne = {};
        juce::Graphics image (picture);
        // Lets paintNeonBackdrop work in panel units while filling twice as many pixels each way.
        image.addTransform (juce::AffineTransform::scale (2.0f));
        paintNeonBackdrop (image, bounds, vivid, logoOffsetY);
    }

    const auto toPanel = juce::AffineTransform::scale ((float) w / (float) picture.getWidth(),
                                                       (float) h / (float) picture.getHeight());

    // Painting at a scale of 1 (the usual case without high-density displays): the picture is
    // reduced once and then copied, instead of being resampled on every repaint.
    if (juce::exactlyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f))
    {
        if (! oneToOne.isValid())
        {
            oneToOne = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics reduce (oneToOne);
            reduce.drawImageTransformed (picture, toPanel);
        }
        g.drawImageAt (oneToOne, bounds.getX(), bounds.getY());
        return;
    }

    // Translating after the scale keeps the panel's position in full units; the other way round it
    // would be halved.
    g.drawImageTransformed (picture, toPanel.translated ((float) bounds.getX(), (float) bounds.getY()));
}

// Clears both images even if the size is unchanged, since the cache can't tell one variant from
// the other. The rendering itself waits for the next paint. The callback holds this, so it must
// not be called once the editor is gone, and it reads logoOffsetY when it runs, not when it is
// installed.
void Editor::setNeonBackdrop (bool vivid)
{
    backdropCache = {};
    backdropOneToOne = {};
    backdrop = [this, vivid] (juce::Graphics& g, juce::Rectangle<int> bounds)
    { paintCachedNeonBackdrop (g, bounds, backdropCache, backdropOneToOne, vivid, logoOffsetY); };
    repaint();
}
} // namespace klev
