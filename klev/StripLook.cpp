/*
 * Measures and draws the strip's button labels from one shared font and area, so labelFits judges
 * the same geometry that drawButtonText paints. The text scale is read from the button on each
 * call and nothing is cached.
 */
#include "klev/StripLook.h"

namespace klev
{
float StripLook::textScaleOf (const juce::Component& component)
{
    const auto* value = component.getProperties().getVarPointer (textScaleProperty);
    const auto scale = value != nullptr ? (float) (double) *value : 1.0f;
    // NaN fails both comparisons, so it falls back to 1 just as 0, negative or oversized values
    // do.
    return scale > 0.1f && scale <= 4.0f ? scale : 1.0f;
}

juce::Font StripLook::labelFont (int buttonHeight, float textScale)
{
    // The cap comes before the text scale: a height of 30 gives 18, capped to 16, and at 0.75 the
    // font is 12.
    return juce::Font (juce::FontOptions (std::min (16.0f, (float) buttonHeight * 0.6f) * textScale));
}

juce::Rectangle<int> StripLook::labelArea (const juce::TextButton& button)
{
    // At 0.75 the margin is 2.25, rounded to 2 pixels a side; tiny scales still keep 1.
    const auto margin = std::max (1, juce::roundToInt (3.0f * textScaleOf (button)));
    return button.getLocalBounds().reduced (margin, 0);
}

bool StripLook::labelFits (const juce::TextButton& button)
{
    const auto font = labelFont (button.getHeight(), textScaleOf (button));
    const auto width = juce::GlyphArrangement::getStringWidth (font, button.getButtonText());
    return width <= (float) labelArea (button).getWidth();
}

juce::Font StripLook::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return labelFont (buttonHeight, textScaleOf (button));
}

void StripLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button
                     .findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // No squeezing: the layout gives every label its room, and a name too long for its box is cut.
    g.drawFittedText (button.getButtonText(), labelArea (button), juce::Justification::centred, 1, 1.0f);
}
} // namespace klev
