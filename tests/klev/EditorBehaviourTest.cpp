// The panel framework's bindings, live update and painting, on its own small parameter set.
#include <limits>

#include <gtest/gtest.h>

#include "tests/PanelFixture.h"

using namespace panel_test;

TEST (EditorBinding, twoStateTogglesFlipAsCompleteGestures)
{
    Panel panel ({"sw", "~inv"});
    auto& sw = *panel.control ("sw").button;
    auto& inv = *panel.control ("inv").button;
    EXPECT_EQ (sw.getButtonText(), "Off");
    EXPECT_FALSE (sw.getToggleState());
    EXPECT_EQ (inv.getButtonText(), "A");
    EXPECT_TRUE (inv.getToggleState()); // inverted: lit at choice 0

    panel.click (sw);
    EXPECT_EQ (panel.plain ("sw"), 1.0f);
    EXPECT_EQ (sw.getButtonText(), "On");
    EXPECT_TRUE (sw.getToggleState());
    panel.click (sw);
    EXPECT_EQ (panel.plain ("sw"), 0.0f);
    EXPECT_EQ (panel.completeGestures ("sw"), 2);

    panel.click (inv);
    EXPECT_EQ (inv.getButtonText(), "B");
    EXPECT_FALSE (inv.getToggleState());

    // A change from elsewhere (host automation) updates text and light.
    panel.param ("sw").setValueNotifyingHost (1.0f);
    EXPECT_EQ (sw.getButtonText(), "On");
    EXPECT_TRUE (sw.getToggleState());
}

TEST (EditorBinding, threeStateButtonsCycle)
{
    Panel panel ({"~mode", "~tri"});
    auto& mode = *panel.control ("mode").button;
    auto& tri = *panel.control ("tri").button;

    // With an "Off" choice: first, third, second, first; unlit only at "Off", orange at the third.
    const char* modeTexts[] = {"High", "Low", "Off"};
    for (const auto* text : modeTexts)
    {
        panel.click (mode);
        EXPECT_EQ (mode.getButtonText(), text);
        EXPECT_EQ (mode.getToggleState(), juce::String (text) != "Off");
        EXPECT_EQ (mode.findColour (juce::TextButton::buttonOnColourId),
                   juce::String (text) == "High" ? klev::kOrange : klev::kCyan);
    }
    EXPECT_EQ (panel.completeGestures ("mode"), 3);

    // Without: in order, always lit.
    const char* triTexts[] = {"Green", "Blue", "Red"};
    for (const auto* text : triTexts)
    {
        panel.click (tri);
        EXPECT_EQ (tri.getButtonText(), text);
        EXPECT_TRUE (tri.getToggleState());
    }
}

TEST (EditorBinding, resetPowerAndLinkedToggles)
{
    Panel panel ({"!link", "!bypass", "gain", "width", "amount>link", "*Reset:gain, width,nothing"});

    // Reset: each named parameter back to its default, one gesture each; unknown names skipped.
    panel.param ("gain").setValueNotifyingHost (0.9f);
    panel.param ("width").setValueNotifyingHost (0.1f);
    auto* reset = panel.editor->controls.getLast();
    EXPECT_TRUE (reset->paramID.isEmpty());
    EXPECT_EQ (reset->button->getButtonText(), "Reset");
    panel.click (*reset->button);
    EXPECT_FLOAT_EQ (panel.plain ("gain"), 5.0f);
    EXPECT_FLOAT_EQ (panel.plain ("width"), 50.0f);
    EXPECT_EQ (panel.completeGestures ("gain"), 1);
    EXPECT_EQ (panel.completeGestures ("width"), 1);

    // Power: the later "!" wins and drives "bypass".
    auto& power = *panel.editor->powerButton;
    panel.click (power);
    EXPECT_EQ (panel.plain ("bypass"), 1.0f);
    EXPECT_EQ (panel.plain ("link"), 0.0f);
    EXPECT_TRUE (power.getToggleState());
    panel.click (power);
    EXPECT_FALSE (power.getToggleState());
    EXPECT_EQ (panel.completeGestures ("bypass"), 2);

    // Linked toggle: shows the knob's value when off, the second choice in capitals when on.
    auto& amount = panel.control ("amount");
    auto& linked = *amount.button;
    EXPECT_EQ (linked.getButtonText(), amount.slider->getTextFromValue (30.0));
    panel.click (linked);
    EXPECT_EQ (panel.plain ("link"), 1.0f);
    EXPECT_EQ (linked.getButtonText(), "ON");
    EXPECT_NEAR (amount.slider->getAlpha(), 0.35f, 0.5f / 255.0f);
    EXPECT_FALSE (interceptsClicks (*amount.slider));
    panel.click (linked);
    EXPECT_NEAR (amount.slider->getAlpha(), 1.0f, 0.5f / 255.0f);
    EXPECT_EQ (panel.completeGestures ("link"), 2);

    amount.slider->setValue (42.0, juce::sendNotificationSync);
    EXPECT_EQ (linked.getButtonText(), amount.slider->getTextFromValue (42.0));
    EXPECT_NEAR (panel.plain ("amount"), 42.0f, 1.0e-4f);
}

TEST (EditorLiveUpdate, enableRulesMeterBallisticsAndLabelTexts)
{
    float meterValue = 0.0f;
    bool enabled = true;
    Panel panel ({"gain", "sw"}, [&meterValue] { return meterValue; });
    auto& e = *panel.editor;
    e.enableRules.push_back ({"gain", [&enabled] { return enabled; }, -1});
    e.enableRules.push_back ({"sw", [] { return false; }, -1}); // no slider: left alone
    e.labelTexts.push_back ({"gain", [&meterValue] { return juce::String (meterValue, 1); }});

    e.refresh();
    auto& gain = panel.control ("gain");
    EXPECT_TRUE (gain.slider->isEnabled());
    EXPECT_EQ (e.enableRules[0].lastState, 1);
    EXPECT_TRUE (panel.control ("sw").button->isEnabled());

    enabled = false;
    e.refresh();
    EXPECT_FALSE (gain.slider->isEnabled());
    EXPECT_NEAR (gain.slider->getAlpha(), 0.3f, 0.5f / 255.0f);
    EXPECT_NEAR (gain.label.getAlpha(), 0.45f, 0.5f / 255.0f);
    enabled = true;
    e.refresh();
    EXPECT_NEAR (gain.slider->getAlpha(), 1.0f, 0.5f / 255.0f);
    EXPECT_NEAR (gain.label.getAlpha(), 1.0f, 0.5f / 255.0f);

    meterValue = 40.0f;
    e.refresh();
    EXPECT_FLOAT_EQ (e.meterLevel, 40.0f); // rises at once
    EXPECT_EQ (gain.label.getText(), "40.0");
    meterValue = 0.0f;
    e.refresh();
    EXPECT_FLOAT_EQ (e.meterLevel, 32.0f); // keeps 80 %
    for (int i = 0; i < 9; ++i)
        e.refresh();
    EXPECT_NEAR (e.meterLevel, 40.0f * std::pow (0.8f, 10.0f), 1.0e-3f);
}

TEST (EditorLiveUpdate, aBadReadingDoesNotStickInTheMeterOrTheRings)
{
    // One tick of a reading that is not a finite number, then normal ones: the smoothed values
    // must go on falling from where they were, not stay NaN or infinite for good.
    const struct
    {
        float bad, meterAfter, ringAfter;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 32.0f, 0.8f},
        {std::numeric_limits<float>::infinity(), 32.0f, 1.0f}, // the ring's reading is bounded
        {-std::numeric_limits<float>::infinity(), 32.0f, 0.8f},
    };
    for (const auto& c : cases)
    {
        float reading = 40.0f;
        Panel panel ({"gain"}, [&reading] { return reading; });
        auto& e = *panel.editor;
        auto ring = std::make_unique<klev::Editor::Ring>();
        ring->source = [&reading] { return reading; };
        ring->range = 40.0f;
        e.addChildComponent (*ring);
        e.rings.push_back ({std::move (ring), &panel.control ("gain")});
        const auto& level = e.rings[0].ring->level;

        e.refresh();
        ASSERT_FLOAT_EQ (e.meterLevel, 40.0f) << c.bad;
        ASSERT_FLOAT_EQ (level, 1.0f) << c.bad;

        reading = c.bad;
        e.refresh();
        EXPECT_FLOAT_EQ (e.meterLevel, c.meterAfter) << c.bad;
        EXPECT_FLOAT_EQ (level, c.ringAfter) << c.bad;

        reading = 0.0f;
        e.refresh();
        EXPECT_FLOAT_EQ (e.meterLevel, c.meterAfter * 0.8f) << c.bad;
        EXPECT_FLOAT_EQ (level, c.ringAfter * 0.8f) << c.bad;
        reading = 40.0f;
        e.refresh();
        EXPECT_FLOAT_EQ (e.meterLevel, 40.0f) << c.bad;
        EXPECT_FLOAT_EQ (level, 1.0f) << c.bad;
    }
}

TEST (EditorLiveUpdate, buttonStatusBlinksOnTheClockAndRestoresColours)
{
    Panel panel ({"sw"});
    auto& e = *panel.editor;
    juce::uint32 now = 0;
    e.clock = [&now] { return now; };
    juce::String status = "!CLIP";
    klev::Editor::ButtonStatus record;
    record.paramID = "sw";
    record.text = [&status] { return status; };
    e.buttonStatuses.push_back (record);

    auto& button = *panel.control ("sw").button;
    const auto ownColour = button.findColour (juce::TextButton::buttonColourId);
    const auto bright = juce::Colour::fromHSV (0.0815602764f, 0.737254918f, 1.0f, 1.0f);
    const auto dim = juce::Colour::fromHSV (0.0815602764f, 0.737254918f, 0.45f, 1.0f);

    e.refresh();
    EXPECT_EQ (button.getButtonText(), "CLIP");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), bright);
    now = 400;
    e.refresh();
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), dim);
    now = 800;
    e.refresh();
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), bright);

    status = ""; // no alert, no text: the text stays, the colours come back
    e.refresh();
    EXPECT_EQ (button.getButtonText(), "CLIP");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), ownColour);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), klev::kCyan);
}

TEST (EditorPainting, backgroundMeterMarkerAndGroupFrame)
{
    float meterValue = 30.0f;
    Panel panel ({"[gain", "sw]", "mix"}, [&meterValue] { return meterValue; });
    auto& e = *panel.editor;
    e.meterTickStep = 10.0f;
    e.meterMarker = [] { return 45.0f; };
    e.refresh();
    const auto image = render (e);
    const auto m = e.meterArea;

    EXPECT_TRUE (near (image.getPixelAt (e.getWidth() - 3, e.getHeight() - 3), klev::kBg));
    // The bar hangs from the top down to half the well (30 of 60).
    EXPECT_TRUE (near (image.getPixelAt (m.getCentreX(), m.getY() + m.getHeight() / 4), klev::kCyan));
    EXPECT_TRUE (
        near (image.getPixelAt (m.getCentreX(), m.getY() + m.getHeight() * 3 / 4 + 3), klev::kPanel));
    // The orange marker sits three quarters down and overhangs the well by 3 px.
    const auto markerY = m.getY() + juce::roundToInt (0.75f * (float) m.getHeight());
    EXPECT_TRUE (near (image.getPixelAt (m.getRight() + 1, markerY), klev::kOrange, 20));
    // The group frame: a faint cyan line 3 px into the first cell, halfway down.
    const auto frameX = 193, frameMidY = 47 + 48 + 61;
    const auto line = image.getPixelAt (frameX, frameMidY), inside = image.getPixelAt (frameX + 2, frameMidY);
    EXPECT_GT (line.getGreen(), inside.getGreen() + 10);
    EXPECT_TRUE (near (image.getPixelAt (150, 10), klev::kBg));
}

TEST (EditorPainting, aKnobFollowedByButtonsGetsTheTabbedFrame)
{
    // Frame of a group over cells 0..2: x 193..499, y 47..179. The tabbed outline leaves the top
    // edge at the knob's cell and runs along y 72 over the buttons; a plain frame keeps y 47.
    const auto lineAt = [] (const juce::Image& image, int x, int y)
    {
        int green = 0;
        for (int dy = -1; dy <= 1; ++dy)
            green = std::max (green, (int) image.getPixelAt (x, y + dy).getGreen());
        return green > klev::kBg.getGreen() + 10;
    };

    Panel tabbed ({"[gain", "sw", "inv]"});
    const auto t = render (*tabbed.editor);
    EXPECT_TRUE (lineAt (t, 250, 47));
    EXPECT_FALSE (lineAt (t, 400, 47));
    EXPECT_TRUE (lineAt (t, 400, 72));

    Panel plain ({"[gain", "mix", "inv]"});
    const auto p = render (*plain.editor);
    EXPECT_TRUE (lineAt (p, 400, 47));
    EXPECT_FALSE (lineAt (p, 400, 72));
}

TEST (EditorPainting, headerShowsTheLatency)
{
    struct Case
    {
        int samples;
        double rate;
        const char* text;
    };
    for (const auto& c : {Case{0, 48000.0, "ZERO LATENCY"},
                          Case{141, 48000.0, "LATENCY 2.9 ms"},
                          Case{480, 48000.0, "LATENCY 10 ms"},
                          Case{78, 0.0, "LATENCY 0.0 ms"}})
    {
        Panel panel ({"gain"});
        panel.processor.setLatencySamples (c.samples);
        panel.processor.setRateAndBufferSizeDetails (c.rate, 512);
        render (*panel.editor);
        EXPECT_EQ (panel.editor->shownLatency, c.samples);
        EXPECT_EQ (klev::Editor::latencyText (c.samples, c.rate), c.text);
    }
}

TEST (EditorPainting, latencyCountsAsShownOnlyWhenTheReadoutWasPainted)
{
    Panel panel ({"gain"});
    auto& e = *panel.editor;
    render (e);
    ASSERT_EQ (e.shownLatency, 0);

    // A change arriving while only the meter repaints must still reach the header later.
    panel.processor.setLatencySamples (141);
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (image);
        g.reduceClipRegion (e.meterArea.expanded (30, 22));
        e.paintEntireComponent (g, true);
    }
    EXPECT_EQ (e.shownLatency, 0);

    render (e);
    EXPECT_EQ (e.shownLatency, 141);
}
