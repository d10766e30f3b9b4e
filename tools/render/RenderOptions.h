#pragma once

#include <map>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Oversampling.h"
#include "tools/render/FileFormats.h"

/** The renderer's command line: input files, where to write, the output format and settings. */
struct RenderOptions
{
    juce::Array<juce::File> inputs;     // none: render the built-in demo
    juce::File output;                  // -o: for one input (or the demo)
    juce::File outputFolder;            // -d: for any number
    std::optional<Container> container; // --format: for the names the renderer makes
    std::optional<SampleFormat> bits;   // --bits
    juce::File stateToLoad, stateToSave;
    std::optional<juce::String> preset;       // --preset: a factory or user preset's name, as typed
    std::optional<juce::String> presetToSave; // --save-preset: a user preset's name
    bool listPresets = false;
    int blockSize = 512;
    std::optional<Oversampling> oversampling;      // --quality; otherwise the state's, or 4x
    int jobs = 0;                                  // 0: one per core
    std::map<juce::String, juce::String> settings; // parameter ID -> value or choice name, as typed
    bool showHelp = false;
    bool showVersion = false;
};

/** Parses the arguments (without the program name). Returns an error message on bad input. */
std::optional<juce::String> parseRenderOptions (const juce::StringArray& args, RenderOptions& options);

/** Applies one typed setting to a parameter: a number for a float parameter (within its range),
    a choice name or index for a choice parameter. Returns an error message when it does not fit. */
std::optional<juce::String> applySetting (juce::RangedAudioParameter& parameter, const juce::String& typed);

juce::String renderUsage();
