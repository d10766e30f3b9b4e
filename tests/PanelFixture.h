// A panel built by the framework on the demo parameter set, with what its tests look at.
#pragma once

#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tools/pictures/PanelDemo.h"

namespace panel_test
{
inline bool interceptsClicks (const juce::Component& c)
{
    // JUCE hands back both flags by reference; the one for child components is not wanted here.
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

/** Counts the host gestures the panel sends, per parameter index. */
struct GestureCounter final : juce::AudioProcessorListener
{
    // A parameter never touched has no entry, and reading it through [] gives 0.
    std::map<int, int> begins, ends;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[index];
    }
};

// A processor, a gesture listener and an editor on top of them. The editor is declared last
// because it is built from the processor and its parameters.
struct Panel
{
    PanelDemoProcessor processor{PanelDemoProcessor::demoLayout()};
    GestureCounter gestures;
    std::unique_ptr<klev::Editor> editor;

    explicit Panel (
        const juce::StringArray& specs, std::function<float()> meter = [] { return 0.0f; })
    {
        // Listening starts before the editor exists, so gestures sent while it is being built are
        // counted too.
        processor.addListener (&gestures);
        editor = std::make_unique<klev::Editor> (processor,
                                                 processor.parameters,
                                                 specs,
                                                 "Test",
                                                 "Out",
                                                 meter,
                                                 60.0f);
    }
    ~Panel()
    {
        // The editor goes first, while the processor it uses is still alive; then the listener is
        // removed, so the processor keeps no pointer to it.
        editor.reset();
        processor.removeListener (&gestures);
    }

    // Returns null for an unknown id, for tests of whether a control exists. control() throws
    // instead, so a wrong id fails the test with its name.
    klev::Editor::Control* find (const juce::String& id) const
    {
        for (auto* c : editor->controls)
            if (c->paramID == id)
                return c;
        return nullptr;
    }
    klev::Editor::Control& control (const juce::String& id) const
    {
        if (auto* c = find (id))
            return *c;
        throw std::runtime_error ("no control " + id.toStdString());
    }

    juce::RangedAudioParameter& param (const juce::String& id) const
    {
        // The id must exist in the layout, as the pointer is used unchecked; the same goes for
        // plain().
        return *processor.parameters.getParameter (id);
    }
    float plain (const juce::String& id) const
    {
        // The raw value is in the parameter's own units, not normalised to 0..1.
        return processor.parameters.getRawParameterValue (id)->load();
    }
    int index (const juce::String& id) const { return param (id).getParameterIndex(); }

    // Runs the handler directly, without a mouse event or a change of toggle state. The button
    // must have an onClick, since calling an empty std::function throws.
    void click (juce::Button& button) const { button.onClick(); }
    // Expects each gesture begun to have ended, then returns how many there were, which is 0 for
    // an untouched parameter.
    int completeGestures (const juce::String& id)
    {
        const auto i = index (id);
        EXPECT_EQ (gestures.begins[i], gestures.ends[i]) << id;
        return gestures.begins[i];
    }
};

inline juce::Image render (klev::Editor& editor)
{
    // At scale 1.0 one image pixel is one component pixel, so tests can use the editor's
    // coordinates.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    // Each channel is judged by itself and alpha is ignored: with the default tolerance, 100 and
    // 106 are near, 100 and 107 are not.
    return std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace panel_test
