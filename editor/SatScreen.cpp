/*
 * Turns the saturation parameters and two levels published by the processor into a picture: a
 * transfer curve, an input band, harmonic bars and text readouts. A timer tick reads the values
 * and asks for a repaint only if they would look different from those of the last request; the
 * paint then reads them afresh and hands them to a static painter. That painter depends only on
 * its arguments: it derives the geometry from the size and the numbers from the drive gain, then
 * draws back to front. Change detection shares the geometry, band and text helpers with the
 * painter, so the two must stay in step.
 */
#include "editor/SatScreen.h"

#include <cmath>

#include "engine/Characters.h"
#include "klev/NativeWindow.h"
#include "klev/Palette.h"
#include "plugin/Processor.h"

namespace
{
constexpr juce::uint32 curveOrange = 0xffff9f43; // the drive knob's accent
constexpr juce::uint32 oddViolet = 0xffc77dff;
// Indexed by the rounded type value, so the order must match the numbering of the Character enum.
const char* const characterNames[] = {"TAPE", "TUBE", "TRANSISTOR", "FUZZ"};

juce::Font boldFont (float height)
{
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
}

// The uint8 parameter picks JUCE's 0 to 255 overload rather than the float one; 0xbf gives about
// 75% opacity.
juce::Colour withAlpha (juce::Colour c, juce::uint8 alpha)
{
    return c.withAlpha (alpha);
}
} // namespace

// Each band takes its height from what is left above it, so a strip that is too small shrinks them
// to zero instead of going negative. For 820 x 200 the content is 768 x 164, the graph starts at y
// = 44 and is 220.8 x 138, and the plot inside it is 204.8 x 122.
SatScreenLayout SatScreenLayout::forSize (float width, float height) noexcept
{
    SatScreenLayout l;
    l.panel = {10.0f, 6.0f, std::max (width - 20.0f, 0.0f), std::max (height - 12.0f, 0.0f)};

    const auto cw = std::max (l.panel.getWidth() - 32.0f, 0.0f);
    const auto ch = std::max (l.panel.getHeight() - 24.0f, 0.0f);
    const auto th = std::min (ch, 20.0f);
    l.header = {26.0f, 18.0f, cw, th};

    const auto y0 = 18.0f + th;
    const auto rh = ch - th;
    const auto gap = std::min (rh, 6.0f);
    const auto y1 = y0 + gap;
    const auto rh1 = rh - gap;

    // Curve graph on the left, 1.6 times as wide as high.
    const auto gw = std::min (cw, 1.6f * rh1);
    l.graph = {26.0f, y1, gw, rh1};
    l.plot = {34.0f, y1 + 8.0f, std::max (gw - 16.0f, 0.0f), std::max (rh1 - 16.0f, 0.0f)};
    l.cx = l.plot.getX() + l.plot.getWidth() / 2.0f;
    l.cy = l.plot.getY() + l.plot.getHeight() / 2.0f;

    // Harmonics chart on the right: caption, seven bars, their numbers.
    l.harmonicsX = 26.0f + gw + 24.0f;
    const auto hw = std::max (cw - gw - 24.0f, 0.0f);
    const auto lh = std::min (rh1, 14.0f);
    l.caption = {l.harmonicsX, y1, hw, lh};
    l.barTop = y1 + lh;
    const auto rh2 = rh1 - lh;
    // A second 14 px is held back for the numbers. With a height of 200 the bars run from y = 58
    // to 168, and the 13 px numbers from 169 to 182, level with the graph's bottom.
    l.barHeight = rh2 - std::min (rh2, 14.0f);
    l.slotWidth = hw / 7.0f;
    l.barWidth = l.slotWidth - 8.0f;
    return l;
}

juce::Rectangle<float> SatScreenLayout::barTrack (int harmonic) const noexcept
{
    // Harmonic 2 sits in slot 0. The 4 px offset centres the bar, which is 8 px narrower than its
    // slot.
    const auto bx = harmonicsX + static_cast<float> (harmonic - 2) * slotWidth + 4.0f;
    return {bx, barTop, barWidth, barHeight};
}

juce::Rectangle<float> SatScreenLayout::barNumber (int harmonic) const noexcept
{
    return barTrack (harmonic).withY (barBottom() + 1.0f).withHeight (13.0f);
}

namespace SatAnalysis
{
float driveGain (float driveDb) noexcept
{
    return driveDb > -100.0f ? std::pow (10.0f, driveDb * 0.05f) : 0.0f;
}

float zoom (float driveGainG) noexcept
{
    // At zero gain the float division gives infinity, which the minimum turns into 1.
    return std::min (3.0f / driveGainG, 1.0f);
}

// Runs one period of a sine through the curve and correlates it with a cosine and a sine at each
// harmonic, a plain Fourier sum. Because the window holds exactly one period, harmonics don't leak
// into each other and the constant offset of an asymmetric curve drops out.
std::array<double, harmonicsShown + 1> harmonics (Character character, float driveGainG)
{
    const Characters::Curve curve (character);
    const auto amplitude = 0.5f * driveGainG;

    // The curve's output does not depend on the harmonic, so one period serves all eight sums.
    std::array<float, analysisLength> period{};
    std::array<double, analysisLength> phase{};
    for (int n = 0; n < analysisLength; ++n)
    {
        phase[(size_t) n] = n * 2.0 * juce::MathConstants<double>::pi / analysisLength;
        period[(size_t) n] = curve (static_cast<float> (std::sin (phase[(size_t) n])) * amplitude);
    }

    std::array<double, harmonicsShown + 1> a{};
    for (int h = 1; h <= harmonicsShown; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < analysisLength; ++n)
        {
            const auto y = static_cast<double> (period[(size_t) n]);
            re += y * std::cos (h * phase[(size_t) n]);
            im += y * std::sin (h * phase[(size_t) n]);
        }
        // Scaling by 2 / N turns the sum into a peak amplitude: a pure sine of amplitude 0.5 gives
        // a[1] = 0.5.
        a[(size_t) h] = 2.0 * std::sqrt (re * re + im * im) / analysisLength;
    }
    return a;
}

double barLevel (double ratio) noexcept
{
    // Written as a negation so that NaN counts as silence too. The value returned is the one the
    // -80 dB floor below gives, (-80 + 60) / 60. A ratio of 0.1 is -20 dB and fills two thirds.
    if (! (ratio > 0.0))
        return -1.0 / 3.0;
    return (std::max (20.0 * std::log10 (ratio), -80.0) + 60.0) / 60.0;
}

juce::String headerText (float typeRaw, float driveDb)
{
    const auto index = juce::jlimit (0, 3, juce::roundToInt (typeRaw));
    return juce::String (characterNames[index]) + "  -  DRIVE " + juce::String (driveDb, 1) + " dB";
}

juce::String autoGainText (float autoGainDb)
{
    return "AUTO GAIN " + juce::String (autoGainDb, 1) + " dB";
}

juce::Path curvePath (Character character, float driveGainG, const SatScreenLayout& layout)
{
    const Characters::Curve curve (character);
    const auto k = zoom (driveGainG);
    const auto iw = layout.plot.getWidth(), ih = layout.plot.getHeight();

    juce::Path path;
    path.preallocateSpace (3 * curvePoints + 1);
    for (int i = 0; i < curvePoints; ++i)
    {
        // Runs from -1 to 1; with 161 points, i = 80 lands exactly on 0.
        const auto q = static_cast<float> (2 * i) / static_cast<float> (curvePoints - 1) - 1.0f;
        const auto y = curve (k * q * driveGainG);
        // Limits the output to plus or minus 1.2 and halves it. With the 1.05 divisor below, an
        // output of 1.05 reaches the plot's top edge, since 0.525 / 1.05 is half the height.
        const auto v = y < -1.2f ? -0.6f : std::min (y, 1.2f) * 0.5f;
        const juce::Point<float> point ((q + 1.0f) * 0.5f * iw + layout.plot.getX(),
                                        layout.cy - v * ih / 1.05f);
        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
    return path;
}

float inputBandFraction (float driveLevel, float driveGainG) noexcept
{
    // Equals the level over min(G, 3): a level of 1.5 at G = 6 gives 1.5 / 6 / 0.5 = 0.5. At zero
    // gain, 0 / 0 is NaN and becomes an empty band, while a positive level gives infinity and is
    // limited to 1.
    const auto b = driveLevel / driveGainG / zoom (driveGainG);
    return std::isnan (b) ? 0.0f : juce::jlimit (0.0f, 1.0f, b);
}
} // namespace SatAnalysis

SatScreen::SatScreen (const SaturationProcessor& p)
    : processor (p)
{
}

SatScreen::~SatScreen()
{
    stopTimer();
}

void SatScreen::timerCallback()
{
    if (klev::isVisibleThroughParents (*this))
        repaintIfChanged();
}

bool SatScreen::drawsDifferently (const SatScreenValues& a, const SatScreenValues& b, float width)
{
    using namespace SatAnalysis;
    using juce::exactlyEqual;
    if (! exactlyEqual (a.type, b.type) || ! exactlyEqual (a.driveDb, b.driveDb)
        || ! exactlyEqual (a.autogain, b.autogain) || ! exactlyEqual (a.bypass, b.bypass))
        return true;
    // Both drives are equal by this point, so one gain serves both readings.
    const auto G = driveGain (a.driveDb);
    const auto plotWidth = SatScreenLayout::forSize (width, (float) stripHeight).plot.getWidth();
    const auto bandA = juce::roundToInt (inputBandFraction (a.driveLevel, G) * plotWidth * 10.0f);
    const auto bandB = juce::roundToInt (inputBandFraction (b.driveLevel, G) * plotWidth * 10.0f);
    // Comparing the formatted text ignores changes the single decimal doesn't show: -6.01 and
    // -6.04 both read -6.0.
    return bandA != bandB || autoGainText (a.autoGainDb) != autoGainText (b.autoGainDb);
}

bool SatScreen::repaintIfChanged()
{
    const auto values = readValues();
    if (drawn.has_value() && ! drawsDifferently (*drawn, values, (float) getWidth()))
        return false;
    // Updated only when a repaint is requested, so slow drift adds up against the last request
    // until it becomes visible. The first call finds it empty and repaints.
    drawn = values;
    repaint();
    return true;
}

// The loads are separate, so the values need not belong to the same audio block.
SatScreenValues SatScreen::readValues() const noexcept
{
    const auto& raw = processor.getRawParameters();
    SatScreenValues v;
    v.type = raw.type->load();
    v.driveDb = raw.drive->load();
    v.autogain = raw.autogain->load();
    v.bypass = raw.bypass->load();
    v.driveLevel = processor.published.driveLevel.load();
    v.autoGainDb = processor.published.autoGainDb.load();
    return v;
}

void SatScreen::paint (juce::Graphics& g)
{
    paintValues (g, readValues(), static_cast<float> (getWidth()), static_cast<float> (getHeight()));
}

void SatScreen::paintValues (juce::Graphics& g, const SatScreenValues& values, float width, float height)
{
    using namespace SatAnalysis;
    const auto layout = SatScreenLayout::forSize (width, height);
    const auto character = RawValue::toCharacter (values.type);
    const auto G = driveGain (values.driveDb);

    g.setColour (withAlpha (klev::kPanel, 0xbf));
    g.fillRoundedRectangle (layout.panel, 10.0f);

    // Header: character and drive on the left, the auto-gain correction on the right.
    g.setFont (boldFont (13.0f));
    g.setColour (klev::kCream);
    g.drawText (headerText (values.type, values.driveDb),
                layout.header,
                juce::Justification::centredLeft,
                true);
    if (RawValue::isOn (values.autogain))
    {
        g.setColour (klev::kCyan);
        g.drawText (autoGainText (values.autoGainDb), layout.header, juce::Justification::centredRight, true);
    }

    // Curve graph: backdrop, identity diagonal and axes, the curve, the input band over it.
    const auto& plot = layout.plot;
    g.setColour (withAlpha (klev::kCream, 0x0d));
    g.fillRoundedRectangle (layout.graph, 6.0f);
    g.setColour (withAlpha (klev::kCream, 0x1f));
    g.drawLine (plot.getX(), plot.getBottom(), plot.getRight(), plot.getY(), 1.0f);
    if (plot.getWidth() > 0.0f)
        g.fillRect (juce::Rectangle<float> (plot.getX(), std::trunc (layout.cy), plot.getWidth(), 1.0f));
    if (plot.getHeight() > 0.0f)
        g.fillRect (juce::Rectangle<float> (std::trunc (layout.cx), plot.getY(), 1.0f, plot.getHeight()));

    g.setColour (juce::Colour (curveOrange));
    g.strokePath (curvePath (character, G, layout), juce::PathStrokeType (2.4f));

    if (const auto b = inputBandFraction (values.driveLevel, G); b > 0.001f)
    {
        g.setColour (withAlpha (klev::kCyan, 0x2e));
        g.fillRect (juce::Rectangle<float> (layout.cx - 0.5f * b * plot.getWidth(),
                                            plot.getY(),
                                            plot.getWidth() * b,
                                            plot.getHeight()));
    }

    // Harmonics 2 to 8 relative to the fundamental: odd in violet, even in cyan.
    const auto a = harmonics (character, G);
    // The floor keeps the division defined when the fundamental vanishes, as it does at zero
    // drive.
    const auto reference = std::max (a[1], 0.000001);
    g.setFont (boldFont (10.5f));
    g.setColour (withAlpha (klev::kCream, 0x99));
    g.drawText ("HARMONICS", layout.caption, juce::Justification::centredLeft, true);

    for (int i = 2; i <= harmonicsShown; ++i)
    {
        const auto track = layout.barTrack (i);
        const auto level = static_cast<float> (barLevel (a[(size_t) i] / reference));
        const auto colour = juce::Colour ((i % 2 == 1) ? oddViolet : klev::kCyan.getARGB());

        g.setColour (withAlpha (colour, 0x1f));
        g.fillRoundedRectangle (track, 3.0f);

        // A negative level puts the top at the track's bottom, giving an empty fill; a harmonic
        // stronger than the fundamental stops at full height.
        const auto top =
            track.getY() + track.getHeight() * (level < 0.0f ? 1.0f : 1.0f - std::min (level, 1.0f));
        g.setColour (colour);
        g.fillRoundedRectangle (juce::Rectangle<float> (track.getX(),
                                                        top,
                                                        track.getWidth(),
                                                        std::max (layout.barBottom() - top, 0.0f)),
                                3.0f);

        g.setColour (withAlpha (klev::kCream, 0x8c));
        g.drawText (juce::String (i), layout.barNumber (i), juce::Justification::centred, true);
    }

    if (RawValue::isOn (values.bypass))
    {
        g.setColour (klev::kBlue);
        g.setFont (boldFont (12.0f));
        g.drawText ("BYPASS", layout.graph, juce::Justification::centredTop, true);
    }
}
