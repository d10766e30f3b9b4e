#pragma once

#include <vector>

#include "tools/render/RenderOptions.h"

/** One file to render: from an input (none: the built-in demo) to an output of a given type. */
struct RenderJob
{
    juce::File input;
    juce::File output;
    Container container = Container::wav;
};

/** Names every output and checks the lot before anything is rendered: -o only with one input,
    a file type for each output, no output overwriting an input or another output. Returns an
    error message for the command line on failure. */
std::optional<juce::String> planRenders (const RenderOptions& options, std::vector<RenderJob>& jobs);
