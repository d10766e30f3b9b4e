#pragma once

#include <functional>
#include <optional>

#include "plugin/Processor.h"
#include "tools/render/AudioInput.h"
#include "tools/render/AudioOutput.h"

struct StreamResult
{
    juce::int64 frames = 0; // what the input held, and so the output
    std::optional<juce::String> error;
};

/** Runs everything the input holds through the processor and into the output, one block at a
    time, so memory stays the same whatever the length. The output is lined up with the input and
    exactly as long: the processor's latency is dropped from the start and flushed out of it at the
    end with silence, in the very blocks a render of the whole signal at once would use.

    Prepares the processor for the input's rate and channels, and starts its tape flutter from
    the same place every time, so the same settings and input always give the same file. */
StreamResult renderStream (SaturationProcessor& processor,
                           AudioInput& input,
                           AudioOutput& output,
                           int blockSize,
                           const std::function<void (juce::int64 framesDone)>& progress = {});
