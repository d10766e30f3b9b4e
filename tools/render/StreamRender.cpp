/*
 * Pulls audio through the processor in a single loop: read a block, process it in place, drop what
 * belongs to the latency, write the rest. Once the input runs out, the loop feeds silence until
 * the delayed end has come through. Every way out of the loop leads to the same closing steps, and
 * problems come back in the result.
 */
#include "tools/render/StreamRender.h"

#include "tools/render/Interrupt.h"

namespace
{
// The layout and rate must be set before prepareToPlay. The flutter is reset after it, so that
// nothing done while preparing can change the starting point.
void prepare (SaturationProcessor& processor, const AudioInput& input, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input.getNumChannels() == 1 ? juce::AudioChannelSet::mono()
                                                       : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (input.getSampleRate(), blockSize);
    processor.prepareToPlay (input.getSampleRate(), blockSize);

    auto& flutter = processor.getEngine().getFlutter();
    flutter.wowPhase = flutter.flutterPhase = 0.0;
    flutter.wander = flutter.wanderTarget = 0.0f;
    flutter.wanderCounter = 0;
    flutter.random.setSeed (0x6b6c6576);
}

/** Fills up to numFrames; fewer only when the input has ended. */
int readFully (AudioInput& input, float* const* destination, int numFrames)
{
    // A single read may deliver less than asked. Repeating it until nothing comes lets
    // renderStream take a short count as the end of the input.
    int done = 0;
    float* channels[2] = {};
    while (done < numFrames)
    {
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            channels[ch] = destination[ch] + done;
        const auto n = input.read (channels, numFrames - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}
} // namespace

StreamResult renderStream (SaturationProcessor& processor,
                           AudioInput& input,
                           AudioOutput& output,
                           int blockSize,
                           const std::function<void (juce::int64)>& progress)
{
    prepare (processor, input, blockSize);
    // Read after prepare, since preparing may change the latency.
    const auto latency = static_cast<juce::int64> (processor.getLatencySamples());

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    StreamResult result;
    std::optional<juce::int64> length; // known once the input has run out
    juce::int64 start = 0;             // of this block, in the input followed by the flushing silence

    for (;;)
    {
        if (interrupt::pending() != 0)
        {
            result.error = "interrupted";
            break;
        }
        // The buffer still holds the previous block's output. Clearing it makes the rest of a
        // short block, and the blocks after the end, true silence.
        block.clear();
        if (! length)
        {
            // An input that ends exactly on a block boundary is noticed one round later, when zero
            // frames arrive and length becomes start.
            const auto got = readFully (input, block.getArrayOfWritePointers(), blockSize);
            if (got < blockSize)
                length = start + got;
        }
        // Input plus latency in all, so the last input sample comes out of the processor.
        const auto n = length
                           ? static_cast<int> (std::min<juce::int64> (blockSize, *length + latency - start))
                           : blockSize;
        if (n <= 0)
            break;

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        processor.processBlock (view, midi);

        // Output sample j of this block belongs to input position start + j - latency.
        const auto first = static_cast<int> (std::clamp<juce::int64> (latency - start, 0, n));
        // With a latency of 100, blocks of 512 and 1000 input frames, the blocks write 412, 512
        // and 76 frames, 1000 in all. A latency longer than a block drops whole blocks first.
        if (first < n)
        {
            const float* channels[2] = {view.getReadPointer (0, first), view.getReadPointer (1, first)};
            if (! output.write (channels, n - first))
            {
                result.error = output.getWriteError();
                break;
            }
        }
        // start also counts the latency, so it is subtracted to report the frames written so far.
        start += n;
        if (progress)
            progress (std::max<juce::int64> (0, start - latency));
    }
    processor.releaseResources();

    // Stays 0 when the loop stopped before the end of the input was found.
    result.frames = length.value_or (0);
    // A failed read looks like a normal end inside the loop, so it is asked about here, without
    // replacing an earlier error.
    if (! result.error)
        result.error = input.getReadError();
    return result;
}
