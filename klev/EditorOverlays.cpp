// Live values drawn over the knobs after the widgets: a level arc on the knob's own track, a
// threshold and a meter ring just outside it. The displayed values move once per paint, so their
// fall speed follows the repaint rate.
#include <optional>

#include "klev/Ballistics.h"
#include "klev/Editor.h"
#include "klev/KnobGeometry.h"

namespace klev
{
namespace
{
constexpr float visible = 0.004f; // displayed values at or below this are not drawn

/** A knob on screen: where it is drawn and where its value stands (0..1 along its scale). */
struct Knob
{
    KnobGeometry geometry;
    juce::Slider& slider;
    float position;
};

std::optional<Knob> visibleKnob (Editor::Control& control)
{
    auto* slider = control.slider.get();
    if (slider == nullptr || ! slider->isVisible())
        return std::nullopt;
    return Knob{KnobGeometry::forSlider (*slider),
                *slider,
                (float) slider->valueToProportionOfLength (slider->getValue())};
}

void strokeArc (juce::Graphics& g,
                const KnobGeometry& knob,
                float radius,
                float from,
                float to,
                juce::Colour colour,
                float width)
{
    juce::Path arc;
    arc.addCentredArc (knob.centreX, knob.centreY, radius, radius, 0.0f, from, to, true);
    g.setColour (colour);
    g.strokePath (arc,
                  juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** Shown from the top of the scale downward: cream beyond the knob's own value arc, orange where
    the two overlap. */
void paintLevel (juce::Graphics& g, const Knob& knob, Editor::KnobLevel& record)
{
    record.level = riseInstantlyFall (record.level, clamp01 (record.value()), 0.85f, 0.15f);
    if (record.level <= visible)
        return;

    const auto& k = knob.geometry;
    const auto low = 1.0f - record.level;
    if (const auto from = std::max (knob.position, low); from < 0.999f)
        strokeArc (g,
                   k,
                   k.trackRadius,
                   k.angleAt (from),
                   k.endAngle,
                   kCream.withAlpha ((juce::uint8) 0x8c),
                   5.0f);
    if (knob.position > low + visible)
        strokeArc (g, k, k.trackRadius, k.angleAt (low), k.angleAt (knob.position), kOrange, 5.0f);
}

/** A value in the knob's own units on the outer ring: cream up to the knob's value, orange beyond. */
void paintThreshold (juce::Graphics& g, const Knob& knob, Editor::KnobThreshold& record)
{
    auto& s = knob.slider;
    const auto p = (float) s.valueToProportionOfLength (
        juce::jlimit (s.getMinimum(), s.getMaximum(), (double) record.value()));
    // Up at once, down by 0.02 of the scale per paint.
    record.shown = record.shown < p ? p : std::max (record.shown - 0.02f, p);
    if (record.shown < visible)
        return;

    const auto& k = knob.geometry;
    strokeArc (g,
               k,
               k.outerRadius,
               k.startAngle,
               k.angleAt (std::min (knob.position, record.shown)),
               kCream.withAlpha ((juce::uint8) 0x99),
               3.0f);
    if (record.shown > knob.position + visible)
        strokeArc (g, k, k.outerRadius, k.angleAt (knob.position), k.angleAt (record.shown), kOrange, 3.0f);
}

/** A dim ring that fills in orange from the end of the scale backwards. */
void paintMeter (juce::Graphics& g, const Knob& knob, Editor::KnobMeter& record)
{
    record.level = riseInstantlyFall (record.level, clamp01 (record.value() / record.range), 0.8f, 0.2f);

    const auto& k = knob.geometry;
    strokeArc (g, k, k.outerRadius, k.startAngle, k.endAngle, kPanel.brighter (0.12f), 2.5f);
    if (record.level > visible)
        strokeArc (g,
                   k,
                   k.outerRadius,
                   k.endAngle - record.level * (k.endAngle - k.startAngle),
                   k.endAngle,
                   kOrange,
                   2.5f);
}
} // namespace

void Editor::paintOverChildren (juce::Graphics& g)
{
    if (customMode)
        return;

    // A record advances once for each visible knob showing its parameter.
    for (auto& record : knobLevels)
        forEachControlWith (record.paramID,
                            [&] (Control& control)
                            {
                                if (const auto knob = visibleKnob (control))
                                    paintLevel (g, *knob, record);
                            });
    for (auto& record : knobThresholds)
        forEachControlWith (record.paramID,
                            [&] (Control& control)
                            {
                                if (const auto knob = visibleKnob (control))
                                    paintThreshold (g, *knob, record);
                            });
    for (auto& record : knobMeters)
        forEachControlWith (record.paramID,
                            [&] (Control& control)
                            {
                                if (const auto knob = visibleKnob (control))
                                    paintMeter (g, *knob, record);
                            });
}
} // namespace klev
