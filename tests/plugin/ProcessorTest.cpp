/*
 * Plays the host for SaturationProcessor through its juce::AudioProcessor interface and checks
 * what comes back. Two tests need no audio: they ask for fixed answers such as names and tail, and
 * for the channel layouts accepted. The other three run audio, with a new processor for each run
 * because parameters, smoothers and delayed audio carry over between blocks. Where two runs are
 * compared, the match is exact, sample by sample, so both must get the same input in blocks of the
 * same size.
 */
#include "tests/TestHelpers.h"

using namespace testing_support;
using Set = juce::AudioChannelSet;

TEST (Processor, answersTheHostLikeAPlainAudioEffect)
{
    SaturationProcessor p;
    EXPECT_EQ (p.getName(), "Klev Saturation");
    p.prepareToPlay (48000.0, 512);
    // The tail is counted in samples and divided once by the prepared rate: 40078 / 48000 is about
    // 0.835 s. The doubles are compared exactly, so the processor has to arrive at the same
    // quotient.
    EXPECT_EQ (p.getTailLengthSeconds(), (78 + 40000) / 48000.0) << "the latency and the decay";
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());

    EXPECT_EQ (p.getNumPrograms(), 1);
    // Drive is set first so that a program change that touched the parameters would show: program
    // 3 does not exist, and neither selecting it nor renaming program 0 may have an effect.
    set (p, ParamID::drive, 20.0f);
    p.setCurrentProgram (3);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_FLOAT_EQ (get (p, ParamID::drive), 20.0f);

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, acceptsMonoOrStereoInWithStereoOutOnly)
{
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), false},
        {Set::mono(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::create5point1(), Set::stereo(), false},
        {Set::stereo(), Set::create5point1(), false},
        {Set::stereo(), Set::disabled(), false},
    };

    SaturationProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A disabled set still counts as a bus, with no channels, so those rows test the channel
        // sets and not the bus count.
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (Processor, theHostsBypassIsThePluginsOwnBypass)
{
    // A host's bypass button reaches processBlockBypassed. It must keep the track in time (the
    // input delayed by the reported latency, not passed straight through) and switch exactly as
    // the "bypass" parameter does, with the engine running on behind it.
    constexpr int blockSize = 256;
    const auto input = noise (40 * blockSize, 0.3f, 21);
    // Bypass goes on at block 8 (sample 2048), off at 20 (5120) and on again at 30 (7680) until
    // the end, so the switch is covered in both directions, with the engine already running before
    // the first.
    const auto hostBypassedBlock = [] (int block) { return (block >= 8 && block < 20) || block >= 30; };

    const auto render = [&] (bool byHost)
    {
        SaturationProcessor p;
        set (p, ParamID::type, 1.0f);
        set (p, ParamID::drive, 24.0f);
        set (p, ParamID::tone, 40.0f);
        set (p, ParamID::mix, 80.0f);
        set (p, ParamID::out, -3.0f);
        p.prepareToPlay (48000.0, blockSize);

        Stereo output = input;
        juce::MidiBuffer midi;
        for (int block = 0; block * blockSize < input.size(); ++block)
        {
            const auto start = block * blockSize;
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.copyFrom (0, 0, input.left.data() + start, blockSize);
            buffer.copyFrom (1, 0, input.right.data() + start, blockSize);
            if (byHost && hostBypassedBlock (block))
            {
                p.processBlockBypassed (buffer, midi);
            }
            else
            {
                // In the host's run this branch sees only blocks that are not bypassed, so the
                // parameter stays at 0 and processBlockBypassed alone does the switching. In the
                // other run it carries the same schedule.
                set (p, ParamID::bypass, hostBypassedBlock (block) ? 1.0f : 0.0f);
                p.processBlock (buffer, midi);
            }
            std::copy_n (buffer.getReadPointer (0), blockSize, output.left.begin() + start);
            std::copy_n (buffer.getReadPointer (1), blockSize, output.right.begin() + start);
        }
        EXPECT_EQ (p.getBypassParameter(), nullptr);
        return std::pair (output, p.getLatencySamples());
    };

    const auto [byHost, latency] = render (true);
    const auto [byParameter, sameLatency] = render (false);
    ASSERT_EQ (latency, sameLatency);
    for (int i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (byHost.left[(size_t) i], byParameter.left[(size_t) i]) << "sample " << i;
        ASSERT_EQ (byHost.right[(size_t) i], byParameter.right[(size_t) i]) << "sample " << i;
        if (hostBypassedBlock (i / blockSize))
        {
            // From a bypassed block's first sample on, the output is the delayed input and nothing
            // else: with a latency of 78, sample 2048 must equal input sample 1970. A fade
            // reaching into the block would fail here.
            ASSERT_EQ (byHost.left[(size_t) i], i >= latency ? input.left[(size_t) (i - latency)] : 0.0f)
                << "sample " << i;
        }
    }
}

TEST (Processor, aStateRestoredBeforeAnyAudioSoundsAsIfPreparedWithIt)
{
    // Hosts reopen a project by preparing the plug-in and then restoring its state: the first
    // block must not glide in from the defaults. Once audio has run, a restored state glides as
    // any change does (no click).
    juce::MemoryBlock saved;
    {
        SaturationProcessor source;
        set (source, ParamID::drive, 24.0f);
        set (source, ParamID::mix, 40.0f);
        source.getStateInformation (saved);
    }
    const auto input = sine (4096, 440.0, 48000.0, 0.5f);

    SaturationProcessor preparedWithIt;
    preparedWithIt.setStateInformation (saved.getData(), (int) saved.getSize());
    preparedWithIt.prepareToPlay (48000.0, 512);
    const auto expected = process (preparedWithIt, input, 512);

    SaturationProcessor restoredAfterPrepare;
    // The same two calls in the other order. No audio runs between them, so the restored values
    // must become starting points, not targets to glide to.
    restoredAfterPrepare.prepareToPlay (48000.0, 512);
    restoredAfterPrepare.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = process (restoredAfterPrepare, input, 512);
    for (int i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (restored.left[(size_t) i], expected.left[(size_t) i]) << "sample " << i;
        ASSERT_EQ (restored.right[(size_t) i], expected.right[(size_t) i]) << "sample " << i;
    }

    SaturationProcessor restoredWhilePlaying;
    restoredWhilePlaying.prepareToPlay (48000.0, 512);
    process (restoredWhilePlaying, sine (512, 440.0, 48000.0, 0.5f), 512);
    restoredWhilePlaying.setStateInformation (saved.getData(), (int) saved.getSize());
    // A single sample lets the engine see the new drive while leaving the glide unfinished; a long
    // block could end it before isSmoothing is asked.
    process (restoredWhilePlaying, sine (1, 440.0, 48000.0, 0.0f), 1);
    EXPECT_TRUE (restoredWhilePlaying.getEngine().getDriveSmoother().isSmoothing());
}

TEST (Processor, aNonFiniteOrAbsurdParameterValueLeavesSoundOnceTheHostSendsNumbersAgain)
{
    // Wrappers hand a host's normalised value to the parameter as it comes: automation glitches
    // and scripting hosts do send NaN. For a while the sound may be anything finite; within a
    // second of the default coming back it must be the default's sound again.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            1e30f,
                            -1e30f};
    const auto input = sine (256, 997.0, 48000.0, 0.5f);
    for (const auto* id : ParamID::hostOrder)
        for (const auto value : values)
        {
            SCOPED_TRACE (std::string (id) + " = " + std::to_string (value));
            SaturationProcessor p;
            p.prepareToPlay (48000.0, 256);
            auto& parameter = param (p, id);
            const auto normalisedDefault = parameter.getDefaultValue();
            // What JUCE's wrappers do with a host's value.
            parameter.setValue (value);
            parameter.sendValueChangedMessageToListeners (value);
            // 100 blocks of 256 samples keep the bad value in force for about 0.53 s. The same
            // samples go in each time, so the sine jumps at block edges, which the finiteness and
            // level checks can bear.
            for (int block = 0; block < 100; ++block)
            {
                const auto output = process (p, input, 256);
                ASSERT_TRUE (std::all_of (output.left.begin(),
                                          output.left.end(),
                                          [] (float x) { return std::isfinite (x); }));
            }
            parameter.setValue (normalisedDefault);
            parameter.sendValueChangedMessageToListeners (normalisedDefault);
            // 187 blocks are 47872 samples, just under a second at 48 kHz; the block measured is
            // the one after.
            for (int block = 0; block < 187; ++block)
                process (p, input, 256);
            const auto output = process (p, input, 256);
            double sum = 0.0;
            for (const auto x : output.left)
                sum += (double) x * x;
            // The level stands in for the sound: a 0.5 sine has an RMS of about 0.35, so 0.1
            // catches an output stuck near silence. A NaN fails too, since it is not greater than
            // anything.
            EXPECT_GT (std::sqrt (sum / output.left.size()), 0.1);
        }
}
