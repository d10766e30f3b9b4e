/*
 * Supplies a set of parameters and a list of panel specs that refer to them, so a panel can be
 * built with no audio code behind it. The layout goes through the constructor to the base class,
 * while the specs are plain strings for whatever builds the panel. The two are tied only by the
 * parameter IDs inside those strings, so renaming or removing an ID in one means changing the
 * other.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "klev/Editor.h"
#include "klev/ParameterHolder.h"

/** A do-nothing processor holding any parameter set, for building panels outside a plug-in:
    the demo picture and the framework's tests. */
class PanelDemoProcessor final : public klev::ParameterHolder
{
public:
    /* The layout is taken by value and moved on because it owns its parameters and cannot be
       copied. A temporary such as demoLayout() returns can be passed directly. */
    explicit PanelDemoProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : klev::ParameterHolder ("PanelDemo", std::move (layout))
    {
    }

    /** A bit of everything: knobs, a fader, toggles of every kind, a combo box, a reset button. */
    static juce::AudioProcessorValueTreeState::ParameterLayout demoLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        /* Values snap to steps of 0.1, so a range of 0 to 10 has 101 positions. */
        auto number = [&] (const char* id, const char* name, float lo, float hi, float def)
        {
            layout.add (
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, 1},
                                                             name,
                                                             juce::NormalisableRange<float> (lo, hi, 0.1f),
                                                             def));
        };
        /* The default is an index into the choices, not a value: 0 picks the first entry, "Off"
           for the mode. */
        auto choice = [&] (const char* id, const char* name, juce::StringArray choices, int def) {
            layout.add (
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{id, 1}, name, choices, def));
        };

        number ("gain", "Gain", 0.0f, 10.0f, 5.0f);
        number ("width", "Width", 0.0f, 100.0f, 50.0f);
        number ("amount", "Amount", 0.0f, 100.0f, 30.0f);
        number ("mix", "Mix", 0.0f, 100.0f, 100.0f);
        number ("out", "Output", -24.0f, 12.0f, 0.0f);
        choice ("sw", "Switch", {"Off", "On"}, 0);
        choice ("inv", "Invert", {"A", "B"}, 0);
        choice ("mode", "Mode", {"Off", "Low", "High"}, 0);
        choice ("tri", "Colour", {"Red", "Green", "Blue"}, 0);
        choice ("four", "Shape", {"Sine", "Square", "Saw", "Noise"}, 0);
        choice ("bypass", "Bypass", {"Active", "Bypass"}, 0);
        choice ("link", "Link", {"Off", "On"}, 0);
        return layout;
    }

    /** The demo panel's specs: sections, a group, every widget kind. */
    static juce::StringArray demoSpecs()
    {
        /* Order matters here: the bracket opens at amount and closes at inv, which puts sw, listed
           between them, inside the group. */
        return {"!bypass",
                "#Drive",
                "gain",
                "|width",
                "=four",
                "~mode",
                "#Finish",
                "[amount",
                "sw",
                "inv]",
                "~tri",
                "mix>link",
                "?out",
                "*Reset:gain,width,amount"};
    }
};
