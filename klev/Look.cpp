/*
 * Paints buttons, combo boxes and rotary knobs with fills, gradients and stroked paths. The
 * constructor fills a colour table, and much of the drawing code reads it back through findColour,
 * so a colour set on a single component overrides the table there. JUCE calls the draw overrides
 * while a component paints; the two button overrides look at a component property and pass the
 * work to a helper above them or to the base class. Within each function the order of calls is the
 * stacking order, since later shapes cover earlier ones. The knob takes its radii and angles from
 * KnobGeometry, so a change of its proportions belongs there.
 */
#include "klev/Look.h"

#include "klev/KnobGeometry.h"

namespace klev
{
namespace
{
// Looks for the name and not the value, so a property set to false still selects the style.
bool hasProperty (const juce::Component& c, const char* name)
{
    return c.getProperties().contains (name);
}

// One fill and one thin outline. The 0.75 px inset leaves room for the 0.7 px stroke, which
// reaches 0.35 px beyond the rectangle and would otherwise be cut off at the component's edge. The
// sizes are held at 0 for buttons under 1.5 px.
void drawFlatBackground (
    juce::Graphics& g, juce::Button& button, juce::Colour colour, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const juce::Rectangle<float> r (0.75f, 0.75f, std::max (0.0f, w - 1.5f), std::max (0.0f, h - 1.5f));

    auto c = colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // Pressed wins over hovered: with both flags set the colour brightens by 0.12, not 0.06.
    if (highlighted || down)
        c = c.brighter (down ? 0.12f : 0.06f);
    g.setColour (c);
    g.fillRoundedRectangle (r, 6.0f);

    // The cast picks the withAlpha overload that counts 0..255; a bare int would be ambiguous
    // between it and the 0..1 float overload.
    g.setColour (button.getToggleState() ? juce::Colours::white.withAlpha ((juce::uint8) 0x59)
                                         : kCream.withAlpha ((juce::uint8) 0x52));
    g.drawRoundedRectangle (r, 6.0f, 0.7f);
}

// Gives up one pixel of height to the shadow. For a button 24 px high, h is 23 and the body runs
// from 0.5 to 22.5; its shadow, 1 px lower, ends at 23.5 and still fits. The half-pixel inset
// holds the outer half of the 1 px outline.
void drawRaisedBackground (
    juce::Graphics& g, juce::Button& button, juce::Colour colour, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = std::max (0.0f, (float) button.getHeight() - 1.0f);
    auto body = juce::Rectangle<float> (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));
    // A body less than 12 px high gets half its height as the radius, so its ends become
    // semicircles.
    const auto corner = std::min (body.getHeight() / 2.0f, 6.0f);
    const auto on = button.getToggleState();

    auto c = colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // A pressed button gets no hover tint; its look comes from the shift and the reversed gradient
    // below.
    if (highlighted && ! down)
        c = c.brighter (0.08f);

    // The shadow must be filled before the body, which then covers all but the strip that sticks
    // out underneath.
    if (! down)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x61));
        g.fillRoundedRectangle (body.translated (0.0f, 1.0f), corner);
    }
    else
    {
        body = body.translated (0.0f, 0.5f); // pressed: sits lower, no shadow
    }

    // Light above and dark below makes the body bulge; swapping the two when pressed makes it look
    // hollow. The gradient is built after the shift above, so it moves with the body.
    auto top = on ? c.brighter (0.14f) : c.brighter (0.13f);
    auto bottom = on ? c.darker (0.14f) : c.darker (0.2f);
    if (down)
        std::swap (top, bottom);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, corner);

    if (! down)
    {
        // Shows just the upper edge of a full rounded outline as a highlight: with a corner of 6
        // the clip keeps the top 6 px. The saved state ends with this block and restores the clip,
        // without which the outline below would lose everything beneath that band.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0,
                            0,
                            juce::roundToInt (body.getWidth()),
                            juce::roundToInt (std::max (corner, 2.0f)));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (on ? 0x38 : 0x12)));
        g.drawRoundedRectangle (body.reduced (0.6f), corner, 1.0f);
    }

    // Buttons borrow the combo box outline colour, so changing that table entry changes both.
    // While the button is on, alpha 0 makes the stroke invisible.
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);
    g.setColour (on ? outline.withAlpha ((juce::uint8) 0) : outline);
    g.drawRoundedRectangle (body, corner, 1.0f);
}

// Lays out the icon from the left edge and gives the text the rest. At a height of 20, d is 10:
// the icon spans x 9 to 19 and the text starts at 22, 3 px after it. From a height of 23 upwards d
// stays at 13 and the text starts at 25. The text area ends 5 px before the right edge, and text
// too long for it is shortened with an ellipsis.
void drawPowerText (juce::Graphics& g, juce::TextButton& button, juce::LookAndFeel& look)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto on = button.getToggleState();
    const auto d = std::min (h - 10.0f, 13.0f);
    const auto r = d / 2.0f;
    const juce::Point<float> centre (9.0f + r, h / 2.0f + 0.5f);

    g.setColour (on ? juce::Colours::white : kCyan);
    juce::Path arc;
    // Angles run clockwise from twelve o'clock, so starting at 0.62 and stopping 0.62 short of a
    // full turn leaves a gap of 1.24 radians centred at the top. The upright line below passes
    // through that gap.
    arc.addCentredArc (centre.x,
                       centre.y,
                       r,
                       r,
                       0.0f,
                       0.62f,
                       juce::MathConstants<float>::twoPi - 0.62f,
                       true);
    g.strokePath (arc,
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawLine (centre.x, centre.y - r - 1.5f, centre.x, centre.y - 0.5f, 1.6f);

    g.setColour (
        button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    // Asking the look for the font keeps this text the same size as on buttons drawn by the base
    // class.
    g.setFont (look.getTextButtonFont (button, button.getHeight()));
    const auto left = 12.0f + d;
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (left, 0.0f, std::max (0.0f, std::max (0.0f, w - left) - 5.0f), h),
                juce::Justification::centred,
                true);
}
} // namespace

// These are defaults for components that set no colour of their own. TextButton chooses between
// buttonColourId and buttonOnColourId by its toggle state and hands the result to
// drawButtonBackground, so the helpers there don't choose it again.
Look::Look()
{
    setColour (juce::Slider::textBoxTextColourId, kCream);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, kCream);
    setColour (juce::ComboBox::backgroundColourId, kPanel);
    setColour (juce::ComboBox::textColourId, kCream);
    setColour (juce::ComboBox::outlineColourId, kCyan.withAlpha ((juce::uint8) 0x80));
    setColour (juce::ComboBox::arrowColourId, kCyan);
    setColour (juce::PopupMenu::backgroundColourId, kPanel);
    setColour (juce::PopupMenu::textColourId, kCream);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kCyan.withAlpha ((juce::uint8) 0x4c));
    setColour (juce::TextButton::buttonColourId, kPanel);
    setColour (juce::TextButton::buttonOnColourId, kCyan);
    setColour (juce::TextButton::textColourOffId, kCream);
    setColour (juce::TextButton::textColourOnId, kBg);
    setColour (juce::ComboBox::buttonColourId, kPanel);
}

Look::~Look() = default;

// The property is read on every paint, so adding or removing it takes effect at the next repaint.
void Look::drawButtonBackground (juce::Graphics& g,
                                 juce::Button& button,
                                 const juce::Colour& backgroundColour,
                                 bool shouldDrawButtonAsHighlighted,
                                 bool shouldDrawButtonAsDown)
{
    if (hasProperty (button, flatProperty))
        drawFlatBackground (g,
                            button,
                            backgroundColour,
                            shouldDrawButtonAsHighlighted,
                            shouldDrawButtonAsDown);
    else
        drawRaisedBackground (g,
                              button,
                              backgroundColour,
                              shouldDrawButtonAsHighlighted,
                              shouldDrawButtonAsDown);
}

// Independent of the background style: a button can carry both properties and get the icon on a
// flat background. The power text ignores hover and press.
void Look::drawButtonText (juce::Graphics& g,
                           juce::TextButton& button,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown)
{
    if (hasProperty (button, powerProperty))
        drawPowerText (g, button, *this);
    else
        juce::LookAndFeel_V4::drawButtonText (g,
                                              button,
                                              shouldDrawButtonAsHighlighted,
                                              shouldDrawButtonAsDown);
}

// Ignores the button rectangle JUCE passes and places the chevron from the right edge. For a width
// of 100 it runs from x 81 down to its tip at 85 and back up to 89. Halving the height as an
// integer keeps hy on a whole pixel: 25 gives 12.
void Look::drawComboBox (
    juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto r = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.75f);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 5.0f, 0.7f);

    const auto w = (float) width, hy = (float) (height / 2);
    juce::Path chevron;
    chevron.startNewSubPath (w - 19.0f, hy - 2.0f);
    chevron.lineTo (w - 15.0f, hy + 2.0f);
    chevron.lineTo (w - 11.0f, hy - 2.0f);
    // Replaces whatever alpha the arrow colour had: about 90% when enabled, 20% when disabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId)
                     .withAlpha ((juce::uint8) (box.isEnabled() ? 0xe6 : 0x33)));
    g.strokePath (chevron,
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Paints from back to front: shadow, track, value arc, body, cap, rim light, pointer. In an 80 by
// 80 area the knob's size is 68, the body radius R is 23 and the track radius T is 31. The 5 px
// arc then covers radii 28.5 to 33.5, clear of the body.
void Look::drawRotarySlider (juce::Graphics& g,
                             int x,
                             int y,
                             int width,
                             int height,
                             float sliderPosProportional,
                             float rotaryStartAngle,
                             float rotaryEndAngle,
                             juce::Slider& slider)
{
    const auto knob = KnobGeometry::forArea ({x, y, width, height}, rotaryStartAngle, rotaryEndAngle);
    const auto cx = knob.centreX, cy = knob.centreY;
    const auto R = knob.bodyRadius;
    const auto T = knob.trackRadius;
    // Nothing is drawn when the shorter side is 34 px or less: 12 px go to the margin and 22 more
    // to the space around the body, leaving no radius.
    if (R <= 0.0f || T <= 0.0f)
        return;

    // Drop shadow
    {
        juce::ColourGradient shadow (juce::Colours::black.withAlpha ((juce::uint8) 0x99),
                                     cx,
                                     cy + 3.5f,
                                     juce::Colours::transparentBlack,
                                     cx,
                                     cy + 3.5f + R + 8.0f,
                                     true);
        // This stop lies at 0.92 R from the shadow's centre, so most of the fading happens outside
        // it. With R at 23 that is about 21 px out of 31.
        shadow.addColour ((R / (R + 8.0f)) * 0.92f, juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.setGradientFill (shadow);
        g.fillEllipse (cx - (R + 8.0f), cy + 3.5f - (R + 8.0f), 2.0f * (R + 8.0f), 2.0f * (R + 8.0f));
    }

    // Track and value arc
    const juce::PathStrokeType arcStroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, T, T, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (kPanel.brighter (0.25f));
    g.strokePath (track, arcStroke);

    // Computed outside the condition because the pointer needs it too: at position 0 there is no
    // value arc, but the pointer still turns to the start angle.
    const auto angle = knob.angleAt (sliderPosProportional);
    if (sliderPosProportional > 0.0f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, T, T, 0.0f, rotaryStartAngle, angle, true);
        // Checks the slider itself, not the look's table, so a knob stays cyan unless it was given
        // its own fill colour.
        g.setColour (slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                         ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                         : kCyan);
        g.strokePath (value, arcStroke);
    }

    // Body
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a546c),
                                             cx,
                                             cy - R,
                                             juce::Colour (0xff07090d),
                                             cx,
                                             cy + R,
                                             false));
    g.fillEllipse (cx - R, cy - R, 2.0f * R, 2.0f * R);

    // Cap
    const auto rim = std::max (R * 0.11f, 2.0f);
    // With R at 23 the rim is 2.53 px and the cap radius about 20.5. Below an R of roughly 18 the
    // rim stays at 2 px, and the max keeps rc from going negative on tiny knobs.
    const auto rc = std::max (2.0f * R - 2.0f * rim, 0.0f) / 2.0f;
    {
        // The gradient's centre sits up and to the left, as if lit from there. Its radius is about
        // 1.84 rc while the cap's farthest point is about 1.68 rc away, so the darkest colour is
        // approached but not reached.
        juce::ColourGradient cap (juce::Colour (0xff353d52),
                                  cx - 0.4f * rc,
                                  cy - 0.55f * rc,
                                  juce::Colour (0xff10131c),
                                  cx + 0.5f * rc,
                                  cy + 1.05f * rc,
                                  true);
        cap.addColour (0.55, juce::Colour (0xff1c2130));
        g.setGradientFill (cap);
        g.fillEllipse (cx - rc, cy - rc, 2.0f * rc, 2.0f * rc);
    }

    // Rim light: bright at the top, dark at the bottom
    const auto rimRadius = rc - 0.8f;
    juce::Path topLight, bottomShade;
    topLight.addCentredArc (cx, cy, rimRadius, rimRadius, 0.0f, -1.25f, 1.25f, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
    g.strokePath (topLight, juce::PathStrokeType (1.2f));
    const auto pi = juce::MathConstants<float>::pi;
    bottomShade.addCentredArc (cx, cy, rimRadius, rimRadius, 0.0f, pi - 1.1f, pi + 1.1f, true);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.strokePath (bottomShade, juce::PathStrokeType (1.2f));

    // Pointer, upright in the knob's frame, then turned to the value
    const auto L = rc / 2.0f;
    // Rotation has to come before translation: the shapes below are built around the origin, and
    // moving them first would swing them around the component's corner.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (cx, cy);
    juce::Path pointerShadow, pointer;
    // Reaches 1.1 px beyond the pointer on each side and 1 px at each end, leaving an even dark
    // border once the pointer is filled over it.
    pointerShadow.addRoundedRectangle (-2.6f, 2.0f - rc, 5.2f, L + 2.0f, 2.6f);
    pointer.addRoundedRectangle (-1.5f, 3.0f - rc, 3.0f, L, 1.5f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillPath (pointerShadow, toKnob);
    g.setColour (kCream);
    g.fillPath (pointer, toKnob);
}
} // namespace klev
