/*
 * Checks that the logo is embedded as a PNG that answers to its resource name alone, and that a
 * raised button drops its coloured outline when switched on. The first test reads the generated
 * BinaryData directly. The second paints one button twice through paintButton(), which attaches
 * the look, takes a snapshot and detaches the look again, and then compares a single edge pixel.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "klev/Look.h"

namespace
{
juce::Image paintButton (juce::TextButton& button, klev::Look& look)
{
    button.setLookAndFeel (&look);
    button.setBounds (0, 0, 92, 28);
    auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    button.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (Look, logoResourceIsFoundByNameOnly)
{
    int size = -1;
    const auto* data = BinaryData::getNamedResource ("logo_png", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, BinaryData::logo_pngSize);
    // A PNG file starts with one non-text byte, so the letters stand at bytes 1 to 3.
    EXPECT_EQ (juce::String::fromUTF8 (data + 1, 3), "PNG");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("logo_png"), "logo.png");

    for (const auto* name : {"logo.png", "", "LOGO_PNG"})
    {
        // A failed lookup also resets size to 0, replacing the value left by the successful one.
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("logo.png"), nullptr);

    const auto logo = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);
    EXPECT_EQ (logo.getWidth(), 360);
    EXPECT_EQ (logo.getHeight(), 360);
    EXPECT_TRUE (logo.hasAlphaChannel());
}

TEST (Look, raisedButtonsLoseTheirOutlineWhenOn)
{
    klev::Look look;
    juce::TextButton raised;
    raised.setColour (juce::ComboBox::outlineColourId, juce::Colours::red); // easy to spot

    // The outline runs along the left edge, halfway down.
    const auto edge = [] (const juce::Image& image) { return image.getPixelAt (0, 14); };
    const auto raisedOff = edge (paintButton (raised, look));
    raised.setToggleState (true, juce::dontSendNotification);
    const auto raisedOn = edge (paintButton (raised, look));
    EXPECT_GT ((int) raisedOff.getRed(), (int) raisedOff.getGreen() + 50);
    EXPECT_LT ((int) raisedOn.getRed(), (int) raisedOn.getGreen());
}
