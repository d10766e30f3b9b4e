#pragma once

#include <array>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/Parameters.h"

/** The factory presets: starting points for common sources, kept in one data file from which the
    LV2 and VST3 preset files and the renderer's --preset are all made. */
namespace FactoryPresets
{
/** An output level window in dBFS RMS. */
struct LevelWindow
{
    double lowest = 0.0, highest = 0.0;
};

struct Preset
{
    juce::String name, category, description;
    /** The plain (not normalised) values of the eight parameters, in ParamID::hostOrder; a
        choice's value is its index. */
    std::array<float, ParamID::hostOrder.size()> values{};
    /** Where the output level must lie for the check signals (pink noise at -18 dBFS RMS and a
        sine sweep at -12 dBFS). */
    LevelWindow noiseLevel, sweepLevel;

    float valueOf (const juce::String& id) const;
};

/** Reads preset data. Every preset needs a unique name, a category, a description, all eight
    parameters within their ranges (choices by name) and both level windows. On failure, says what
    is wrong and where. */
juce::Result parse (const juce::String& json, std::vector<Preset>& presets);

/** The built-in presets, read once from the data compiled into the program. */
const std::vector<Preset>& all();

/** The preset with this name, ignoring case. */
const Preset* find (const juce::String& name);

/** Up to `count` preset names nearest to a mistyped one, nearest first. */
juce::StringArray closestNames (const juce::String& name, int count = 3);

/** Sets every parameter of a processor's tree to the preset's values, telling the host. */
void apply (const Preset& preset, juce::AudioProcessorValueTreeState& parameters);
} // namespace FactoryPresets
