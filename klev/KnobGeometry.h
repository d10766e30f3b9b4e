#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace klev
{
/** Where a knob's parts lie: the Look draws the knob from it and the panel's overlays draw their
    arcs from it, so the two can never drift apart. Angles are JUCE's: radians, 0 at twelve
    o'clock, clockwise. */
struct KnobGeometry
{
    float centreX = 0.0f, centreY = 0.0f;
    float size = 0.0f;        // the square the knob fills: its area 6 px inside the slider's rectangle
    float bodyRadius = 0.0f;  // the turning body
    float trackRadius = 0.0f; // the value arc's track
    float outerRadius = 0.0f; // a thin ring just outside the track
    float startAngle = 0.0f, endAngle = 0.0f;

    /** The angle of a position 0..1 along the knob's scale. */
    float angleAt (float proportion) const { return startAngle + proportion * (endAngle - startAngle); }

    /** For the rectangle a LookAndFeel is given to draw a rotary slider in. */
    static KnobGeometry forArea (juce::Rectangle<int> knobArea, float startAngle, float endAngle)
    {
        const auto area = knobArea.toFloat().reduced (6.0f);
        KnobGeometry k;
        k.size = std::min (area.getWidth(), area.getHeight());
        k.centreX = area.getCentreX();
        k.centreY = area.getCentreY();
        k.bodyRadius = (k.size - 22.0f) / 2.0f;
        k.trackRadius = k.size / 2.0f - 3.0f;
        k.outerRadius = k.size / 2.0f + 3.5f;
        k.startAngle = startAngle;
        k.endAngle = endAngle;
        return k;
    }

    /** For a slider as it is laid out, in its parent's coordinates. */
    static KnobGeometry forSlider (juce::Slider& slider)
    {
        const auto layout = slider.getLookAndFeel().getSliderLayout (slider);
        const auto rotary = slider.getRotaryParameters();
        return forArea (layout.sliderBounds + slider.getPosition(),
                        rotary.startAngleRadians,
                        rotary.endAngleRadians);
    }
};
} // namespace klev
