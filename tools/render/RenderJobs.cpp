/*
 * Renders planned jobs from input to committed output, on one thread or several. Workers take job
 * indexes from a shared atomic counter, and each runs its jobs through a processor of its own
 * restored from the same state block. A job opens its input, checks the sample rate, creates the
 * output, streams the audio and commits only if that succeeded. Outcomes go back to the caller
 * under a mutex.
 */
#include "tools/render/RenderJobs.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "tools/render/Interrupt.h"
#include "tools/render/StreamRender.h"

namespace
{
JobOutcome failed (juce::String error)
{
    JobOutcome outcome;
    outcome.error = std::move (error);
    return outcome;
}

juce::String wholeHz (double rate)
{
    return juce::String (static_cast<juce::int64> (std::llround (rate)));
}

// Called only when samples were clipped, so the peak is above 1.0 and the logarithm is positive: a
// peak of 2.0 reads "+6.0 dBFS".
juce::String clippingWarning (const juce::File& output, const Quantiser& quantiser)
{
    const auto peakDb = 20.0 * std::log10 (static_cast<double> (quantiser.getPeak()));
    return output.getFileName() + ": " + juce::String (quantiser.getClippedSamples())
           + " samples clipped at full scale (peak " + juce::String::formatted ("%+.1f", peakDb)
           + " dBFS); --bits 32f keeps them, or lower --out";
}
} // namespace

JobOutcome renderJob (SaturationProcessor& processor,
                      const RenderJob& job,
                      const JobSettings& settings,
                      const JobProgress& progress)
{
    juce::String error;
    // An empty File as the input stands for the built-in demo signal.
    auto input = job.input == juce::File() ? makeDemoInput() : openAudioInput (job.input, error);
    if (input == nullptr)
        return failed (error);

    const auto format = chooseOutputFormat (job.container, input->getSampleFormat(), settings.bits);
    const auto rate = input->getSampleRate();
    // Checked before the output is created, so an unsupported rate never touches the output file.
    if (! SaturationEngine::supportsSampleRate (rate))
        return failed (job.input.getFullPathName() + ": " + wholeHz (rate)
                       + " Hz is outside the sample rates Klev Saturation processes ("
                       + wholeHz (SaturationEngine::minimumSampleRate) + " to "
                       + wholeHz (SaturationEngine::maximumSampleRate) + " Hz)");
    auto output = AudioOutput::create (job.output, job.container, format, rate, 2, error);
    if (output == nullptr)
        return failed (error);

    const auto expected = input->getExpectedFrames();
    const auto result = renderStream (processor,
                                      *input,
                                      *output,
                                      settings.blockSize,
                                      [&] (juce::int64 done)
                                      {
                                          // The callback may be empty, and calling an empty
                                          // std::function throws.
                                          if (progress)
                                              progress (done, expected);
                                      });
    if (result.error)
        return failed (*result.error);
    if (result.frames == 0)
        return failed (job.input.getFullPathName() + " holds no audio");
    // Reached only with at least one frame and no error; earlier returns leave the output
    // uncommitted.
    if (const auto commitError = output->commit())
        return failed (*commitError);

    JobOutcome outcome;
    outcome.ok = true;
    // May be null, and then there is no dither or clipping to report.
    const auto* quantiser = output->getQuantiser();
    outcome.summary = juce::String (static_cast<double> (result.frames) / rate, 1) + " s at "
                      + juce::String (rate) + " Hz, " + describe (job.container, format)
                      + (quantiser != nullptr && quantiser->hasDithered() ? ", dithered" : "");
    if (const auto warning = input->getHeaderWarning())
        outcome.warnings.add (job.input.getFileName() + ": " + *warning);
    if (quantiser != nullptr && quantiser->getClippedSamples() > 0)
        outcome.warnings.add (clippingWarning (job.output, *quantiser));
    return outcome;
}

void renderAll (const std::vector<RenderJob>& jobs,
                const JobSettings& settings,
                int workers,
                const std::function<void (size_t, const JobOutcome&)>& finished,
                const JobProgress& progress)
{
    if (jobs.empty())
        return;
    std::atomic<size_t> next{0};
    std::mutex reporting;

    const auto work = [&]
    {
        // Built once per worker and reused for all its jobs.
        SaturationProcessor processor;
        processor.setStateInformation (settings.state.getData(), static_cast<int> (settings.state.getSize()));
        // Each index is handed out once: with three jobs and two workers, they take 0 and 1,
        // whoever is free first takes 2, and 3 ends the loop. After an interrupt no new job
        // starts, and jobs not started are never reported.
        for (auto index = next++; index < jobs.size() && interrupt::pending() == 0; index = next++)
        {
            const auto outcome = renderJob (processor, jobs[index], settings, progress);
            // Taken after the render, so only the reporting is serialised.
            const std::scoped_lock lock (reporting);
            finished (index, outcome);
        }
    };

    // Raising workers to 1 comes before the cast, since a negative number would become a huge
    // size_t. Sixteen workers for three jobs give three threads. The early return for no jobs
    // keeps the upper bound at 1 or more, as clamp requires.
    const auto threads = std::clamp<size_t> (static_cast<size_t> (std::max (1, workers)), 1, jobs.size());
    if (threads <= 1)
    {
        work();
        return;
    }
    std::vector<std::thread> pool;
    for (size_t i = 0; i < threads; ++i)
        pool.emplace_back (work);
    // The workers use this function's locals by reference, so they must all end before it returns.
    for (auto& thread : pool)
        thread.join();
}
