// Everything the panel paints itself: background, logo, header, section captions, group frames
// and the meters. The widgets are child components drawn afterwards by the Look.
#include "klev/Editor.h"

#include "klev/Ballistics.h"

namespace klev
{
namespace
{
juce::Font font (float height, bool bold = false)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}

/** Integers as shown on scales and readouts: nearest, halves to even. */
juce::String asInteger (double value)
{
    return juce::String (static_cast<juce::int64> (std::nearbyint (value)));
}

} // namespace

// Below 10 ms one decimal is kept, from 10 ms up whole milliseconds are shown: 64 samples at 48000
// Hz give 1.33, read as "LATENCY 1.3 ms", and 1024 samples at 44100 Hz give 23.2, read as "LATENCY
// 23 ms".
juce::String Editor::latencyText (int latencySamples, double sampleRate)
{
    if (latencySamples <= 0)
        return "ZERO LATENCY";
    // A sample rate of zero must not reach the division; the text then reads 0.0 ms.
    const auto ms = sampleRate > 0.0 ? latencySamples * 1000.0 / sampleRate : 0.0;
    return "LATENCY " + (ms < 10.0 ? juce::String (ms, 1) : asInteger (ms)) + " ms";
}

namespace
{

/** A bar growing up (positive, cyan) or down (negative, orange) from the middle of a well. */
void paintBipolar (juce::Graphics& g, juce::Rectangle<float> well, float v)
{
    // Clamped so that a value beyond the scale stops at the end of the well. In a well 200 px
    // high, -0.5 gives half = 100 and len = 50, an orange bar hanging 50 px down from the middle.
    v = juce::jlimit (-1.0f, 1.0f, v);
    const auto half = well.getHeight() / 2.0f;
    const auto mid = well.getY() + half;
    const auto len = std::abs (v) * half;
    g.setColour (v >= 0.0f ? kCyan : kOrange);
    if (v >= 0.0f)
        g.fillRect (juce::Rectangle<float> (well.getX(), mid - len, well.getWidth(), len));
    else
        g.fillRect (juce::Rectangle<float> (well.getX(), mid, well.getWidth(), len));
    g.setColour (kCream);
    g.fillRect (juce::Rectangle<float> (well.getX() - 5.0f, mid - 1.0f, well.getWidth() + 10.0f, 2.0f));
}

/** Ticks every step units below full scale, numbered from firstNumber. */
void paintTicks (
    juce::Graphics& g, juce::Rectangle<float> well, float step, float span, bool fromTop, float numberOffset)
{
    // The font is put back at the end because paintExtraMeter relies on the one paint() chose when
    // it draws its readout.
    const auto saved = g.getCurrentFont();
    g.setFont (font (9.5f));
    // step must be above zero or the loop would not end; both callers test that first. Zero and
    // full scale get no tick: step 6 in a span of 24 draws 6, 12 and 18, and the 0.01 margin keeps
    // a rounding error from adding one at 24.
    for (auto v = step; v < span - 0.01f; v += step)
    {
        const auto f = clamp01 (v / span);
        const auto y = fromTop ? well.getY() + f * well.getHeight() : well.getBottom() - f * well.getHeight();
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.fillRect (juce::Rectangle<float> (well.getX(), y - 0.5f, well.getWidth(), 1.0f));
        g.setColour (kCream.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (juce::Rectangle<float> (well.getX() - 4.0f, y - 0.5f, 3.0f, 1.0f));
        // The position comes from v alone, the number from v plus the offset: a meter starting at
        // -60 with a step of 12 has its first tick labelled -48.
        g.drawText (asInteger (numberOffset + v),
                    juce::Rectangle<float> (well.getX() - 25.0f, y - 6.0f, 19.0f, 12.0f),
                    juce::Justification::centredRight,
                    true);
    }
    g.setFont (saved);
}

/** The caption under a meter's well and the readout above it, reaching overhang px to each side. */
void paintCaptionAndReadout (juce::Graphics& g,
                             juce::Rectangle<float> well,
                             float overhang,
                             const juce::String& caption,
                             const juce::String& readout)
{
    const auto x = well.getX() - overhang, width = std::max (0.0f, well.getWidth() + 2.0f * overhang);
    g.drawText (caption,
                juce::Rectangle<float> (x, well.getBottom() + 2.0f, width, 16.0f),
                juce::Justification::centred,
                true);
    g.drawText (readout,
                juce::Rectangle<float> (x, well.getY() - 18.0f, width, 16.0f),
                juce::Justification::centred,
                true);
}

/** Splits "readout\ncaption": the caption falls back when there is no line break. */
std::pair<juce::String, juce::String> readoutAndCaption (const juce::String& text,
                                                         const juce::String& fallbackCaption)
{
    if (! text.containsChar ('\n'))
        return {text, fallbackCaption};
    return {text.upToFirstOccurrenceOf ("\n", false, false), text.fromFirstOccurrenceOf ("\n", false, false)};
}
} // namespace

// Paints back to front: background, backdrop, logo, header, captions and group frames, meters,
// then the owner's custom painting. It draws meterLevel as timerCallback left it and moves no
// ballistics itself, so an extra paint does not make the main meter fall faster.
void Editor::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    const auto lw = std::min (W, leftColumn);

    g.fillAll (kBg);

    if (backdrop)
        backdrop (g, getLocalBounds());

    if (logo.isValid())
        g.drawImage (logo,
                     juce::Rectangle<float> (12.0f,
                                             12.0f + (float) logoOffsetY,
                                             (float) std::max (0, lw - 24),
                                             (float) std::max (0, H - 24)),
                     juce::RectanglePlacement::centred);

    g.setColour (kCyan);
    const auto titleFont = font (22.0f, true);
    g.setFont (titleFont);
    g.drawText (title,
                juce::Rectangle<float> ((float) lw + 8.0f,
                                        0.0f,
                                        (float) std::max (0, W - lw - 8),
                                        (float) std::min (H, 44)),
                juce::Justification::centredLeft,
                true);
    // The title is measured in the same font it was drawn with, so that the latency text can start
    // 22 px after its end whatever its length.
    juce::GlyphArrangement titleGlyphs;
    titleGlyphs.addLineOfText (titleFont, title, 0.0f, 0.0f);
    const auto titleWidth = titleGlyphs.getBoundingBox (0, -1, true).getWidth();

    // Read once, so the figure drawn and the one recorded in shownLatency are the same even if the
    // processor changes it during the paint.
    const auto latency = processor.getLatencySamples();
    const juce::Rectangle<int> latencyArea (lw + juce::roundToInt (titleWidth) + 22, 15, 150, 14);
    g.setColour (kCream.withAlpha ((juce::uint8) 0x73));
    g.setFont (font (10.5f, true));
    g.drawText (latencyText (latency, processor.getSampleRate()),
                latencyArea.toFloat(),
                juce::Justification::centredLeft,
                true);
    // A repaint of a meter or a child leaves the readout as it was: only a paint that covered
    // it may count the new latency as shown, or the timer would never ask for the header again.
    if (g.getClipBounds().contains (latencyArea.getIntersection (getLocalBounds())))
        shownLatency = latency;

    if (! customMode)
    {
        const auto ruleWidth = (float) (cellPitch * columns - 12);
        for (const auto& section : sections)
        {
            g.setColour (kCyan);
            g.setFont (font (15.0f, true));
            g.drawText (section.title.toUpperCase(),
                        juce::Rectangle<float> (196.0f, (float) (section.y + 48), ruleWidth, 24.0f),
                        juce::Justification::centredLeft,
                        true);
            g.setColour (kCyan.withAlpha ((juce::uint8) 0x59));
            g.fillRect (juce::Rectangle<int> (196, section.y + 71, cellPitch * columns - 12, 1));
        }

        for (const auto& [first, last] : groups)
            paintGroupFrame (g, first, last);
    }

    if (! meterHidden)
        paintMainMeter (g);

    // paintExtraMeter counts on this font for its captions and readouts. It is set here and not
    // left to paintMainMeter, which is skipped when the main meter is hidden.
    g.setColour (kCream);
    g.setFont (font (12.0f));
    for (const auto& meter : meters)
        paintExtraMeter (g, meter);

    if (customMode && customPaint)
        customPaint (g, gridArea);
}

void Editor::paintGroupFrame (juce::Graphics& g, int first, int last)
{
    if (! juce::isPositiveAndBelow (first, controls.size())
        || ! juce::isPositiveAndBelow (last, controls.size()))
        return;
    const auto& a = *controls[first];
    const auto& b = *controls[last];

    // Left, top and height come from the first control and only the right edge from the last, so a
    // group is framed as one row. Controls 100 px apart give a frame 198 px wide.
    const auto fx = (float) (a.x + 193), fy = (float) (a.y + 47);
    const auto fw = (float) (b.x - a.x + 98), fh = (float) (a.height + 10);
    const auto right = fx + fw, bottom = fy + fh;

    // The narrowed shape needs a first control with a slider, followed only by controls that have
    // a button and no slider. Another slider among the rest, or a group of one, falls back to the
    // plain rounded rectangle.
    auto knobWithButtons = last > first && a.slider != nullptr;
    for (int i = first + 1; knobWithButtons && i <= last; ++i)
        knobWithButtons = controls[i]->button != nullptr && controls[i]->slider == nullptr;

    juce::Path frame;
    if (! knobWithButtons)
    {
        frame.addRoundedRectangle (fx, fy, fw, fh, 8.0f);
    }
    else
    {
        // Hugs the knob's cell at full height, then narrows to a band around the buttons.
        const auto kc = (float) a.y + 66.0f + ((float) a.height - 18.0f) / 2.0f;
        // The band is 72 px high, 46 above kc and 26 below. With a.y = 0 and a height of 120, kc
        // is 117, the band runs from 71 to 143 and the knob's part from 47 to 177.
        const auto yt = kc - 46.0f, yb = kc + 26.0f;
        // Both control points of each side curve sit at xm, halfway across the 40 px step, so the
        // outline leaves the knob's edge and meets the band horizontally, without a kink.
        const auto xk = (float) (a.x + 286), xk2 = xk + 40.0f, xm = xk + 20.0f;
        frame.startNewSubPath (fx + 8.0f, fy);
        frame.lineTo (xk, fy);
        frame.cubicTo (xm, fy, xm, yt, xk2, yt);
        frame.lineTo (right - 8.0f, yt);
        frame.quadraticTo (right, yt, right, yt + 8.0f);
        frame.lineTo (right, yb - 8.0f);
        frame.quadraticTo (right, yb, right - 8.0f, yb);
        frame.lineTo (xk2, yb);
        frame.cubicTo (xm, yb, xm, bottom, xk, bottom);
        frame.lineTo (fx + 8.0f, bottom);
        frame.quadraticTo (fx, bottom, fx, bottom - 8.0f);
        frame.lineTo (fx, fy + 8.0f);
        frame.quadraticTo (fx, fy, fx + 8.0f, fy);
        frame.closeSubPath();
    }

    g.setColour (kCyan.withAlpha ((juce::uint8) 0x08));
    g.fillPath (frame);
    g.setColour (kCyan.withAlpha ((juce::uint8) 0x2e));
    g.strokePath (frame, juce::PathStrokeType (1.0f));
}

// With meterScale set the level is signed and grows from the middle; otherwise it is a fraction of
// meterRange filled from one end, and only this form has ticks and a marker.
void Editor::paintMainMeter (juce::Graphics& g)
{
    const auto well = meterArea.toFloat();
    const auto mx = well.getX(), my = well.getY(), mw = well.getWidth(), mh = well.getHeight();

    g.setColour (kPanel);
    g.fillRoundedRectangle (well, 4.0f);

    if (meterScale)
    {
        // The scale is held to at least 1, which rules out a division by zero. A level of -6 on a
        // scale of 12 gives -0.5, a bar over half of the lower half.
        paintBipolar (g, well, meterLevel / std::max (meterScale(), 1.0f));
    }
    else
    {
        const auto f = clamp01 (meterLevel / meterRange);
        g.setColour (kCyan);
        if (meterFromBottom)
        {
            const auto top = my + (1.0f - f) * mh;
            g.fillRoundedRectangle (mx, top, mw, std::max (0.0f, my + mh - top), 4.0f);
        }
        else
        {
            g.fillRoundedRectangle (mx, my, mw, std::max (0.0f, f * mh), 4.0f);
        }

        if (meterTickStep > 0.0f)
        {
            if (meterTickStep < meterRange - 0.01f)
                paintTicks (g, well, meterTickStep, meterRange, ! meterFromBottom, 0.0f);
            if (meterMarker)
            {
                if (const auto p = meterMarker(); p > 0.05f)
                {
                    const auto fm = clamp01 (p / meterRange);
                    const auto y = meterFromBottom ? my + mh - fm * mh : my + fm * mh;
                    g.setColour (kOrange);
                    g.fillRect (juce::Rectangle<float> (mx - 3.0f, y - 1.0f, mw + 6.0f, 2.0f));
                }
            }
        }
    }

    g.setColour (kCream);
    g.setFont (font (12.0f));
    // The level is shown with its sign turned: 3.2 reads "-3.2 dB". An owner's text replaces
    // readout and caption together, but without a line break it keeps meterLabel as the caption.
    auto [readout, caption] = readoutAndCaption (juce::String (-meterLevel, 1) + " dB", meterLabel);
    if (meterText)
        std::tie (readout, caption) = readoutAndCaption (meterText(), meterLabel);
    paintCaptionAndReadout (g, well, 24.0f, caption, readout);
}

// hi must lie above lo, since positions are fractions of hi - lo.
void Editor::paintExtraMeter (juce::Graphics& g, const Meter& m)
{
    const auto well = m.bar.toFloat();
    const auto bx = well.getX(), by = well.getY(), bw = well.getWidth(), bh = well.getHeight();
    const auto span = m.hi - m.lo;
    const auto bottomUp = [&] (float f) { return by + bh - f * bh; };

    g.setColour (kPanel);
    g.fillRoundedRectangle (well, 4.0f);

    if (m.bipolar)
    {
        paintBipolar (g, well, m.value() / m.hi);
    }
    else
    {
        const auto val = m.value();

        if (m.band)
        {
            // a is the band's lower value and b its upper one. As y grows downward, ya is the
            // larger coordinate and ya - yb the height; both ends are clamped to the well.
            const auto [a, b] = m.band();
            const auto ya = bottomUp (clamp01 ((a - m.lo) / span)),
                       yb = bottomUp (clamp01 ((b - m.lo) / span));
            g.setColour (kCream.withAlpha ((juce::uint8) 0x1a));
            g.fillRect (juce::Rectangle<float> (bx, yb, bw, ya - yb));
            g.setColour (kCream.withAlpha ((juce::uint8) 0x73));
            g.fillRect (juce::Rectangle<float> (bx - 4.0f, yb, 3.0f, ya - yb));
            g.fillRect (juce::Rectangle<float> (bx + bw + 1.0f, yb, 3.0f, ya - yb));
            if (m.bandTag.isNotEmpty())
            {
                g.fillRect (juce::Rectangle<float> (bx - 8.0f, ya - 1.0f, bw + 16.0f, 2.0f));
                const auto saved = g.getCurrentFont();
                g.setColour (kCream.withAlpha ((juce::uint8) 0xcc));
                g.setFont (font (10.5f, true));
                g.drawText (m.bandTag,
                            juce::Rectangle<float> (bx - 44.0f, ya - 7.0f, 33.0f, 14.0f),
                            juce::Justification::centredRight,
                            true);
                g.setFont (saved);
            }
        }

        g.setColour (m.alert && m.alert() ? kOrange : kCyan);
        const auto f = (val - m.lo) / span;
        // e is the empty share of the well: 1 at or below lo, 0 at or above hi. With lo = -60, hi
        // = 0 and a value of -15, f is 0.75 and e is 0.25, so the bar fills three quarters.
        const auto e = f < 0.0f ? 1.0f : 1.0f - std::min (f, 1.0f);
        if (m.hangsFromTop)
            g.fillRoundedRectangle (bx, by, bw, std::max (0.0f, bh - e * bh), 4.0f);
        else
            g.fillRoundedRectangle (bx, by + e * bh, bw, std::max (0.0f, (by + bh) - (by + e * bh)), 4.0f);

        if (m.tickStep > 0.0f && m.tickStep < span - 0.01f)
            paintTicks (g, well, m.tickStep, span, m.hangsFromTop, m.lo);
    }

    if (m.marker)
    {
        const auto mv = m.marker();
        g.setColour (m.tickStep > 0.0f ? kOrange : kCream);
        const auto y = bottomUp (clamp01 ((mv - m.lo) / span));
        // A meter with a setter can be dragged, so its marker is a thicker and wider handle.
        // mouseDrag maps the pointer over the same bottom-up range.
        const auto th = m.setter ? 4.0f : 2.0f, o = m.setter ? 9.0f : 5.0f;
        g.fillRoundedRectangle (bx - o, y - th / 2.0f, bw + 2.0f * o, th, 1.5f);
    }

    g.setColour (kCream);
    const auto s = m.text ? m.text() : juce::String (m.value(), 1) + " dB";
    const auto [readout, caption] = readoutAndCaption (s, m.name);
    paintCaptionAndReadout (g, well, 26.0f, caption, readout);
}
} // namespace klev
