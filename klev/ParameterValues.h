#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

/** A processor's settings as plain data: every parameter's normalised value, in the processor's
    parameter order. What presets, the A/B slots and the undo steps hold. */
namespace klev
{
using ParameterValues = std::vector<float>;

/** Every parameter's current normalised value. */
ParameterValues captureValues (juce::AudioProcessor& processor);

/** Sets every parameter whose value differs, each as a gesture of its own, telling the host (so
    that its automation and undo follow). Values beyond the processor's parameters are ignored. */
void applyValues (juce::AudioProcessor& processor, const ParameterValues& values);

/** The parameters' defaults. */
ParameterValues defaultValues (juce::AudioProcessor& processor);

/** Equal within what a parameter's float can hold after the host's and the state's round trips. */
bool sameValues (const ParameterValues& a, const ParameterValues& b);

/** The values as a tree for a saved state: a child "VALUE" per parameter with its ID and its plain
    value (in the parameter's own units, so a saved project outlives a change of range). */
juce::ValueTree valuesToTree (juce::AudioProcessor& processor,
                              const ParameterValues& values,
                              const juce::Identifier& type);

/** Reads valuesToTree's form. A parameter the tree does not name, or names with a value that is not
    a finite number, keeps its value in fallback; values are clamped to the parameter's range. */
ParameterValues
    valuesFromTree (juce::AudioProcessor& processor, const juce::ValueTree& tree, ParameterValues fallback);
} // namespace klev
