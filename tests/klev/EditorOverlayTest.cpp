// Live values drawn over the knobs: where the arcs land (checked in pixels against the knob's
// geometry worked out here), their colours and how the displayed values move per paint.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/PanelFixture.h"

using namespace panel_test;

namespace
{
/** A knob's arcs, from the slider's own layout: area 6 px inside, track at size / 2 - 3, the outer
    ring at size / 2 + 3.5, angles clockwise from twelve o'clock. */
struct KnobArcs
{
    double cx, cy, track, outer, a0, a1;

    explicit KnobArcs (juce::Slider& s)
    {
        const auto layout = s.getLookAndFeel().getSliderLayout (s);
        // sliderBounds is relative to the slider, so the slider's position is added to reach the
        // editor's coordinates, which the rendered image uses.
        const auto area = (layout.sliderBounds + s.getPosition()).toDouble().reduced (6.0);
        const auto size = std::min (area.getWidth(), area.getHeight());
        cx = area.getCentreX();
        cy = area.getCentreY();
        track = size / 2.0 - 3.0;
        outer = size / 2.0 + 3.5;
        a0 = s.getRotaryParameters().startAngleRadians;
        a1 = s.getRotaryParameters().endAngleRadians;
    }

    /** The pixel at a fraction f of the scale on a circle of the given radius. */
    juce::Point<int> at (double radius, double f) const
    {
        // Angle 0 points up and y grows downwards, hence the sine for x and the subtracted cosine
        // for y. Flooring picks the pixel that contains the point, so 49.8 gives 49.
        const auto angle = a0 + f * (a1 - a0);
        return {(int) std::floor (cx + radius * std::sin (angle)),
                (int) std::floor (cy - radius * std::cos (angle))};
    }
};

const auto track = klev::kPanel.brighter (0.25f);
// Both creams are translucent, about 55 % here and 60 % below, so a test has to lay them over the
// colour underneath with overlaidWith() to get the pixel it expects.
const auto levelCream = klev::kCream.withAlpha ((juce::uint8) 0x8c);
const auto thresholdCream = klev::kCream.withAlpha ((juce::uint8) 0x99);

struct Sample
{
    double f;
    juce::Colour expected;
};

// Reads single pixels with a tolerance of 8, so samples have to keep away from the ends of an arc,
// where smoothing mixes two colours.
void expectColours (const juce::Image& image,
                    const KnobArcs& knob,
                    double radius,
                    std::initializer_list<Sample> samples,
                    const std::string& what)
{
    for (const auto& s : samples)
    {
        const auto p = knob.at (radius, s.f);
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_TRUE (near (c, s.expected, 8)) << what << " at " << s.f << ": 0x" << c.toDisplayString (false)
                                              << " want 0x" << s.expected.toDisplayString (false);
    }
}

// Walks the scale in about 200 steps with a tolerance of 40, much wider than in expectColours(),
// so that blended orange counts too and a false result means more.
bool anyOrangeNear (const juce::Image& image, const KnobArcs& knob, double radius)
{
    for (double f = 0.0; f <= 1.0; f += 0.005)
        if (const auto p = knob.at (radius, f); near (image.getPixelAt (p.x, p.y), klev::kOrange, 40))
            return true;
    return false;
}
} // namespace

TEST (EditorOverlays, levelArcFromTheTopOfTheScale)
{
    struct Case
    {
        float knob, level;
        // The list does not own its samples; they live as long as the cases array, so a Case must
        // not be copied to outlive it.
        std::initializer_list<Sample> samples;
        bool orange;
    };
    // A level of 0.3 covers 0.7..1 of the scale: cream beyond the knob's value, orange over it.
    const Case cases[] = {
        {5.0f,
         0.3f,
         {{0.3, klev::kCyan},
          {0.6, track},
          {0.8, track.overlaidWith (levelCream)},
          {0.95, track.overlaidWith (levelCream)}},
         false},
        {9.0f,
         0.3f,
         {{0.5, klev::kCyan},
          {0.75, klev::kOrange},
          {0.85, klev::kOrange},
          {0.95, track.overlaidWith (levelCream)}},
         true},
        {5.0f, 0.0f, {{0.3, klev::kCyan}, {0.8, track}}, false},
    };
    for (const auto& c : cases)
    {
        Panel panel ({"gain"});
        auto& slider = *panel.control ("gain").slider;
        slider.setValue (c.knob, juce::sendNotificationSync);
        panel.editor->knobLevels.push_back ({"gain", [&c] { return c.level; }});
        const auto image = render (*panel.editor);
        const KnobArcs knob (slider);
        const auto what = "knob " + std::to_string (c.knob) + " level " + std::to_string (c.level);
        expectColours (image, knob, knob.track, c.samples, what);
        EXPECT_EQ (anyOrangeNear (image, knob, knob.track), c.orange) << what;
    }
}

TEST (EditorOverlays, thresholdOnTheOuterRing)
{
    struct Case
    {
        float threshold;
        std::initializer_list<Sample> samples;
    };
    const auto cream = klev::kBg.overlaidWith (thresholdCream);
    // The knob stands at 0.5 of its 0..10 scale.
    const Case cases[] = {
        {8.0f, {{0.1, cream}, {0.4, cream}, {0.6, klev::kOrange}, {0.75, klev::kOrange}, {0.9, klev::kBg}}},
        {2.0f, {{0.1, cream}, {0.3, klev::kBg}, {0.6, klev::kBg}}},
        {100.0f, {{0.4, cream}, {0.6, klev::kOrange}, {0.95, klev::kOrange}}}, // clamped to the top
        {-50.0f, {{0.1, klev::kBg}, {0.4, klev::kBg}}},                        // clamped to 0: not drawn
    };
    for (const auto& c : cases)
    {
        Panel panel ({"gain"});
        panel.editor->knobThresholds.push_back ({"gain", [&c] { return c.threshold; }});
        const auto image = render (*panel.editor);
        const KnobArcs knob (*panel.control ("gain").slider);
        expectColours (image, knob, knob.outer, c.samples, "threshold " + std::to_string (c.threshold));
    }
}

// The ring is filled by value / range, limited to 1: 9 / 4 looks the same as 4 / 4, and 0 leaves
// the dim ring.
TEST (EditorOverlays, knobMeterRing)
{
    const auto dim = klev::kPanel.brighter (0.12f);
    for (const auto& [value, colour] :
         {std::pair{0.0f, dim}, std::pair{4.0f, klev::kOrange}, std::pair{9.0f, klev::kOrange}})
    {
        Panel panel ({"gain"});
        // value is a structured binding, which a C++17 lambda cannot capture by name, hence the
        // copy v.
        panel.editor->knobMeters.push_back (
            {"gain", [v = value] { return v; }, 4.0f}); // range 4: 4 and 9 are full
        const auto image = render (*panel.editor);
        const KnobArcs knob (*panel.control ("gain").slider);
        expectColours (image,
                       knob,
                       knob.outer,
                       {{0.05, colour}, {0.5, colour}, {0.95, colour}},
                       "meter " + std::to_string (value));
    }
}

// The first paint takes the readings over at once; lower ones are then approached in steps. For
// each matching knob painted, a level loses 15 %, a meter 20 %, and a threshold moves by 0.02. The
// two gain knobs thus give 0.85 × 0.85 = 0.7225 and 0.04 per paint, the single width knob 0.8.
TEST (EditorOverlays, displayedValuesMoveOncePerPaintAndMatchingKnob)
{
    // Two knobs on one parameter: every record advances twice per paint.
    Panel panel ({"gain", "gain", "width"});
    auto& e = *panel.editor;
    float level = 1.0f, threshold = 8.0f, meter = 1.0f;
    e.knobLevels.push_back ({"gain", [&] { return level; }});
    e.knobThresholds.push_back ({"gain", [&] { return threshold; }});
    e.knobMeters.push_back ({"width", [&] { return meter; }, 1.0f});
    render (e);
    EXPECT_EQ (e.knobLevels[0].level, 1.0f);
    EXPECT_FLOAT_EQ (e.knobThresholds[0].shown, 0.8f);
    EXPECT_EQ (e.knobMeters[0].level, 1.0f);

    level = 0.0f;
    threshold = 2.0f;
    meter = 0.0f;
    double expectedLevel = 1.0, expectedMeter = 1.0, expectedShown = 0.8;
    for (int paint = 1; paint <= 12; ++paint)
    {
        render (e);
        expectedLevel *= 0.85 * 0.85;
        expectedMeter *= 0.8;
        // The threshold falls in a straight line towards 2 / 10 and stands at 0.8 - 12 × 0.04 =
        // 0.32 after the last paint.
        expectedShown = std::max (expectedShown - 0.04, 0.2);
        EXPECT_NEAR (e.knobLevels[0].level, expectedLevel, 1.0e-5) << paint;
        EXPECT_NEAR (e.knobMeters[0].level, expectedMeter, 1.0e-5) << paint;
        EXPECT_NEAR (e.knobThresholds[0].shown, expectedShown, 1.0e-5) << paint;
    }
}

// The second panel has no level record and serves as the picture without an overlay. One knob
// means one decay step per paint: 0.85^33 is about 0.0047 and must still show, while 0.85^34 is
// about 0.00398 and must leave the image identical.
TEST (EditorOverlays, aDecayedLevelIsNoLongerDrawn)
{
    Panel with ({"gain"}), without ({"gain"});
    float level = 1.0f;
    with.editor->knobLevels.push_back ({"gain", [&] { return level; }});
    render (*with.editor);
    level = 0.0f;

    // 0.85^n falls to 0.004 or less at n = 34.
    const auto reference = render (*without.editor);
    for (int paint = 1; paint <= 34; ++paint)
    {
        const auto image = render (*with.editor);
        const auto shown = std::pow (0.85, paint);
        EXPECT_NEAR (with.editor->knobLevels[0].level, shown, 1.0e-6);
        bool same = true;
        for (int y = 0; y < image.getHeight() && same; ++y)
            for (int x = 0; x < image.getWidth() && same; ++x)
                same = image.getPixelAt (x, y) == reference.getPixelAt (x, y);
        EXPECT_EQ (same, shown <= 0.004) << paint;
    }
}

TEST (EditorOverlays, customModeAndHiddenKnobsFreezeTheRecords)
{
    Panel panel ({"gain", "width"});
    auto& e = *panel.editor;
    int calls = 0;
    // The records hold copies of this lambda, but all refer to the same counter, so calls tells
    // how many readings a paint took in total.
    const auto counted = [&calls]
    {
        ++calls;
        return 1.0f;
    };
    e.knobLevels.push_back ({"gain", counted});
    e.knobThresholds.push_back ({"gain", counted});
    e.knobMeters.push_back ({"width", counted, 1.0f});
    e.knobLevels.push_back ({"nothing", counted}); // names no knob

    e.customMode = true;
    render (e);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (e.knobLevels[0].level, 0.0f);

    e.customMode = false;
    panel.control ("gain").slider->setVisible (false);
    render (e);
    EXPECT_EQ (calls, 1); // only the meter on the visible knob
    EXPECT_EQ (e.knobLevels[0].level, 0.0f);
    EXPECT_EQ (e.knobThresholds[0].shown, 0.0f);
    EXPECT_EQ (e.knobMeters[0].level, 1.0f);
    EXPECT_EQ (e.knobLevels[1].level, 0.0f);
}

// The first paint stores 1 in both records. The NaN then acts like a reading of 0, so each value
// takes one ordinary decay step: 1 × 0.85 and 1 × 0.8.
TEST (EditorOverlays, aReadingThatIsNotANumberCountsAsZero)
{
    // A NaN kept in a displayed value would never decay again: the overlay would be dead for good.
    Panel panel ({"gain"});
    auto& e = *panel.editor;
    float reading = 1.0f;
    e.knobLevels.push_back ({"gain", [&] { return reading; }});
    e.knobMeters.push_back ({"gain", [&] { return reading; }, 1.0f});
    render (e);
    reading = std::numeric_limits<float>::quiet_NaN();
    render (e);
    EXPECT_FLOAT_EQ (e.knobLevels[0].level, 0.85f);
    EXPECT_FLOAT_EQ (e.knobMeters[0].level, 0.8f);
}
