#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace klev
{
/** The top strip's look: flat panel buttons whose text scales with them. A button's text scale is
    the "klevTextScale" property (1 when absent), which the strip sets to its size choice, so a
    button drawn at 75 % of its width gets 75 % of the font and of the margins too. */
class StripLook final : public juce::LookAndFeel_V4
{
public:
    static constexpr const char* textScaleProperty = "klevTextScale";

    static float textScaleOf (const juce::Component& component);

    /** The font the label is drawn with, for a button of this height at this text scale. */
    static juce::Font labelFont (int buttonHeight, float textScale);

    /** Where the label is drawn inside the button. */
    static juce::Rectangle<int> labelArea (const juce::TextButton& button);

    /** Whether the label is drawn whole (not shortened to "...") at the button's size. */
    static bool labelFits (const juce::TextButton& button);

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g,
                         juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
} // namespace klev
