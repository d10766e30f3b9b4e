// The 33 ms refresh: places the owner's rings and minis, applies enable rules, live texts and
// button alerts, moves the meter ballistics and repaints only what has changed: an idle panel
// (still readings, fallen meters) draws nothing, and a hidden one does not even look.
#include "klev/Editor.h"

#include "klev/Ballistics.h"
#include "klev/NativeWindow.h"

namespace klev
{
namespace
{
/** Instant rise, exponential fall (80 % kept per tick), landing on the target once within
    closeEnough of it, so a fallen meter stops moving (and being drawn). */
float ballistics (float shown, float target, float closeEnough)
{
    const auto next = riseInstantlyFall (shown, target, 0.8f, 0.2f);
    // Without the snap the fall would only creep towards the target, and callers test for exact
    // equality to decide whether to repaint. From 1 to 0 with closeEnough 0.0001 the value goes
    // 0.8, 0.64 and so on, and lands on 0 at tick 42.
    return std::abs (next - target) < closeEnough ? target : next;
}

/** Ticks to keep repainting after the last change of a reading drawn with per-paint ballistics
    (the knob overlays, the extra meters), so they can fall to rest: about 2 s. */
constexpr int settleTicks = 60;

/** Components keep their alpha as a byte, so compare at that resolution. */
void setAlphaIfChanged (juce::Component& c, float alpha)
{
    // An alpha of 0.45 is stored as 115 of 255 and reads back as about 0.451, so comparing the
    // floats directly would report a change each time.
    if (juce::roundToInt (c.getAlpha() * 255.0f) != juce::roundToInt (alpha * 255.0f))
        c.setAlpha (alpha);
}

int miniWidth (const juce::String& text)
{
    const auto length = text.length();
    return length < 2 ? 18 : (length < 5 ? 32 : 40);
}
} // namespace

void Editor::setLive (bool live)
{
    if (! live)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (timerPeriodMs);
}

void Editor::timerCallback()
{
    if (isVisibleThroughParents (*this))
        tick();
}

std::vector<float> Editor::overlayReadings() const
{
    // These are raw readings, before any fall is applied, in a fixed order so that tick() can
    // compare the whole list with the last one. A band adds two entries, so gaining or losing one
    // counts as a change too.
    std::vector<float> readings;
    for (const auto& m : meters)
    {
        readings.push_back (m.value ? m.value() : 0.0f);
        readings.push_back (m.marker ? m.marker() : 0.0f);
        if (m.band)
        {
            const auto [a, b] = m.band();
            readings.push_back (a);
            readings.push_back (b);
        }
        readings.push_back (m.alert && m.alert() ? 1.0f : 0.0f);
        readings.push_back ((float) (m.text ? m.text().hashCode() : 0));
    }
    for (const auto& k : knobMeters)
        readings.push_back (k.value ? k.value() : 0.0f);
    for (const auto& k : knobLevels)
        readings.push_back (k.value ? k.value() : 0.0f);
    for (const auto& k : knobThresholds)
        readings.push_back (k.value ? k.value() : 0.0f);
    return readings;
}

// Returns whether it asked for a repaint of the header, a ring or the meters; label, enable and
// button changes repaint through their own components and are not counted.
bool Editor::tick()
{
    auto repainted = false;
    const auto W = getWidth(), H = getHeight();

    // shownLatency is not updated here, so the header strip is requested again each tick until the
    // two agree.
    if (processor.getLatencySamples() != shownLatency && W > 0 && H > 0)
    {
        repaint (0, 0, W, std::min (H, headerBand));
        repainted = true;
    }

    for (auto& ref : rings)
    {
        if (ref.ring == nullptr || ref.control == nullptr || ref.control->slider == nullptr)
            continue;
        const auto s = ref.control->slider->getBounds();
        ref.ring->setBounds (s.getX() - 4,
                             s.getY() - 4,
                             std::max (0, s.getWidth() + 8),
                             std::max (0, s.getHeight() + 8));
        ref.ring->setVisible (ref.control->slider->isVisible() && ! customMode);
    }

    for (size_t i = 0; i < minis.size(); ++i)
    {
        auto& mini = minis[i];
        if (mini.button == nullptr || mini.control == nullptr)
            continue;
        const auto& label = mini.control->label;
        const auto L = label.getBounds();
        const auto mw = miniWidth (mini.button->getButtonText());
        // The first mini of a control sits at the right of its label, a later one at the left, so
        // the order of the list decides the side.
        bool second = false;
        for (size_t j = 0; j < i; ++j)
            second = second || minis[j].control == mini.control;

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (label.getFont(), label.getText(), 0.0f, 0.0f);
        const auto textW = juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getWidth());
        const auto centre = L.getX() + L.getWidth() / 2;
        // Each side takes whichever is further out, the label's edge or the text's, so the button
        // stays clear of a long text. For a label at x 100, 80 wide, and an 18 px button, a 40 px
        // text gives max (166, 164) = 166 on the right; a 60 px text gives max (166, 174) = 174.
        const auto x = second ? std::min (L.getX() - 4, centre - textW / 2 - mw - 4)
                              : std::max (L.getX() + L.getWidth() - mw + 4, centre + textW / 2 + 4);
        mini.button->setBounds (x, L.getY() + 2, mw, 14);
        mini.button->setVisible (label.isVisible() && ! customMode);
    }

    for (auto& rule : enableRules)
    {
        const auto enabled = rule.enabled();
        // Acts only when the result flips, so a state set on the control elsewhere survives until
        // then. A lastState other than 0 or 1 makes the rule apply on the next tick.
        if ((int) enabled == rule.lastState)
            continue;
        rule.lastState = (int) enabled;
        forEachControlWith (rule.paramID,
                            [enabled] (Control& control)
                            {
                                if (control.slider == nullptr)
                                    return;
                                control.slider->setEnabled (enabled);
                                setAlphaIfChanged (*control.slider, enabled ? 1.0f : 0.3f);
                                setAlphaIfChanged (control.label, enabled ? 1.0f : 0.45f);
                                if (control.button != nullptr)
                                {
                                    control.button->setEnabled (enabled);
                                    setAlphaIfChanged (*control.button, enabled ? 1.0f : 0.3f);
                                }
                            });
    }

    for (const auto& [paramID, text] : labelTexts)
        forEachControlWith (paramID,
                            [&text = text] (Control& control)
                            {
                                if (const auto t = text(); t != control.label.getText())
                                    control.label.setText (t, juce::dontSendNotification);
                            });

    for (auto& ref : rings)
    {
        if (ref.ring == nullptr || ! ref.ring->source)
            continue;
        const auto level =
            ballistics (ref.ring->level, clamp01 (ref.ring->source() / ref.ring->range), 1.0e-4f);
        if (! juce::exactlyEqual (level, ref.ring->level))
        {
            ref.ring->level = level;
            ref.ring->repaint();
            repainted = true;
        }
    }

    for (auto& status : buttonStatuses)
        forEachControlWith (status.paramID,
                            [this, &status] (Control& control)
                            {
                                if (control.button != nullptr)
                                    updateButtonStatus (status, *control.button);
                            });

    // A panel without a meter source shows an empty meter rather than failing.
    const auto value = meterValue ? finiteOrZero (meterValue()) : 0.0f;
    // With meterScale set the value is taken as it comes, negative included and without a fall.
    // Otherwise it is floored at 0 and lands once within a ten-thousandth of the range, for
    // example 0.006 for a range of 60.
    const auto level =
        meterScale ? value : ballistics (meterLevel, std::max (value, 0.0f), meterRange * 1.0e-4f);
    const auto text = meterText ? meterText() : juce::String();
    const auto meterMoved = ! juce::exactlyEqual (level, meterLevel) || text != shownMeterText;
    meterLevel = level;
    shownMeterText = text;

    const auto hasOverlays =
        ! meters.empty() || ! knobMeters.empty() || ! knobLevels.empty() || ! knobThresholds.empty();
    if (hasOverlays)
    {
        // meterMoved counts here because this branch has no separate repaint for the main meter.
        // Each change rearms the full 60 ticks: a threshold falling 0.02 of the scale per paint
        // needs 50 paints from top to bottom, so it comes to rest in time.
        if (auto readings = overlayReadings(); readings != shownReadings || meterMoved)
        {
            shownReadings = std::move (readings);
            overlayTicksLeft = settleTicks;
        }
        if (overlayTicksLeft > 0)
        {
            --overlayTicksLeft;
            repaint();
            repainted = true;
        }
    }
    else if (meterMoved)
    {
        repaint (meterArea.expanded (30, 22));
        repainted = true;
    }
    return repainted;
}

void Editor::updateButtonStatus (ButtonStatus& status, juce::TextButton& button)
{
    auto text = status.text();
    const auto alert = text.startsWith ("!");
    if (alert)
        text = text.substring (1);
    // A text of "!Clip" raises the alert and shows Clip; a bare "!" raises it and keeps the
    // button's present text, as an empty text is not applied.
    if (text.isNotEmpty() && text != button.getButtonText())
    {
        button.setButtonText (text);
        button.repaint();
    }

    // Flips every 400 clock units: 900 / 400 is 2, so false; 1300 / 400 is 3, so true.
    const auto phase = ((clock() / 400) % 2) == 1;
    // Colours change when the alert starts or ends, or at a blink during one; a quiet button
    // returns here.
    if (alert == status.lastAlert && ! (alert && phase != status.lastPhase))
        return;

    // Must come before the first setColour below, or the alert's own colour would be saved and
    // later restored as the normal one. Taken once and kept for later alerts.
    if (! status.saved)
    {
        status.savedButtonColour = button.findColour (juce::TextButton::buttonColourId);
        status.savedTextOffColour = button.findColour (juce::TextButton::textColourOffId);
        status.saved = true;
    }
    status.lastAlert = alert;
    status.lastPhase = phase;

    const auto colour =
        alert ? juce::Colour::fromHSV (0.0815602764f, 0.737254918f, phase ? 0.45f : 1.0f, 1.0f) : kCyan;
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::buttonColourId, alert ? colour : status.savedButtonColour);
    button.setColour (juce::TextButton::textColourOffId,
                      alert ? button.findColour (juce::TextButton::textColourOnId)
                            : status.savedTextOffColour);
    button.repaint();
}
} // namespace klev
