/*
 * Drives the whole processor through its host-facing calls and checks timing and block handling
 * instead of tone. Each test sets parameters, prepares, then runs signals through process() and
 * compares the output with the input shifted by the reported latency, or with another render. The
 * shift must hold for the bypassed and the wet path alike. Block sizes are varied against the
 * announced one, because the engine cuts longer blocks into pieces.
 */
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
// Counts only notifications that carry the latency flag; other changes to the processor are
// ignored.
struct LatencyListener final : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        latencyChanges += details.latencyChanged ? 1 : 0;
    }
};

// Settings far from neutral, so that wet signal leaking into a bypassed output, or a difference
// between channels, would be plain to see.
void setLoudSettings (SaturationProcessor& p)
{
    set (p, ParamID::type, 3.0f);
    set (p, ParamID::drive, 36.0f);
    set (p, ParamID::tone, 80.0f);
    set (p, ParamID::mix, 60.0f);
    set (p, ParamID::out, 9.0f);
}

/** out[i] == in[i - delay] exactly, with zeros before the signal. */
void expectDelayedExactly (const std::vector<float>& in,
                           const std::vector<float>& out,
                           int delay,
                           const char* what)
{
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto expected = i >= (size_t) delay ? in[i - (size_t) delay] : 0.0f;
        // Bit-exact on purpose: the bypassed path may delay but not compute. The first mismatch
        // ends the check, so a shifted signal gives one message instead of thousands, and the
        // caller still goes on to the other channel.
        if (! juce::exactlyEqual (out[i], expected))
        {
            ADD_FAILURE() << what << ": sample " << i << " is " << out[i] << ", expected " << expected;
            return;
        }
    }
}
} // namespace

TEST (EngineFrame, latencyIsBaseDelayPlusTheOversamplersSixSamples)
{
    struct Case
    {
        double rate;
        int baseDelay, latency;
    };
    // The base delay is 1.5 ms rounded to whole samples: 44100 * 0.0015 = 66.15 gives 66, and the
    // oversampler's 6 make 72.
    for (const auto& c : {Case{44100.0, 66, 72}, Case{48000.0, 72, 78}, Case{96000.0, 144, 150}})
    {
        SaturationProcessor p;
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getEngine().getBaseDelaySamples(), c.baseDelay) << c.rate;
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST (EngineFrame, repreparingWithTheSameRateNotifiesNobody)
{
    SaturationProcessor p;
    LatencyListener listener;
    p.addListener (&listener);
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (listener.latencyChanges, 1);
    // Only the block size differs, so the latency stays at 78 and the count must not move.
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (listener.latencyChanges, 1);
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (listener.latencyChanges, 2);
    EXPECT_EQ (p.getLatencySamples(), 150);
    // The listener is declared after the processor and so destroyed before it; removing it keeps
    // the processor from holding a dangling pointer.
    p.removeListener (&listener);
}

TEST (EngineFrame, bypassIsInputDelayedByLatencyAtEveryRateAndBlockSize)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        for (const auto blockSize : {1, 17, 512, 2048})
        {
            SaturationProcessor p;
            setLoudSettings (p);
            set (p, ParamID::bypass, 1.0f);
            set (p, ParamID::flutter, 100.0f);
            // Replaces the type chosen by setLoudSettings, so it has to come after that call.
            set (p, ParamID::type, 0.0f);
            p.prepareToPlay (rate, 512);

            // The processor was prepared for 512, so the 2048 case also covers blocks longer than
            // announced.
            const auto input = noise (6000, 0.8f, 7);
            const auto output = process (p, input, blockSize);
            const auto what = "rate " + std::to_string (rate) + " block " + std::to_string (blockSize);
            expectDelayedExactly (input.left, output.left, p.getLatencySamples(), what.c_str());
            expectDelayedExactly (input.right, output.right, p.getLatencySamples(), what.c_str());
        }
    }
}

TEST (EngineFrame, wetPathIsDelayedByTheSameLatency)
{
    // Nearly linear settings and a quiet 1 kHz tone: the wet output must match the input delayed by
    // the reported latency, passed through the DC blocker (computed here in double precision).
    // What remains is the oversampler's own band-limiting and phase, well below 0.2 % at 1 kHz.
    constexpr double rate = 48000.0;
    constexpr float amplitude = 0.01f;
    SaturationProcessor p;
    makeNearlyLinear (p);
    p.prepareToPlay (rate, 512);

    const auto input = sine (24000, 1000.0, rate, amplitude);
    for (const auto blockSize : {17, 512})
    {
        // Preparing again empties the delay lines and filters, so the second block size does not
        // start with the tail of the first.
        p.prepareToPlay (rate, 512);
        const auto output = process (p, input, blockSize);
        const auto latency = p.getLatencySamples();
        // After 12000 samples the DC blocker's start-up has settled.
        const auto worst = worstAgainstDelayedAndDcBlocked (input, output, latency, 12001);
        EXPECT_LT (worst, 0.002 * amplitude) << "block " << blockSize;
    }
}

TEST (EngineFrame, monoInputGivesTwoIdenticalChannels)
{
    SaturationProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout must be accepted before preparing; without mono input the rest of the test would
    // prove nothing.
    ASSERT_TRUE (p.setBusesLayout (layout));
    setLoudSettings (p);
    p.prepareToPlay (48000.0, 256);

    auto input = noise (4096, 0.5f, 3);
    // If the engine read this channel as a real input, the right output would differ from the
    // left.
    std::fill (input.right.begin(), input.right.end(), 0.0f); // what a host leaves in the spare channel
    const auto output = process (p, input, 256);
    EXPECT_EQ (output.left, output.right);
    EXPECT_NE (output.left, std::vector<float> (output.left.size(), 0.0f));
}

TEST (EngineFrame, blocksOfZeroOrMoreThanAnnouncedSamples)
{
    SaturationProcessor p;
    p.prepareToPlay (48000.0, 64);
    EXPECT_EQ (p.getEngine().getPreparedBlockSize(), 64);

    juce::MidiBuffer midi;
    // An empty block must simply return; the same processor then has to work normally.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);

    const auto input = sine (1000, 440.0, 48000.0, 0.5f);
    // 1000 samples run as 15 pieces of 64 and one of 40.
    const auto output = process (p, input, 1000);
    EXPECT_EQ (p.getEngine().getPreparedBlockSize(), 64) << "longer blocks run in announced-size pieces";
    EXPECT_GT (*std::max_element (output.left.begin(), output.left.end()), 0.1f);

    SaturationProcessor zeroAnnounced;
    zeroAnnounced.prepareToPlay (48000.0, 0);
    // An announced size of zero is raised to 1, so the engine never works in pieces of no samples.
    EXPECT_EQ (zeroAnnounced.getEngine().getPreparedBlockSize(), 1);
}

TEST (EngineFrame, outputDoesNotDependOnTheBlockSize)
{
    // Announced 64, then fed 1, 17, 64 and 1000 (longer than announced) at once: same sound.
    auto render = [] (int blockSize)
    {
        // Each render gets a new processor and the same noise arguments, so only the block size
        // differs.
        SaturationProcessor p;
        setLoudSettings (p);
        set (p, ParamID::type, 0.0f);
        p.prepareToPlay (48000.0, 64);
        return process (p, noise (6000, 0.4f, 17), blockSize);
    };
    const auto reference = render (64);
    // With 1000, each block ends in a piece of 40, so the piece boundaries drift away from those
    // of the reference.
    for (const auto blockSize : {1, 17, 1000})
    {
        const auto output = render (blockSize);
        for (size_t i = 0; i < reference.left.size(); ++i)
        {
            ASSERT_NEAR (output.left[i], reference.left[i], 1.0e-6f)
                << "block " << blockSize << " sample " << i;
            ASSERT_NEAR (output.right[i], reference.right[i], 1.0e-6f)
                << "block " << blockSize << " sample " << i;
        }
    }
}

TEST (EngineFrame, firstBlockAfterPrepareDesignsTheFiltersAgain)
{
    SaturationProcessor p;
    p.prepareToPlay (48000.0, 128);
    const auto afterPrepare = p.getEngine().getFilterDesignCount();
    const auto input = sine (256, 440.0, 48000.0, 0.5f);
    process (p, input, 128);
    // Two blocks are processed but only one design is added: the first block designs again, and
    // the second, with unchanged settings, does not.
    EXPECT_EQ (p.getEngine().getFilterDesignCount(), afterPrepare + 1);
}
