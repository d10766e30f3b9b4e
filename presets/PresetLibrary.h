#pragma once

#include "klev/PresetSource.h"
#include "presets/FactoryPresets.h"

/** The plug-in's presets for its preset bar, the renderer and CLAP hosts: the factory presets
    (compiled in) and the user's preset files (UserPresets). A preset's values are always those a
    host loading its VST3 or LV2 file gets: the state the file holds, restored into a processor of
    its own. Message thread (or any one non-audio thread). */
class PresetLibrary final : public klev::PresetSource
{
public:
    std::vector<klev::PresetInfo> list (juce::StringArray& problems) override;
    std::optional<klev::ParameterValues> load (const klev::PresetInfo& preset, juce::String& error) override;
    juce::Result save (const juce::String& name, const klev::ParameterValues& values) override;
    juce::Result rename (const klev::PresetInfo& preset, const juce::String& newName) override;
    juce::Result remove (const klev::PresetInfo& preset) override;

    /** A factory preset's values. */
    static klev::ParameterValues valuesOf (const FactoryPresets::Preset& preset);

    /** The values a state block restores, or nothing when a restore would refuse the block. */
    static std::optional<klev::ParameterValues> valuesOf (const juce::MemoryBlock& state);

    /** The state a user preset's file holds: the values, named, at the default quality (a preset is
        a sound; the quality stays the instance's own). */
    static juce::MemoryBlock stateFor (const juce::String& name, const klev::ParameterValues& values);
};
