// The renderer streams: a file goes through the processor a block at a time. What comes out must
// be what running the processor over the whole signal at once gives.
#include "plugin/Processor.h"
#include "tests/RenderTestSupport.h"

using namespace render_test;

namespace
{
/** The whole-buffer render: the signal and then latency's worth of silence through the processor
    in blocks of blockSize, the first latency samples dropped, as long as the input. */
juce::AudioBuffer<float> renderWhole (const juce::AudioBuffer<float>& input,
                                      double rate,
                                      int blockSize,
                                      const juce::MemoryBlock& state)
{
    SaturationProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input.getNumChannels() == 1 ? juce::AudioChannelSet::mono()
                                                       : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    const auto length = input.getNumSamples();
    const auto latency = processor.getLatencySamples();
    juce::AudioBuffer<float> padded (2, length + latency);
    padded.clear();
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        padded.copyFrom (ch, 0, input, ch, 0, length);

    juce::MidiBuffer midi;
    for (int start = 0; start < padded.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (padded.getArrayOfWritePointers(),
                                        2,
                                        start,
                                        std::min (blockSize, padded.getNumSamples() - start));
        processor.processBlock (block, midi);
    }
    juce::AudioBuffer<float> output (2, length);
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, padded, ch, latency, length);
    return output;
}
} // namespace

TEST (RenderStream, equalsTheWholeBufferRenderForAnyBlockSizeAndLength)
{
    struct Case
    {
        int channels;
        int length;
        int blockSize; // 0: the renderer's default, 512
        double rate;
    };
    // Latency is 78 samples at 48 kHz and 150 at 96 kHz.
    const Case cases[] = {
        {2, 48000 + 123, 0, 48000.0}, // not a whole number of blocks
        {2, 2048, 0, 48000.0},        // a whole number of blocks
        {1, 10007, 300, 44100.0},
        {2, 5000, 4096, 96000.0},
        {2, 40, 0, 48000.0}, // shorter than the latency
        {1, 1, 64, 48000.0},
        {2, 78, 32, 48000.0}, // exactly the latency
        {2, 149, 7, 96000.0},
    };
    const juce::StringArray settings{"--type", "Tube", "--drive", "18", "--tone", "30", "--mix", "80"};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.length) + " samples, block "
                      + juce::String (c.blockSize) + " at " + juce::String (c.rate));
        TempFolder temp;
        auto input = noise (c.channels, c.length, 0.6f, c.length);
        writeAudio (temp / "in.wav", input, c.rate, 32);

        auto args = settings;
        args.addArray (
            {temp.path ("in.wav"), "-o", temp.path ("out.wav"), "--save-state", temp.path ("used.state")});
        if (c.blockSize > 0)
            args.addArray ({"--block", juce::String (c.blockSize)});
        const auto run = runRenderer (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::MemoryBlock state;
        ASSERT_TRUE ((temp / "used.state").loadFileAsData (state));
        const auto expected = renderWhole (input, c.rate, c.blockSize > 0 ? c.blockSize : 512, state);
        const auto output = readAudio (temp / "out.wav");
        ASSERT_TRUE (output);
        ASSERT_TRUE (output->isFloat);
        ASSERT_EQ (output->length(), c.length);
        ASSERT_EQ (output->samples.getNumChannels(), 2);
        // The same arithmetic in the same blocks: equal to the last bit.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ (output->samples.getSample (ch, i), expected.getSample (ch, i))
                    << "channel " << ch << " sample " << i;
    }
}

TEST (RenderStream, theSameCommandGivesTheSameFileEvenWithFlutter)
{
    TempFolder temp;
    writeAudio (temp / "in.wav", noise (2, 30000, 0.5f, 9), 48000.0, 24);
    for (const auto* name : {"a.wav", "b.wav"})
    {
        const auto run =
            runRenderer ({temp.path ("in.wav"), "-o", temp.path (name), "--flutter", "100", "--drive", "20"});
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    juce::MemoryBlock a, b;
    ASSERT_TRUE ((temp / "a.wav").loadFileAsData (a));
    ASSERT_TRUE ((temp / "b.wav").loadFileAsData (b));
    EXPECT_TRUE (a == b);
}
