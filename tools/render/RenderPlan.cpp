/*
 * Turns the parsed options into a list of jobs, one per input in the order given. planRenders
 * settles each output name, works out the file type from that name, and then compares it with
 * every input and with the jobs already planned. The first conflict ends the planning with a
 * message.
 */
#include "tools/render/RenderPlan.h"

namespace
{
/** INPUT-klev.ext: the input's own extension when it is one the renderer writes. */
juce::File
    defaultOutput (const juce::File& input, const juce::File& folder, std::optional<Container> container)
{
    // An empty input stands for the demo, which has no name of its own to build on.
    if (input == juce::File())
        return folder.getChildFile ("klev-demo" + extensionFor (container.value_or (Container::wav)));

    auto extension = input.getFileExtension();
    // The input's extension is kept if it already means the wanted type, so take.aif with --format
    // aiff becomes take-klev.aif and not take-klev.aiff.
    if (container)
    {
        if (containerForName (input) != container)
            extension = extensionFor (*container);
    }
    else if (! containerForName (input))
    {
        extension = ".wav";
    }
    return folder.getChildFile (input.getFileNameWithoutExtension() + "-klev" + extension);
}
} // namespace

// jobs is emptied first and filled along the way. After an error it can hold the jobs planned
// before the conflict, so use it only on success.
std::optional<juce::String> planRenders (const RenderOptions& options, std::vector<RenderJob>& jobs)
{
    jobs.clear();
    if (options.output != juce::File() && options.outputFolder != juce::File())
        return juce::String ("give either -o or -d, not both");
    if (options.output != juce::File() && options.inputs.size() > 1)
        return "-o names one output, but " + juce::String (options.inputs.size())
               + " inputs were given: use -d FOLDER for several";

    // A copy, because the demo is added as an empty file; the loop below then needs no separate
    // path for it.
    auto inputs = options.inputs;
    if (inputs.isEmpty())
        inputs.add (juce::File()); // the demo

    for (const auto& input : inputs)
    {
        RenderJob job;
        job.input = input;
        if (options.output != juce::File())
        {
            job.output = options.output;
        }
        else
        {
            const auto folder = options.outputFolder != juce::File() ? options.outputFolder
                                : input == juce::File() ? juce::File::getCurrentWorkingDirectory()
                                                        : input.getParentDirectory();
            job.output = defaultOutput (input, folder, options.container);
        }

        // Read back from the finished name, so names given with -o and names made here pass the
        // same checks.
        const auto container = containerForName (job.output);
        if (! container)
            return "cannot tell which file type to write from the name " + job.output.getFileName()
                   + ": end it in .wav, .aiff, .aif or .flac";
        if (options.container && options.container != container)
            return "--format " + extensionFor (*options.container).substring (1)
                   + " does not match the output name " + job.output.getFileName();
        // Only an explicit --bits can be judged here, as the input's own sample format is not
        // looked at.
        if (options.bits && ! canHold (*container, *options.bits))
            return "FLAC holds integers only: use --bits 16 or 24 for " + job.output.getFileName()
                   + ", or another file type";
        job.container = *container;

        // Compares with all the inputs, not just this job's: given a.wav and a-klev.wav, the
        // output of the first would replace the second.
        for (const auto& other : inputs)
            if (job.output == other)
                return "the output would overwrite an input: " + job.output.getFullPathName();
        // Happens with -d when inputs from different folders share a name: one/take.wav and
        // two/take.wav both become take-klev.wav.
        for (const auto& earlier : jobs)
            if (earlier.output == job.output)
                return earlier.input.getFileName() + " and " + input.getFileName()
                       + " would both be written to " + job.output.getFullPathName();
        jobs.push_back (job);
    }
    return std::nullopt;
}
