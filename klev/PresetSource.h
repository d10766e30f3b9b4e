#pragma once

#include <optional>
#include <vector>

#include "klev/ParameterValues.h"

namespace klev
{
/** One preset as a preset menu lists it. */
struct PresetInfo
{
    juce::String name;
    juce::String category; // empty for the user's own presets
    bool isUser = false;
};

/** Where an editor's presets come from: the plug-in's factory presets and the user's files. Message
    thread. */
class PresetSource
{
public:
    virtual ~PresetSource() = default;

    /** Every preset, factory ones first (grouped by category, in their order), then the user's,
        by name. Reads the user's folder each time; a file that cannot be read is left out, with a
        line in `problems` saying which and why. */
    virtual std::vector<PresetInfo> list (juce::StringArray& problems) = 0;

    /** The preset's values, exactly as a host loading the preset's file would set them; nothing
        (and a message in `error`) when it cannot be read. */
    virtual std::optional<ParameterValues> load (const PresetInfo& preset, juce::String& error) = 0;

    /** Saves the values as a user preset of this name, replacing one of the same name. */
    virtual juce::Result save (const juce::String& name, const ParameterValues& values) = 0;

    virtual juce::Result rename (const PresetInfo& preset, const juce::String& newName) = 0;
    virtual juce::Result remove (const PresetInfo& preset) = 0;
};
} // namespace klev
