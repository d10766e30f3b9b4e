#pragma once

#include <functional>
#include <vector>

#include "plugin/Processor.h"
#include "tools/render/RenderPlan.h"

/** What every file of one command is rendered with. */
struct JobSettings
{
    juce::MemoryBlock state; // the processor's state block: every parameter, and the quality
    std::optional<SampleFormat> bits;
    int blockSize = 512;
};

struct JobOutcome
{
    bool ok = false;
    juce::String error;         // when it failed
    juce::String summary;       // "8.0 s at 48000 Hz, 24-bit WAV"
    juce::StringArray warnings; // damaged header, clipping
};

using JobProgress = std::function<void (juce::int64 framesDone, juce::int64 framesExpected)>;

/** Renders one file with a processor already set up from the settings' state. */
JobOutcome renderJob (SaturationProcessor& processor,
                      const RenderJob& job,
                      const JobSettings& settings,
                      const JobProgress& progress = {});

/** Renders every job on up to `workers` threads, each with a processor of its own restored from
    the settings' state block, so each file sounds the same whichever thread renders it.
    `finished` is called for each job as it ends, one call at a time. */
void renderAll (const std::vector<RenderJob>& jobs,
                const JobSettings& settings,
                int workers,
                const std::function<void (size_t jobIndex, const JobOutcome&)>& finished,
                const JobProgress& progress = {});
