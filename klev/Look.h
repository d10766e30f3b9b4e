#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "klev/Palette.h"

namespace klev
{
/** The panel's LookAndFeel: custom knobs, raised and flat buttons, the power-icon button text and
    combo boxes, on top of LookAndFeel_V4 with the palette in its colour table. Stateless.

    A button picks its style by component properties: "klevFlat" for the flat background,
    "klevPower" for the power-icon text. Only their presence counts. */
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawButtonBackground (juce::Graphics& g,
                               juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics& g,
                         juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;

    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

    static constexpr const char* flatProperty = "klevFlat";
    static constexpr const char* powerProperty = "klevPower";
};
} // namespace klev
