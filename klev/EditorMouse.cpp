// What the panel itself does with the mouse: presses that fall through a knob told to ignore the
// mouse (dormant, or held by its linked toggle), dragging the extra meters, and the owner's custom
// mode. Everything else is the widgets' own handling.
#include "klev/Editor.h"

namespace klev
{
namespace
{
enum CustomPhase
{
    press = 0,
    drag = 1,
    release = 2
};

/** A meter grabs presses a little beside and above its thin bar, so it is easy to hit. */
juce::Rectangle<int> hitArea (const Editor::Meter& meter)
{
    return meter.bar.expanded (16, 8);
}
} // namespace

bool Editor::isDraggable (int meterIndex) const
{
    return juce::isPositiveAndBelow (meterIndex, (int) meters.size()) && meters[(size_t) meterIndex].setter;
}

int Editor::draggableMeterAt (juce::Point<int> position) const
{
    int found = -1;
    for (int i = 0; i < (int) meters.size(); ++i)
        if (isDraggable (i) && hitArea (meters[(size_t) i]).contains (position))
            found = i; // the later of two overlapping meters wins
    return found;
}

void Editor::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (draggableMeterAt ({e.x, e.y}) >= 0 ? juce::MouseCursor::UpDownResizeCursor
                                                       : juce::MouseCursor::NormalCursor);
}

bool Editor::pressWakesOrReleasesKnob (juce::Point<int> position)
{
    for (auto* control : controls)
    {
        auto* slider = control->slider.get();
        if (slider == nullptr || ! slider->getBounds().contains (position))
            continue;

        if (control->dormant)
        {
            // Wakes the knob without moving it; the next press goes to the knob itself.
            control->dormant = false;
            if (slider->getAlpha() < 1.0f)
                slider->setAlpha (1.0f);
            if (control->label.getAlpha() < 1.0f)
                control->label.setAlpha (1.0f);
            slider->setInterceptsMouseClicks (true, true);
            return true;
        }

        if (control->linkedParam != nullptr && control->linkedParam->getValue() > 0.5f
            && control->buttonAttachment != nullptr)
        {
            // Turning the linked toggle off hands the knob back (its refresh re-enables it).
            control->buttonAttachment->setValueAsCompleteGesture (0.0f);
            return true;
        }
    }
    return false;
}

void Editor::mouseDown (const juce::MouseEvent& e)
{
    releaseMeter(); // a release that never came: its gesture closes before another opens

    if (customMode && customMouse && customMouse (e, press))
    {
        customDragActive = true;
        repaint();
        return;
    }

    if (pressWakesOrReleasesKnob ({e.x, e.y}))
        return;

    dragMeter = draggableMeterAt ({e.x, e.y});
    if (dragMeter < 0)
        return;
    grabbedMeter = meters[(size_t) dragMeter];
    if (grabbedMeter->gesture)
        grabbedMeter->gesture (true);
    mouseDrag (e); // the value jumps to where the bar was pressed
}

void Editor::mouseDrag (const juce::MouseEvent& e)
{
    if (customDragActive)
    {
        if (customMouse)
            customMouse (e, drag);
        repaint();
        return;
    }

    // Whatever the owner did to the list since the press, the drag moves the meter it grabbed.
    if (! grabbedMeter.has_value())
        return;

    const auto& meter = *grabbedMeter;
    const auto bar = meter.bar;
    const auto fraction =
        juce::jlimit (0.0f,
                      1.0f,
                      (float) (bar.getY() + bar.getHeight() - e.y) / (float) std::max (bar.getHeight(), 1));
    meter.setter (meter.lo + (meter.hi - meter.lo) * fraction);
    repaint();
}

void Editor::mouseUp (const juce::MouseEvent& e)
{
    if (customDragActive)
    {
        if (customMouse)
            customMouse (e, release);
        customDragActive = false;
        repaint();
        return;
    }

    releaseMeter();
}

void Editor::releaseMeter()
{
    // Taken out first: the gesture's end may call back into the panel.
    const auto grabbed = std::exchange (grabbedMeter, std::nullopt);
    dragMeter = -1;
    if (grabbed.has_value() && grabbed->gesture)
        grabbed->gesture (false);
}
} // namespace klev
