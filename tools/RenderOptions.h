#pragma once

#include <map>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

/** The renderer's command line: an optional input file, an output file and parameter settings. */
struct RenderOptions
{
    juce::File input; // none: render the built-in demo
    juce::File output;
    std::map<juce::String, juce::String> settings; // parameter ID -> value or choice name, as typed
    bool showHelp = false;
};

/** Parses the arguments (without the program name). Returns an error message on bad input. */
std::optional<juce::String> parseRenderOptions (const juce::StringArray& args, RenderOptions& options);

/** Applies one typed setting to a parameter: a number for a float parameter (within its range),
    a choice name or index for a choice parameter. Returns an error message when it does not fit. */
std::optional<juce::String> applySetting (juce::RangedAudioParameter& parameter, const juce::String& typed);

juce::String renderUsage();
