// The saturation display: geometry, texts, the curve and harmonics against references computed
// here, and the pixels where a fault would show.
#include <cmath>

#include <gtest/gtest.h>

#include "klev/Palette.h"
#include "editor/SatScreen.h"
#include "tools/measure/CurveReferences.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
// The literals in the tests below belong to this one strip size: 34 and 204.8 are the plot's left
// edge and width, 113 and 122 its vertical centre and height. Changing the size means working out
// those references again.
constexpr float W = 676.0f, H = 200.0f;
const juce::Colour orange{0xffff9f43};
const juce::Colour violet{0xffc77dff};

const auto layout676 = SatScreenLayout::forSize (W, H);

// Paints one strip offscreen with JUCE's software renderer. The opaque fill has to come first: the
// translucent layers blend onto it, and the colours the tests build with over() start from the
// same background.
juce::Image paintStrip (const SatScreenValues& values)
{
    juce::Image image (juce::Image::ARGB, (int) W, (int) H, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (klev::kBg);
    SatScreen::paintValues (g, values, W, H);
    return image;
}

// Fills in only the type, as a float index, and the drive. The other fields keep their defaults
// until a test sets them.
SatScreenValues values (Character type, float driveDb)
{
    SatScreenValues v;
    v.type = (float) static_cast<int> (type);
    v.driveDb = driveDb;
    return v;
}

/** Largest per-channel difference. */
int distance (juce::Colour a, juce::Colour b)
{
    // The channels are bytes promoted to int, so a difference may be negative before std::abs.
    // Alpha is not compared. For (10, 20, 30) against (12, 20, 90) the result is 60.
    return std::max ({std::abs (a.getRed() - b.getRed()),
                      std::abs (a.getGreen() - b.getGreen()),
                      std::abs (a.getBlue() - b.getBlue())});
}

/** What a colour at an alpha byte looks like over an opaque background. */
juce::Colour over (juce::Colour background, juce::Colour c, juce::uint8 alpha)
{
    return background.overlaidWith (c.withAlpha (alpha));
}

// Counts the pixels whose worst channel is within the tolerance, the tolerance itself included.
// The right and bottom edges of the area are exclusive.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += distance (image.getPixelAt (x, y), c) <= tolerance ? 1 : 0;
    return n;
}

/** The harmonic amplitudes of a double-precision sine of amplitude 0.5 G through the reference
    curve, by a plain DFT over one period of 256 samples (as the display samples it, so hard
    clipping folds back the same way). */
std::array<double, 9> referenceHarmonics (Character c, double gain)
{
    // One whole period fills the window, so no harmonic leaks into another. The sample count must
    // stay equal to the display's, because it decides which high harmonics fold back onto the
    // first eight.
    constexpr int n = 256;
    std::array<double, 9> a{};
    for (int h = 1; h <= 8; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const auto p = 2.0 * juce::MathConstants<double>::pi * i / n;
            const auto y = curve_reference::of (c, 0.5 * gain * std::sin (p));
            re += y * std::cos (h * p);
            im += y * std::sin (h * p);
        }
        // The hypotenuse makes the result independent of phase, and 2 / n turns the sum into a
        // peak amplitude: a unit sine sums to 128 over 256 samples and gives 1. Entry 0 stays
        // zero.
        a[(size_t) h] = 2.0 * std::hypot (re, im) / n;
    }
    return a;
}

const Character allCharacters[] = {Character::tape, Character::tube, Character::transistor, Character::fuzz};
} // namespace

TEST (SatScreen, geometryOfTheStandardStrip)
{
    using R = juce::Rectangle<float>;
    // Bars are numbered by harmonic and start at 2, so bar h begins at 274.8 + (h - 2) * 54.171.
    // That pitch is the bar width of 46.171 plus a gap of 8.
    const struct
    {
        const char* what;
        R actual, expected;
    } cases[] = {
        {"panel", layout676.panel, R (10, 6, 656, 188)},
        {"header", layout676.header, R (26, 18, 624, 20)},
        {"graph", layout676.graph, R (26, 44, 220.8f, 138)},
        {"plot", layout676.plot, R (34, 52, 204.8f, 122)},
        {"caption", layout676.caption, R (270.8f, 44, 379.2f, 14)},
        {"bar 2", layout676.barTrack (2), R (274.8f, 58, 46.171f, 110)},
        {"bar 8", layout676.barTrack (8), R (274.8f + 6 * 54.171f, 58, 46.171f, 110)},
        {"number 5", layout676.barNumber (5), R (274.8f + 3 * 54.171f, 169, 46.171f, 13)},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.actual.getX(), c.expected.getX(), 0.01f) << c.what;
        EXPECT_NEAR (c.actual.getY(), c.expected.getY(), 0.01f) << c.what;
        EXPECT_NEAR (c.actual.getWidth(), c.expected.getWidth(), 0.01f) << c.what;
        EXPECT_NEAR (c.actual.getHeight(), c.expected.getHeight(), 0.01f) << c.what;
    }
    // The curve's origin is the middle of the plot: 34 + 204.8 / 2 = 136.4 and 52 + 122 / 2 = 113.
    // The bars stand on 58 + 110 = 168.
    EXPECT_FLOAT_EQ (layout676.cx, 136.4f);
    EXPECT_FLOAT_EQ (layout676.cy, 113.0f);
    EXPECT_FLOAT_EQ (layout676.barBottom(), 168.0f);
}

TEST (SatScreen, tinyAndEmptyStripsKeepSizesNonNegative)
{
    // The standard panel is 20 narrower than its strip and the plot 78 lower, so with the same
    // margins a strip of 15 by 10 would give negative sizes unless the layout stops at zero.
    for (const auto size :
         {juce::Point<float> (0, 0), juce::Point<float> (15, 10), juce::Point<float> (60, 30)})
    {
        const auto l = SatScreenLayout::forSize (size.x, size.y);
        EXPECT_GE (l.panel.getWidth(), 0.0f);
        EXPECT_GE (l.plot.getWidth(), 0.0f);
        EXPECT_GE (l.plot.getHeight(), 0.0f);
        // The image keeps a fixed, valid size, since the strip under test may itself be empty.
        juce::Image image (juce::Image::ARGB, 80, 40, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        SatScreen::paintValues (g,
                                values (Character::fuzz, 36.0f),
                                size.x,
                                size.y); // must not throw or assert
    }
}

TEST (SatScreen, headerAndAutoGainTexts)
{
    const struct
    {
        float type, driveDb;
        const char* text;
    } headers[] = {
        {0.0f, 9.0f, "TAPE  -  DRIVE 9.0 dB"},
        {1.0f, 36.0f, "TUBE  -  DRIVE 36.0 dB"},
        {2.0f, 0.0f, "TRANSISTOR  -  DRIVE 0.0 dB"},
        {3.0f, 12.34f, "FUZZ  -  DRIVE 12.3 dB"},
        {2.6f, 1.0f, "FUZZ  -  DRIVE 1.0 dB"},  // rounded to the nearest index
        {-1.0f, 1.0f, "TAPE  -  DRIVE 1.0 dB"}, // clamped into the table
    };
    for (const auto& h : headers)
        EXPECT_EQ (SatAnalysis::headerText (h.type, h.driveDb), h.text);

    EXPECT_EQ (SatAnalysis::autoGainText (juce::Decibels::gainToDecibels (0.5f)), "AUTO GAIN -6.0 dB");
    EXPECT_EQ (SatAnalysis::autoGainText (4.26f), "AUTO GAIN 4.3 dB");
}

TEST (SatScreen, driveGainAndZoomKeepTheBendInView)
{
    // The zoom is 3 / gain once the gain exceeds 3, otherwise 1. The rows at 9.5 and 9.6 dB sit on
    // either side of that change. The -100 dB row has practically no gain, where an unguarded
    // division would blow up.
    const struct
    {
        float driveDb, gain, zoom;
    } cases[] = {
        {9.0f, 2.8184f, 1.0f},
        {9.5f, 2.9854f, 1.0f},
        {9.6f, 3.0200f, 3.0f / 3.0200f},
        {36.0f, 63.0957f, 3.0f / 63.0957f},
        {0.0f, 1.0f, 1.0f},
        {-100.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        const auto g = SatAnalysis::driveGain (c.driveDb);
        EXPECT_NEAR (g, c.gain, 1.0e-3f) << c.driveDb;
        EXPECT_NEAR (SatAnalysis::zoom (g), c.zoom, 1.0e-4f) << c.driveDb;
        if (g > 0.0f)
        {
            // Gain times zoom is the curve input at the plot's edge. At 9 dB it is the gain
            // itself, 2.8184; at 36 dB it is 63.0957 * 3 / 63.0957 = 3.
            EXPECT_NEAR (g * SatAnalysis::zoom (g), std::min (g, 3.0f), 1.0e-4f)
                << "plot edge at " << c.driveDb;
        }
    }
}

TEST (SatScreen, curvePathFollowsTheReferenceCurveAndClipsBeyondItsRange)
{
    for (const auto c : allCharacters)
    {
        for (const auto driveDb : {0.0f, 9.0f, 36.0f})
        {
            const auto G = SatAnalysis::driveGain (driveDb);
            const auto edge = std::min ((double) G, 3.0);
            const auto path = SatAnalysis::curvePath (c, G, layout676);

            juce::Path::Iterator it (path);
            int i = 0;
            while (it.next())
            {
                // Point i runs from the left edge, q = -1 at i = 0, through the centre at i = 80
                // to q = 1 at i = 160. Multiplying by the edge gives the curve's input.
                const auto q = 2.0 * i / 160.0 - 1.0;
                const auto y = curve_reference::of (c, q * edge);
                // An output of 1 is drawn at half scale: 0.5 * 122 / 1.05 = 58.1 above the centre,
                // just inside the plot. Outputs are held at 1.2 either way, which lies 69.7 from
                // the centre and so outside the plot's half height of 61.
                const auto v = y < -1.2 ? -0.6 : std::min (y, 1.2) * 0.5;
                EXPECT_NEAR (it.x1, (q + 1.0) * 0.5 * 204.8 + 34.0, 1.0e-3) << i;
                EXPECT_NEAR (it.y1, 113.0 - v * 122.0 / 1.05, 2.0e-3) << static_cast<int> (c) << " " << i;
                ++i;
            }
            // One starting point and 160 line segments. A closing segment would count as another
            // element and fail here.
            EXPECT_EQ (i, 161);
        }
    }
}

// The first path element is the left end and the last one the right end. Screen y grows downwards,
// so the left distance is taken from the centre down and the right one from the centre up. An
// output of 1 gives 0.5 / 1.05 = 0.476; the smaller left figure shows the curve's asymmetry.
TEST (SatScreen, fuzzCurveEndsAboveAndBelowTheCentre)
{
    const auto path = SatAnalysis::curvePath (Character::fuzz, SatAnalysis::driveGain (20.0f), layout676);
    juce::Path::Iterator it (path);
    it.next();
    const auto left = (it.y1 - layout676.cy) / layout676.plot.getHeight();
    float right = 0.0f;
    while (it.next())
        right = (layout676.cy - it.y1) / layout676.plot.getHeight();

    EXPECT_NEAR (right, 0.476f, 0.001f);
    EXPECT_NEAR (left, 0.421f, 0.001f);
}

TEST (SatScreen, harmonicsMatchADoublePrecisionAnalysis)
{
    for (const auto c : allCharacters)
    {
        for (const auto driveDb : {0.0f, 9.0f, 20.0f, 36.0f})
        {
            const auto G = SatAnalysis::driveGain (driveDb);
            const auto a = SatAnalysis::harmonics (c, G);
            const auto ref = referenceHarmonics (c, G);
            // The amplitudes are not normalised, so the tolerance scales with the fundamental. A
            // weak harmonic is therefore held to an error relative to the first, not to its own
            // size.
            for (int h = 1; h <= 8; ++h)
                EXPECT_NEAR (a[(size_t) h], ref[(size_t) h], 2.0e-5 * ref[1])
                    << static_cast<int> (c) << " at " << driveDb << " dB, harmonic " << h;
        }
    }
}

TEST (SatScreen, evenHarmonicBarsOnlyForTheAsymmetricCharacters)
{
    const struct
    {
        Character c;
        bool even;
    } cases[] = {{Character::tape, false},
                 {Character::transistor, false},
                 {Character::tube, true},
                 {Character::fuzz, true}};

    for (const auto& c : cases)
    {
        // The ratio 1.0e-3 is -60 dB, exactly where a bar's level reaches zero. Testing the level
        // above 0 and the reference ratio above 1.0e-3 thus asks the same question of both
        // analyses.
        const auto G = SatAnalysis::driveGain (9.0f);
        const auto a = SatAnalysis::harmonics (c.c, G);
        const auto ref = referenceHarmonics (c.c, G);
        // Symmetric curves: every even bar empty. Asymmetric ones: the second and fourth show.
        for (int h = 2; h <= (c.even ? 4 : 8); h += 2)
        {
            const auto level = SatAnalysis::barLevel (a[(size_t) h] / a[1]);
            EXPECT_EQ (level > 0.0, c.even) << static_cast<int> (c.c) << " harmonic " << h;
            EXPECT_EQ (ref[(size_t) h] / ref[1] > 1.0e-3, c.even) << "reference, harmonic " << h;
        }
        EXPECT_GT (SatAnalysis::barLevel (a[3] / a[1]), 0.0) << "every character makes a third";
    }
}

// The level is (dB + 60) / 60, with the decibels held at -80 or above. A ratio of 0.1 is -20 dB
// and gives 40 / 60; a ratio of 0 gives -20 / 60 instead of minus infinity. Nothing limits the
// top: a ratio of 2 gives 1.1003.
TEST (SatScreen, barLevelsSpanMinusSixtyToZeroDecibels)
{
    const struct
    {
        double ratio, level;
    } cases[] =
        {{1.0, 1.0}, {2.0, 1.1003}, {0.1, 2.0 / 3.0}, {0.001, 0.0}, {1.0e-6, -1.0 / 3.0}, {0.0, -1.0 / 3.0}};
    for (const auto& c : cases)
        EXPECT_NEAR (SatAnalysis::barLevel (c.ratio), c.level, 1.0e-4) << c.ratio;
}

// The level is compared with the plot's edge, which is the gain up to 3 and stays at 3 beyond it.
// So 1.5 at a gain of 63.0957 reaches half way. At zero gain the edge is zero too, and the result
// must be 0, not 0 / 0.
TEST (SatScreen, inputBandCoversThePeakReached)
{
    EXPECT_EQ (SatAnalysis::inputBandFraction (0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (SatAnalysis::inputBandFraction (1.0f, 1.0f), 1.0f);          // full scale at 0 dB
    EXPECT_FLOAT_EQ (SatAnalysis::inputBandFraction (5.0f, 1.0f), 1.0f);          // clamped
    EXPECT_NEAR (SatAnalysis::inputBandFraction (1.5f, 63.0957f), 0.5f, 1.0e-4f); // zoomed: edges at 3
    EXPECT_EQ (SatAnalysis::inputBandFraction (0.0f, 0.0f), 0.0f);                // no gain, nothing reached

    const auto plot = layout676.plot.toNearestIntEdges().reduced (2);
    // The layers are stacked in painting order, since translucent overlays do not commute. The
    // cast picks the byte overload of withAlpha; a plain integer would be ambiguous with the float
    // one.
    const auto bandColour = over (over (klev::kBg, klev::kPanel, 0xbf), klev::kCream, 0x0d)
                                .overlaidWith (klev::kCyan.withAlpha ((juce::uint8) 0x2e));

    auto silent = values (Character::tape, 0.0f);
    auto full = silent;
    full.driveLevel = 1.0f;
    // The upper left corner of the plot is free of the curve, which runs through the lower left
    // for negative input. At full level the band reaches the edges, so the whole corner must have
    // its colour.
    const auto leftStrip = juce::Rectangle<int> (plot.getX(), plot.getY(), 6, 30);
    EXPECT_EQ (countNear (paintStrip (silent), leftStrip, bandColour, 3), 0);
    EXPECT_EQ (countNear (paintStrip (full), leftStrip, bandColour, 3),
               leftStrip.getWidth() * leftStrip.getHeight());
}

TEST (SatScreen, curveIsPaintedOrangeWhereTheReferencePutsIt)
{
    const auto image = paintStrip (values (Character::tape, 9.0f));
    const auto G = (double) SatAnalysis::driveGain (9.0f);
    for (const auto q : {-0.9, -0.6, -0.3, 0.35, 0.7, 0.95})
    {
        // Only the upper limit is needed, because the tape curve stays above -1.2 for negative
        // input.
        const auto v = std::min (curve_reference::tape (q * G), 1.2) * 0.5;
        // At q = 0.7 this is 1.7 * 0.5 * 204.8 + 34 = 208.08, so pixel column 208. The probes 8
        // pixels above and below must miss the line, which also catches a filled or much too thick
        // curve.
        const auto x = (int) std::floor ((q + 1.0) * 0.5 * 204.8 + 34.0);
        const auto y = (int) std::floor (113.0 - v * 122.0 / 1.05);
        EXPECT_LE (distance (image.getPixelAt (x, y), orange), 40) << "on the curve at q " << q;
        EXPECT_GT (distance (image.getPixelAt (x, y + 8), orange), 100) << "below the curve at q " << q;
        EXPECT_GT (distance (image.getPixelAt (x, y - 8), orange), 100) << "above the curve at q " << q;
    }
}

TEST (SatScreen, barHeightShowsTheHarmonicLevel)
{
    const auto G = SatAnalysis::driveGain (12.0f);
    const auto ref = referenceHarmonics (Character::tube, G);
    // The level is worked out here from the reference, so a fault in the display's analysis or in
    // its bar drawing would show.
    const auto level = (std::max (20.0 * std::log10 (ref[3] / ref[1]), -80.0) + 60.0) / 60.0;
    // Keeps the bar's top at least 16 pixels from both ends of the 110 pixel track, so that both
    // probes below land inside it.
    ASSERT_GT (level, 0.15);
    ASSERT_LT (level, 0.85);

    const auto image = paintStrip (values (Character::tube, 12.0f));
    const auto track = layout676.barTrack (3);
    const auto top = track.getY() + track.getHeight() * (1.0 - level);
    const auto x = (int) track.getCentreX();
    const auto trackColour = over (over (klev::kBg, klev::kPanel, 0xbf), violet, 0x1f);

    // The row holding the top may be only partly covered. Two rows further down is solid bar, two
    // rows up is bare track.
    EXPECT_LE (distance (image.getPixelAt (x, (int) top + 2), violet), 3) << "bar just below its top";
    EXPECT_LE (distance (image.getPixelAt (x, (int) top - 2), trackColour), 3) << "track just above it";
}

TEST (SatScreen, panelStripAndHeaderReadouts)
{
    auto v = values (Character::tape, 9.0f);
    const auto panelColour = over (klev::kBg, klev::kPanel, 0xbf);
    const auto header = layout676.header.toNearestIntEdges();
    const auto rightHalf = header.withTrimmedLeft (header.getWidth() / 2);

    v.autogain = 0.0f;
    auto image = paintStrip (v);
    EXPECT_LE (distance (image.getPixelAt (5, 100), klev::kBg), 1) << "outside the rounded panel";
    // Column 260 lies between the graph, which ends at 246.8, and the bars' caption, which starts
    // at 270.8, so only the panel covers it.
    EXPECT_LE (distance (image.getPixelAt (260, 100), panelColour), 1) << "inside the panel";
    EXPECT_GT (countNear (image, header.withWidth (header.getWidth() / 2), klev::kCream, 40), 20)
        << "header text";
    EXPECT_EQ (countNear (image, rightHalf, klev::kCyan, 60), 0) << "no auto-gain readout when off";

    v.autogain = 1.0f;
    v.autoGainDb = -6.0f;
    image = paintStrip (v);
    EXPECT_GT (countNear (image, rightHalf, klev::kCyan, 60), 20) << "cyan auto-gain readout when on";
}

TEST (SatScreen, bypassMarkOverTheGraphWhileCurveAndBarsStay)
{
    auto v = values (Character::tube, 9.0f);
    // The mark's rows end at 60. The tube curve tends to 0.7483 for positive input, which is drawn
    // at about y = 69.5, so the mark does not cover the curve and the orange counts can be equal.
    const auto markArea = juce::Rectangle<int> (26, 44, 221, 16);
    const auto bars = juce::Rectangle<int> (270, 58, 380, 110);

    const auto active = paintStrip (v);
    v.bypass = 1.0f;
    const auto bypassed = paintStrip (v);

    EXPECT_EQ (countNear (active, markArea, klev::kBlue, 40), 0);
    EXPECT_GT (countNear (bypassed, markArea, klev::kBlue, 40), 20);
    EXPECT_EQ (countNear (bypassed, layout676.plot.toNearestIntEdges(), orange, 20),
               countNear (active, layout676.plot.toNearestIntEdges(), orange, 20));
    EXPECT_EQ (countNear (bypassed, bars, violet, 3), countNear (active, bars, violet, 3));
}
