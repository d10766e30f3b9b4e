// What the panel does with the mouse itself: waking dormant knobs, releasing linked ones, dragging
// extra meters and the owner's custom mode. Presses are dispatched the way JUCE does it: to the
// front-most component under the mouse that takes clicks.
#include <gtest/gtest.h>

#include "editor/SatEditor.h"
#include "plugin/Processor.h"
#include "tests/PanelFixture.h"

using namespace panel_test;

namespace
{
/** A left-button mouse on the panel: each gesture goes to the component JUCE would pick. */
struct Mouse
{
    explicit Mouse (klev::Editor& panel)
        : editor (panel)
    {
    }

    klev::Editor& editor;
    juce::Component* target = nullptr;
    juce::Point<int> downAt;

    juce::MouseEvent event (juce::Point<int> p, bool dragged) const
    {
        const auto local = target->getLocalPoint (&editor, p).toFloat();
        const auto down = target->getLocalPoint (&editor, downAt).toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                 local,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure,
                                 0.0f,
                                 0.0f,
                                 0.0f,
                                 0.0f,
                                 target,
                                 target,
                                 now,
                                 down,
                                 now,
                                 1,
                                 dragged);
    }

    juce::Component* press (juce::Point<int> p)
    {
        editor.setVisible (true); // as in a host's window: JUCE only finds visible components
        target = editor.getComponentAt (p);
        if (target == nullptr)
            throw std::runtime_error ("press outside the panel");
        downAt = p;
        target->mouseDown (event (p, false));
        return target;
    }
    void drag (juce::Point<int> p) const { target->mouseDrag (event (p, true)); }
    void release (juce::Point<int> p) const { target->mouseUp (event (p, p != downAt)); }

    /** Press, drag to an end point, release. */
    juce::Component* stroke (juce::Point<int> from, juce::Point<int> to)
    {
        auto* pressed = press (from);
        drag (to);
        release (to);
        return pressed;
    }
};

juce::Point<int> knobCentre (const juce::Slider& slider)
{
    return slider.getBounds().getCentre().translated (0, -10); // above the value box
}

/** Records what a draggable meter is told. */
struct MeterLog
{
    std::vector<float> values;
    std::vector<bool> gestures;

    klev::Editor::Meter meter()
    {
        klev::Editor::Meter m;
        m.name = "Thr";
        m.value = [] { return -20.0f; };
        m.lo = -60.0f;
        m.hi = 0.0f;
        m.setter = [this] (float v) { values.push_back (v); };
        m.gesture = [this] (bool starts) { gestures.push_back (starts); };
        return m;
    }
};

/** A draggable meter bound to a parameter, as an owner would bind one. */
klev::Editor::Meter meterFor (juce::RangedAudioParameter& parameter)
{
    klev::Editor::Meter m;
    m.name = parameter.getName (8);
    m.value = [] { return 0.0f; };
    m.lo = parameter.getNormalisableRange().start;
    m.hi = parameter.getNormalisableRange().end;
    m.setter = [&parameter] (float v) { parameter.setValueNotifyingHost (parameter.convertTo0to1 (v)); };
    m.gesture = [&parameter] (bool starts)
    {
        if (starts)
            parameter.beginChangeGesture();
        else
            parameter.endChangeGesture();
    };
    return m;
}
} // namespace

TEST (EditorMouse, pressingADormantKnobWakesItWithoutMovingIt)
{
    Panel panel ({"gain", "?out"});
    auto& out = panel.control ("out");
    Mouse mouse (*panel.editor);
    const auto at = knobCentre (*out.slider);

    EXPECT_EQ (mouse.stroke (at, at.translated (0, -40)), panel.editor.get()); // falls through to the panel
    EXPECT_FALSE (out.dormant);
    EXPECT_EQ (out.slider->getAlpha(), 1.0f);
    EXPECT_EQ (out.label.getAlpha(), 1.0f);
    EXPECT_TRUE (interceptsClicks (*out.slider));
    EXPECT_EQ (panel.plain ("out"), 0.0f);
    EXPECT_EQ (panel.completeGestures ("out"), 0);

    // Awake, the knob takes the next press itself and drags.
    EXPECT_EQ (mouse.stroke (at, at.translated (0, -40)), out.slider.get());
    EXPECT_GT (panel.plain ("out"), 0.0f);
    EXPECT_EQ (panel.completeGestures ("out"), 1);
    EXPECT_FALSE (out.dormant); // stays awake
}

TEST (EditorMouse, pressingAKnobHeldByItsLinkedToggleReleasesIt)
{
    Panel panel ({"mix>link", "gain"});
    auto& mix = panel.control ("mix");
    Mouse mouse (*panel.editor);
    panel.click (*mix.button);
    ASSERT_EQ (panel.plain ("link"), 1.0f);
    ASSERT_FALSE (interceptsClicks (*mix.slider));

    const auto at = knobCentre (*mix.slider);
    EXPECT_EQ (mouse.stroke (at, at.translated (0, -40)), panel.editor.get());
    EXPECT_EQ (panel.plain ("link"), 0.0f);
    EXPECT_EQ (panel.completeGestures ("link"), 2); // the click, then the press
    EXPECT_EQ (panel.plain ("mix"), 100.0f);        // the knob did not move
    EXPECT_EQ (mix.button->getButtonText(), mix.slider->getTextFromValue (100.0));
    EXPECT_TRUE (interceptsClicks (*mix.slider));
    EXPECT_EQ (mix.slider->getAlpha(), 1.0f);
}

TEST (EditorMouse, meterGrabAreaAndValueFollowTheVerticalPosition)
{
    Panel panel ({"gain", "sw"});
    auto& e = *panel.editor;
    MeterLog log;
    e.meters = {log.meter()};
    e.relayout();
    const auto bar = e.meters[0].bar;
    ASSERT_GT (bar.getHeight(), 20);
    const auto cx = bar.getCentreX(), mid = bar.getCentreY();

    // Independent of the handler: the fraction of the bar below the pointer, clamped.
    const auto expected = [&] (int y)
    {
        const auto f = std::clamp ((double) (bar.getBottom() - y) / bar.getHeight(), 0.0, 1.0);
        return (float) (-60.0 + 60.0 * f);
    };

    struct Case
    {
        const char* what;
        juce::Point<int> at;
        bool grabs;
    };
    const Case cases[] = {
        {"middle of the bar", {cx, mid}, true},
        {"16 px left of the bar", {bar.getX() - 16, mid}, true},
        {"17 px left of the bar", {bar.getX() - 17, mid}, false},
        {"15 px right of the bar", {bar.getRight() + 15, mid}, true},
        {"16 px right of the bar", {bar.getRight() + 16, mid}, false},
        {"8 px above the top", {cx, bar.getY() - 8}, true},
        {"9 px above the top", {cx, bar.getY() - 9}, false},
        {"at the bottom edge", {cx, bar.getBottom()}, true},
        {"7 px below the bottom", {cx, bar.getBottom() + 7}, true},
        {"8 px below the bottom", {cx, bar.getBottom() + 8}, false},
    };
    for (const auto& c : cases)
    {
        log = {};
        Mouse mouse (e);
        EXPECT_EQ (mouse.press (c.at), &e) << c.what;
        EXPECT_EQ (e.dragMeter, c.grabs ? 0 : -1) << c.what;
        mouse.release (c.at);
        EXPECT_EQ (e.dragMeter, -1) << c.what;
        if (! c.grabs)
        {
            EXPECT_TRUE (log.values.empty() && log.gestures.empty()) << c.what;
            continue;
        }
        ASSERT_EQ (log.values.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ (log.values[0], expected (c.at.y)) << c.what;
        EXPECT_EQ (log.gestures, (std::vector<bool>{true, false})) << c.what;
    }

    // A drag follows the pointer and clamps at both ends, inside one gesture.
    log = {};
    Mouse mouse (e);
    mouse.press ({cx, mid});
    mouse.drag ({cx, bar.getY() - 200});
    mouse.drag ({cx, bar.getBottom() + 200});
    mouse.drag ({cx, bar.getY() + 10});
    mouse.release ({cx, bar.getY() + 10});
    EXPECT_EQ (log.values, (std::vector<float>{expected (mid), 0.0f, -60.0f, expected (bar.getY() + 10)}));
    EXPECT_EQ (log.gestures, (std::vector<bool>{true, false}));
}

TEST (EditorMouse, meterEdgeCases)
{
    Panel panel ({"gain"});
    auto& e = *panel.editor;
    MeterLog first, second;
    e.meters = {first.meter(), second.meter()};
    e.relayout();

    // A bar 0 or 1 px high divides by 1: one step of the pointer covers the whole range.
    for (const auto height : {0, 1})
    {
        e.meters[1].bar = {320, 100, 22, height};
        second = {};
        Mouse mouse (e);
        mouse.press ({331, 100});
        mouse.drag ({331, 99});
        mouse.drag ({331, 101});
        mouse.release ({331, 101});
        EXPECT_EQ (second.values,
                   height == 0 ? (std::vector<float>{-60.0f, 0.0f, -60.0f})
                               : (std::vector<float>{0.0f, 0.0f, -60.0f}))
            << height;
    }

    // Overlapping grab areas: the later meter wins.
    e.meters[0].bar = {320, 60, 22, 100};
    e.meters[1].bar = {330, 60, 22, 100};
    first = {};
    second = {};
    Mouse mouse (e);
    mouse.press ({335, 110});
    mouse.release ({335, 110});
    EXPECT_TRUE (first.values.empty());
    EXPECT_EQ (second.values.size(), 1u);

    // A meter without a setter is never grabbed; one without a gesture function still drags.
    e.meters[1].setter = nullptr;
    e.meters[0].gesture = nullptr;
    first = {};
    second = {};
    mouse.stroke ({335, 110}, {335, 60});
    EXPECT_EQ (first.values, (std::vector<float>{-30.0f, 0.0f}));
    EXPECT_TRUE (second.values.empty() && second.gestures.empty());

    // The cursor shows where a meter can be grabbed.
    const auto cursorAt = [&] (juce::Point<int> p)
    {
        e.mouseMove (mouse.event (p, false));
        return e.getMouseCursor();
    };
    EXPECT_EQ (cursorAt ({335, 110}), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_EQ (cursorAt ({300, 110}), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (EditorMouse, aMeterGestureEndsWithThePressThatBeganItWhateverTheListBecame)
{
    using Meters = std::vector<klev::Editor::Meter>;
    const struct
    {
        const char* what;
        std::function<void (Meters&, Panel&)> change;
    } cases[] = {
        {"left alone", [] (Meters&, Panel&) {}},
        {"cleared", [] (Meters& m, Panel&) { m.clear(); }},
        {"reordered", [] (Meters& m, Panel&) { std::swap (m[0], m[1]); }},
        {"the grabbed meter removed", [] (Meters& m, Panel&) { m.erase (m.begin()); }},
        {"another put in front",
         [] (Meters& m, Panel& p) { m.insert (m.begin(), meterFor (p.param ("amount"))); }},
    };
    for (const auto& c : cases)
    {
        Panel panel ({"gain"});
        auto& e = *panel.editor;
        e.meters = {meterFor (panel.param ("gain")), meterFor (panel.param ("width"))};
        e.setSize (e.getWidth() + 3 * 76, e.getHeight()); // a column of its own for each meter
        const auto bar = e.meters[0].bar;

        Mouse mouse (e);
        ASSERT_EQ (mouse.press (bar.getCentre()), &e) << c.what;
        ASSERT_EQ (panel.gestures.begins[panel.index ("gain")], 1) << c.what;
        c.change (e.meters, panel);
        e.relayout();
        mouse.drag ({bar.getCentreX(), bar.getY() - 40}); // past the top of the bar as it was pressed
        mouse.release ({bar.getCentreX(), bar.getY() - 40});

        EXPECT_EQ (panel.completeGestures ("gain"), 1) << c.what;
        EXPECT_EQ (panel.plain ("gain"), 10.0f) << c.what;
        for (const auto* other : {"width", "amount"})
        {
            EXPECT_EQ (panel.gestures.begins[panel.index (other)], 0) << c.what << ": " << other;
            EXPECT_EQ (panel.gestures.ends[panel.index (other)], 0) << c.what << ": " << other;
            EXPECT_EQ (panel.param (other).getValue(), panel.param (other).getDefaultValue())
                << c.what << ": " << other;
        }
        EXPECT_EQ (e.dragMeter, -1) << c.what;
    }
}

TEST (EditorMouse, customModeTakesOnlyThePressesItAccepts)
{
    Panel panel ({"gain", "?out"});
    auto& e = *panel.editor;
    MeterLog log;
    e.meters = {log.meter()};
    e.relayout();
    const auto bar = e.meters[0].bar;

    std::vector<int> phases;
    bool accept = false;
    e.customMode = true;
    e.customMouse = [&] (const juce::MouseEvent&, int phase)
    {
        phases.push_back (phase);
        return accept;
    };

    // Declined: knobs and meters still get the press.
    Mouse mouse (e);
    mouse.stroke (knobCentre (*panel.control ("out").slider), knobCentre (*panel.control ("out").slider));
    EXPECT_FALSE (panel.control ("out").dormant);
    mouse.press (bar.getCentre());
    mouse.release (bar.getCentre());
    EXPECT_EQ (log.values.size(), 1u);
    EXPECT_EQ (phases, (std::vector<int>{0, 0}));
    EXPECT_FALSE (e.customDragActive);

    // Accepted: the owner gets the drag and the release, the meter nothing.
    accept = true;
    phases.clear();
    log = {};
    mouse.press (bar.getCentre());
    EXPECT_TRUE (e.customDragActive);
    EXPECT_EQ (e.dragMeter, -1);
    mouse.drag (bar.getCentre().translated (0, -10));
    mouse.release (bar.getCentre().translated (0, -10));
    EXPECT_EQ (phases, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE (e.customDragActive);
    EXPECT_TRUE (log.values.empty() && log.gestures.empty());
}

TEST (EditorMouse, thePluginsOwnPanelLeavesEveryPressToTheWidgets)
{
    // No meters, no dormant or linked knobs, no custom mode: the panel's handlers do nothing.
    SaturationProcessor processor;
    auto panel = SaturationEditor::createPanel (processor);
    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());

    Mouse mouse (*panel);
    for (int x = 0; x < panel->getWidth(); x += 23)
        for (int y = 0; y < panel->getHeight(); y += 19)
        {
            mouse.target = panel.get(); // straight to the panel, even where a widget would take it
            mouse.downAt = {x, y};
            panel->mouseDown (mouse.event ({x, y}, false));
            panel->mouseDrag (mouse.event ({x + 30, y - 60}, true));
            panel->mouseUp (mouse.event ({x + 30, y - 60}, true));
            EXPECT_EQ (panel->dragMeter, -1);
        }

    std::vector<float> after;
    for (auto* p : processor.getParameters())
        after.push_back (p->getValue());
    EXPECT_EQ (before, after);
    for (auto* control : panel->controls)
    {
        if (control->slider != nullptr)
        {
            EXPECT_TRUE (interceptsClicks (*control->slider)) << control->paramID;
        }
    }
}
