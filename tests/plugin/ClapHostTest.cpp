// Loads the built CLAP through the CLAP C API alone (tests/plugin/ClapHost.h) and holds it to the
// processor driven directly in this test: the same settings, blocks and input must give the same
// samples, bit for bit. The flutter's drift is seeded per instance, so "Tape" runs here with its
// flutter at 0 (the delay is then exactly its base); other characters ignore the flutter knob.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "tests/TestHelpers.h"
#include "tests/plugin/ClapHost.h"
#include "tests/plugin/ClapPinnedParameters.h"
#include "tests/plugin/HostScaleCases.h"

using namespace testing_support;
using clap_test_host::Instance;
using clap_test_host::ParamChange;
using clap_test_host::pinned;

namespace
{
using clap_test_host::bundle;
constexpr auto pluginId = clap_test_host::klevPluginId;

// Looks the name up by content in the pinned table. An unknown name throws, so a misspelt id in a
// settings list ends the test with an error rather than sending the change to some other
// parameter.
clap_id clapId (const char* id)
{
    for (const auto& p : pinned)
        if (std::string_view (p.id) == id)
            return p.clapId;
    throw std::runtime_error (std::string ("no pinned parameter ") + id);
}

// The inverse of clapId, for renderDirect: changesIn hands out CLAP ids, while set() on the
// processor takes the string id. Translating back lets both renders draw on the same list of
// changes.
const char* paramIdOf (clap_id id)
{
    for (const auto& p : pinned)
        if (p.clapId == id)
            return p.id;
    throw std::runtime_error ("unknown CLAP parameter id");
}

/** Parameter changes at sample times of the whole signal. */
struct TimedChange
{
    // Sample index in the whole signal, not in a block; changesIn turns it into a block offset.
    int time;
    const char* id;
    // Plain value in the parameter's own range; for a choice it is the index, so "type" 2.0 is
    // "Transistor".
    double value;
};

/** Touches every parameter, ends on values off the step grid (9.04 dB, 12.4 %) that both must snap
    alike, and keeps the flutter at 0 whenever "Tape" plays. */
const std::vector<TimedChange> automation{
    {1500, "drive", 30.0},
    {1500, "mix", 70.0},
    {3000, "type", 3.0},
    {3001, "tone", -40.0},
    {4500, "autogain", 0.0},
    {4500, "out", -6.0},
    {6000, "flutter", 0.0},
    {6000, "type", 0.0},
    {7500, "bypass", 1.0},
    {9000, "bypass", 0.0},
    {9000, "type", 2.0},
    {9100, "flutter", 100.0},
    {10500, "drive", 9.04},
    {10500, "tone", 12.4},
    {11000, "type", 1.0},
    {11000, "autogain", 1.0},
};

/** The settings at the start, sent before activation through params.flush. */
const std::vector<TimedChange> initial{
    {0, "type", 1.0}, {0, "drive", 18.0}, {0, "flutter", 60.0}, {0, "tone", 30.0}};

/** The changes falling in [start, start + n), with offsets in that block. */
std::vector<ParamChange> changesIn (const std::vector<TimedChange>& changes, int start, int n)
{
    // The window is half open, so across consecutive blocks each change is sent exactly once: time
    // 1500 falls in the block [1024, 1536) at offset 476, while one at 1536 would go to the next
    // block at offset 0. List order is kept, which matters for changes at the same time: at 6000
    // the flutter reaches 0 before the type turns to "Tape".
    std::vector<ParamChange> block;
    for (const auto& c : changes)
        if (c.time >= start && c.time < start + n)
            block.push_back ({clapId (c.id), c.value, (uint32_t) (c.time - start)});
    return block;
}

/** Cycles through the block sizes over the whole input; calls run (start, n) per block. */
template <typename Run>
void forEachBlock (int length, const std::vector<int>& sizes, Run&& run)
{
    // Needs at least one size, and positive ones, since a size of 0 makes no progress. The last
    // block is cut to what is left: 12000 samples in sizes {512, 100} make 19 pairs, or 11628
    // samples, and then a block of 372.
    size_t next = 0;
    for (int start = 0; start < length;)
    {
        const auto n = std::min (sizes[next++ % sizes.size()], length - start);
        run (start, n);
        start += n;
    }
}

/** The reference: the processor itself, each block's changes applied at its start (where the
    wrapper applies them), as a host sets parameters. */
Stereo renderDirect (double rate,
                     int maxBlock,
                     const std::vector<int>& sizes,
                     const Stereo& input,
                     Oversampling quality = defaultOversampling)
{
    // Settings and quality go in before prepareToPlay, as the CLAP side gets its own by flush or
    // loadState before activate. Both renders then start from the same values rather than moving
    // to them during the first block.
    SaturationProcessor processor;
    for (const auto& c : initial)
        set (processor, c.id, (float) c.value);
    processor.setOversampling (quality);
    processor.prepareToPlay (rate, maxBlock);
    auto output = input;
    juce::MidiBuffer midi;
    forEachBlock (input.size(),
                  sizes,
                  [&] (int start, int n)
                  {
                      // Offsets are ignored here: a change takes effect from the first sample of
                      // the block it falls in. In blocks of 512 the change at 3001 already acts
                      // from 2560, so the two renders can only match when they cut the signal into
                      // the same blocks.
                      for (const auto& change : changesIn (automation, start, n))
                          set (processor, paramIdOf (change.id), (float) change.value);
                      float* channels[] = {output.left.data() + start, output.right.data() + start};
                      // The buffer refers to the samples of output instead of copying them, so
                      // processBlock writes its result straight into the signal that is returned.
                      juce::AudioBuffer<float> buffer (channels, 2, n);
                      processor.processBlock (buffer, midi);
                  });
    return output;
}

// Expects an instance that is already activated with a block limit no smaller than the largest
// size, and with the initial settings in place. The automation is timed from the start of input,
// so a second call on the same instance plays it again from its beginning.
Stereo renderClap (Instance& instance, const std::vector<int>& sizes, const Stereo& input)
{
    auto output = input;
    forEachBlock (input.size(),
                  sizes,
                  [&] (int start, int n)
                  {
                      const auto status = instance.process (output.left.data() + start,
                                                            output.right.data() + start,
                                                            (uint32_t) n,
                                                            changesIn (automation, start, n));
                      // A failed block is recorded but the render goes on, so the caller still
                      // gets a signal of full length to compare.
                      EXPECT_NE (status, CLAP_PROCESS_ERROR);
                  });
    return output;
}

// Compares with float equality and stops at the first difference, as later samples would mostly
// repeat it. A NaN fails even when both sides have one, and 0.0 equals -0.0. The assertions leave
// only this helper: the calling test carries on after a mismatch.
void expectBitIdentical (const Stereo& clap, const Stereo& direct, const std::string& what)
{
    // Checked first because the loop indexes both signals by the length of clap.
    ASSERT_EQ (clap.size(), direct.size()) << what;
    for (int i = 0; i < clap.size(); ++i)
    {
        ASSERT_EQ (clap.left[(size_t) i], direct.left[(size_t) i]) << what << ", left sample " << i;
        ASSERT_EQ (clap.right[(size_t) i], direct.right[(size_t) i]) << what << ", right sample " << i;
    }
}

std::vector<ParamChange> toChanges (const std::vector<TimedChange>& changes)
{
    // Starting at 0 keeps start + n from overflowing with the largest int as the length. Offsets
    // equal the listed times, which are 0 in the settings lists passed here.
    return changesIn (changes, 0, std::numeric_limits<int>::max());
}
} // namespace

TEST (ClapHost, loadsTheBundleAndCreatesAnInstance)
{
    // Must stop the test on failure: isLoaded means the factory pointer is not null, and the lines
    // below call through it.
    ASSERT_TRUE (bundle().isLoaded()) << bundle().getError();
    const auto* factory = bundle().getFactory();
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    EXPECT_STREQ (descriptor->id, pluginId);
    EXPECT_STREQ (descriptor->name, "Klev Saturation");
    EXPECT_STREQ (descriptor->vendor, "Tarnwick");
    std::vector<std::string> features;
    // The features are an array of C strings ended by a null pointer; a null array counts as
    // having none.
    for (auto* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    for (const auto* wanted : {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION})
        EXPECT_NE (std::find (features.begin(), features.end(), wanted), features.end()) << wanted;

    Instance instance (bundle(), pluginId);
    EXPECT_TRUE (instance.isCreated());
    // Asking the factory for an id it does not have must leave the instance without a plug-in, and
    // such an empty instance must also survive its destructor at the end of the test.
    Instance unknown (bundle(), "com.tarnwick.no-such-plugin");
    EXPECT_FALSE (unknown.isCreated());
}

TEST (ClapHost, parametersKeepTheirIdsRangesAndSteps)
{
    Instance instance (bundle(), pluginId);
    ASSERT_TRUE (instance.isCreated());
    // Guards the loop, which pairs the two lists by index: the plug-in must report its parameters
    // in the order of the pinned table, not just the same set.
    ASSERT_EQ (instance.parameterCount(), pinned.size());
    for (uint32_t i = 0; i < pinned.size(); ++i)
    {
        const auto& want = pinned[i];
        const auto info = instance.parameterInfo (i);
        EXPECT_EQ (info.id, want.clapId) << want.id;
        EXPECT_STREQ (info.name, want.name) << want.id;
        EXPECT_EQ (info.min_value, want.min) << want.id;
        EXPECT_EQ (info.max_value, want.max) << want.id;
        EXPECT_EQ (info.default_value, want.defaultValue) << want.id;
        // Read from an instance nobody has touched, so the current value has to be the default as
        // well as being declared as such.
        EXPECT_EQ (instance.value (info.id), want.defaultValue) << want.id;
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE) << want.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, want.stepped) << want.id;
        // Each stepped parameter must be an enum too, and no continuous one may be, so both flags
        // are held to the same pinned field.
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_ENUM) != 0, want.stepped) << want.id;
        EXPECT_FALSE (info.flags & CLAP_PARAM_IS_BYPASS) << want.id << ": the host's bypass is not ours";
    }
}

TEST (ClapHost, valuesReadInTheirUnits)
{
    Instance instance (bundle(), pluginId);
    ASSERT_TRUE (instance.isCreated());
    // Typed text reads back as the number at its start, snapped to the step, or the choice's index.
    const struct
    {
        const char* id;
        double value;
        const char* text;
        double readBack;
    } cases[] = {
        {"drive", 18.0, "18.0 dB", 18.0},
        {"drive", 9.04, "9.0 dB", 9.0},
        {"out", -3.5, "-3.5 dB", -3.5},
        {"tone", -100.0, "-100 %", -100.0},
        {"mix", 100.0, "100 %", 100.0},
        {"type", 2.0, "Transistor", 2.0},
        {"bypass", 1.0, "Bypass", 1.0},
        {"autogain", 0.0, "Off", 0.0},
    };
    for (const auto& c : cases)
    {
        // The expected text is also what gets typed back in, so the two conversions are checked as
        // a pair. Rounding shows in the second case: 9.04 is written as "9.0 dB", which reads back
        // as 9.0.
        EXPECT_EQ (instance.valueToText (clapId (c.id), c.value), c.text) << c.id << " " << c.value;
        EXPECT_NEAR (instance.textToValue (clapId (c.id), c.text), c.readBack, 1.0e-6) << c.text;
    }
}

TEST (ClapHost, outputIsTheProcessorsOwnAtEveryRateAndBlockSize)
{
    const struct
    {
        double rate;
        int maxBlock;
        std::vector<int> sizes;
    } cases[] = {
        {48000.0, 512, {512}},
        {44100.0, 512, {64, 17, 1, 300, 512}},
        {96000.0, 1024, {1024, 1000}},
        {192000.0, 256, {256, 3}},
    };
    // The same samples serve each case whatever its rate, since only the equality of the two
    // renders counts and not the pitch. The input has to run past sample 11000, where the last
    // automation change falls.
    const auto input = sweep (12000, 48000.0, 0.7f, 0.45);
    for (const auto& c : cases)
    {
        Instance instance (bundle(), pluginId);
        ASSERT_TRUE (instance.isCreated());
        // Sent while the plug-in is inactive, matching renderDirect, which sets the same values
        // before prepareToPlay.
        instance.flush (toChanges (initial));
        ASSERT_TRUE (instance.activate (c.rate, (uint32_t) c.maxBlock));
        const auto clap = renderClap (instance, c.sizes, input);
        const auto direct = renderDirect (c.rate, c.maxBlock, c.sizes, input);
        expectBitIdentical (clap, direct, "at " + std::to_string ((int) c.rate) + " Hz");
        // Read after the render because these values arrive as events at sample 10500: 9.04 must
        // have snapped to 9.0 and 12.4 to 12.0 on the way in.
        EXPECT_EQ (instance.value (clapId ("drive")), 9.0) << "the last drive change, snapped to its step";
        EXPECT_EQ (instance.value (clapId ("tone")), 12.0);
        // Equality alone would also hold if both sides merely passed the input through.
        EXPECT_NE (clap.left, input.left) << "the plug-in did something";
    }
}

TEST (ClapHost, aSavedStateIsThePluginsOwnBlockAndRestoresInAFreshInstance)
{
    const std::vector<TimedChange> settings{{0, "type", 3.0},
                                            {0, "drive", 23.4},
                                            {0, "tone", -12.0},
                                            {0, "flutter", 40.0},
                                            {0, "autogain", 0.0},
                                            {0, "mix", 65.0},
                                            {0, "out", -3.5}};
    Instance source (bundle(), pluginId);
    ASSERT_TRUE (source.isCreated());
    source.flush (toChanges (settings));
    // Taken before any activation, so flushed values must reach the state without a block having
    // run.
    const auto saved = source.saveState();

    SaturationProcessor processor;
    for (const auto& s : settings)
        set (processor, s.id, (float) s.value);
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    // The sizes must agree before memcmp, which reads saved.size() bytes from both blocks.
    ASSERT_EQ (saved.size(), own.getSize());
    EXPECT_EQ (std::memcmp (saved.data(), own.getData(), saved.size()), 0);

    Instance target (bundle(), pluginId);
    ASSERT_TRUE (target.isCreated());
    ASSERT_TRUE (target.loadState (saved));
    // Compared with the source's values rather than the settings list, as the source holds them
    // after any snapping to steps.
    for (const auto& p : pinned)
        EXPECT_EQ (target.value (p.clapId), source.value (p.clapId)) << p.id;

    // The type is 3 here, which ignores the flutter, so the flutter of 40 in the settings cannot
    // make the separately seeded instances drift apart.
    const auto input = noise (6000, 0.5f, 3);
    Stereo outputs[2];
    Instance* instances[] = {&source, &target};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (instances[i]->activate (48000.0, 256));
        outputs[i] = input;
        forEachBlock (input.size(),
                      {256},
                      [&] (int start, int n)
                      {
                          instances[i]->process (outputs[i].left.data() + start,
                                                 outputs[i].right.data() + start,
                                                 (uint32_t) n,
                                                 {});
                      });
    }
    expectBitIdentical (outputs[1], outputs[0], "restored instance");
    // The processor whose state was compared above now renders too, which ties the source, the
    // restored target and the direct processor to one and the same sound.
    processor.prepareToPlay (48000.0, 256);
    expectBitIdentical (outputs[0], process (processor, input, 256), "the processor itself");
}

TEST (ClapHost, theQualityComesWithTheStateAndChangesNeitherTheLatencyNorAsksForARestart)
{
    juce::MemoryBlock block;
    {
        SaturationProcessor source;
        for (const auto& c : initial)
            set (source, c.id, (float) c.value);
        // The quality is not among the parameter changes these tests send; the saved state is what
        // carries it to the instances below.
        source.setOversampling (Oversampling::x16);
        source.getStateInformation (block);
    }
    const std::vector<uint8_t> at16 (static_cast<const uint8_t*> (block.getData()),
                                     static_cast<const uint8_t*> (block.getData()) + block.getSize());
    const auto input = sweep (12000, 48000.0, 0.7f, 0.45);
    const std::vector<int> sizes{512, 100};

    // Loaded before activation, as a host reopening a project does: the 16x sound from the start.
    Instance reopened (bundle(), pluginId);
    ASSERT_TRUE (reopened.isCreated());
    // The state holds the initial settings as well as the quality, so this instance needs no flush
    // before it is activated.
    ASSERT_TRUE (reopened.loadState (at16));
    ASSERT_TRUE (reopened.activate (48000.0, 512));
    expectBitIdentical (renderClap (reopened, sizes, input),
                        renderDirect (48000.0, 512, sizes, input, Oversampling::x16),
                        "reopened at 16x");

    // Loaded while running: the same latency, and nothing for the host to restart.
    Instance running (bundle(), pluginId);
    ASSERT_TRUE (running.isCreated());
    running.flush (toChanges (initial));
    ASSERT_TRUE (running.activate (48000.0, 512));
    const auto latency = running.latency();
    // Running blocks before the load makes it land on a plug-in that is already processing, and
    // the render after it gives the plug-in the chance to act on the new quality. Only then are
    // latency and requests checked against the value read before. The instance is never
    // deactivated in between.
    renderClap (running, sizes, input);
    ASSERT_TRUE (running.loadState (at16));
    renderClap (running, sizes, input);
    EXPECT_EQ (running.latency(), latency);
    EXPECT_FALSE (running.restartRequested);
    EXPECT_EQ (running.latencyChanges, 0);
}

TEST (ClapHost, reactivatingAtAnotherRateReportsItsLatencyAndStartsClean)
{
    // round(1.5 ms x rate) + the oversampler's 6 samples.
    const struct
    {
        // Worked through for 44100 Hz: 66.15 rounds to 66, and 6 more make 72. The list goes up
        // and down and ends on its first rate, so a return to an earlier latency is covered as
        // well.
        double rate;
        uint32_t latency;
    } rates[] = {{48000.0, 78}, {96000.0, 150}, {44100.0, 72}, {192000.0, 294}, {22050.0, 39}, {48000.0, 78}};

    Instance instance (bundle(), pluginId);
    ASSERT_TRUE (instance.isCreated());
    const std::vector<TimedChange> settings{{0, "type", 1.0}, {0, "drive", 30.0}};
    instance.flush (toChanges (settings));

    const auto input = sine (4096, 997.0, 48000.0, 0.9f);
    // Zero means that nothing has been activated yet, so the first pass expects no change to be
    // reported.
    uint32_t previousLatency = 0;
    for (const auto& r : rates)
    {
        instance.restartRequested = false;
        // The counter runs on through the life of the instance, so each pass looks at the
        // difference. From 48000 to 96000 Hz the latency moves from 78 to 150 and the difference
        // must be 1.
        const auto changesBefore = instance.latencyChanges;
        ASSERT_TRUE (instance.activate (r.rate, 256));
        EXPECT_EQ (instance.latency(), r.latency) << r.rate << " Hz";
        // The host hears of a new latency once, while the plug-in is being activated (where CLAP
        // lets it change); the first activation is not a change, as the host reads the latency
        // only from then on.
        const bool moved = previousLatency != 0 && r.latency != previousLatency;
        EXPECT_EQ (instance.latencyChanges - changesBefore, moved ? 1 : 0) << r.rate << " Hz";
        EXPECT_FALSE (instance.restartRequested) << r.rate << " Hz";
        previousLatency = r.latency;

        auto output = input;
        forEachBlock (
            input.size(),
            {256},
            [&] (int start, int n) {
                instance.process (output.left.data() + start, output.right.data() + start, (uint32_t) n, {});
            });

        // Nothing of the previous rate's delay lines or filters may sound: the output is what a
        // processor fresh at this rate gives.
        SaturationProcessor fresh;
        for (const auto& s : settings)
            set (fresh, s.id, (float) s.value);
        fresh.prepareToPlay (r.rate, 256);
        expectBitIdentical (output,
                            process (fresh, input, 256),
                            "at " + std::to_string ((int) r.rate) + " Hz");
        // The same instance goes on to the next rate, and CLAP allows activate only on an inactive
        // plug-in.
        instance.deactivate();
    }
}

TEST (ClapHost, aHostThatRestartsOnALatencyChangeIsNotToldAgainOnEveryRestart)
{
    // Some hosts answer latency.changed() or request_restart by deactivating and activating the
    // plug-in: inside the call (during the plug-in's own activate), or once it has returned.
    // Telling them again from that activation, with the latency unchanged, restarts for ever.
    for (const auto restarts : {Instance::Restarts::insideTheCall, Instance::Restarts::afterTheCall})
    {
        SCOPED_TRACE (restarts == Instance::Restarts::insideTheCall ? "inside the call" : "after the call");
        Instance instance (bundle(), pluginId);
        ASSERT_TRUE (instance.isCreated());
        // Set before the first activation, as the host may be called back from within it.
        instance.restarts = restarts;

        // The repeated 48000 keeps the latency at 78 and must stay quiet; the two rates after it
        // each move the latency, to 150 and then to 72.
        for (const double rate : {48000.0, 48000.0, 96000.0, 44100.0})
        {
            ASSERT_TRUE (instance.activate (rate, 512)) << rate << " Hz";
            EXPECT_FALSE (instance.runawayRestarts) << rate << " Hz";
            // One restart is the host's fair answer to a real change. The activation inside that
            // restart finds the latency unchanged, so a depth of 2 would mean that it was reported
            // again.
            EXPECT_LE (instance.deepestRestart, 1) << rate << " Hz";
            EXPECT_EQ (instance.latency(), (uint32_t) std::lround (0.0015 * rate) + 6) << rate << " Hz";
        }
        EXPECT_EQ (instance.latencyChanges, 2); // 48 to 96 kHz, 96 to 44.1 kHz

        // After all the restarts the plug-in must still be active and able to process; one block
        // of 512 from the longer signal is enough to show it.
        auto output = sine (2048, 997.0, 44100.0, 0.5f);
        EXPECT_NE (instance.process (output.left.data(), output.right.data(), 512, {}), CLAP_PROCESS_ERROR);
    }
}

TEST (ClapHost, theEditorTakesTheHostsScaleTimesTheUsersSize)
{
    // An X11 host gives the editor its display scale (gui.set_scale); the user's own size choice,
    // kept per user, applies within it (tests/plugin/HostScaleCases.h).
    const host_scale::ScratchConfig config;
    Instance instance (bundle(), pluginId);
    ASSERT_TRUE (instance.isCreated());
    const auto* gui = static_cast<const clap_plugin_gui*> (instance.extension (CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->is_api_supported (instance.get(), CLAP_WINDOW_API_X11, false));

    for (const auto& size : host_scale::userSizes)
    {
        // The choice is stored before the editor is created, and each size gets an editor of its
        // own, destroyed at the end of the pass before the next is made.
        ASSERT_TRUE (config.choose (size));
        ASSERT_TRUE (gui->create (instance.get(), CLAP_WINDOW_API_X11, false));
        for (const auto hostScale : host_scale::hostScales)
        {
            SCOPED_TRACE (host_scale::describe (size, hostScale));
            EXPECT_TRUE (gui->set_scale (instance.get(), hostScale));
            uint32_t width = 0, height = 0;
            ASSERT_TRUE (gui->get_size (instance.get(), &width, &height));
            // The scales are set in turn on the same open editor, so each must apply to the user's
            // size and not to the previous result: a width of 800 at scale 1.5 and then 2.0 has to
            // give 1600, not 2400.
            EXPECT_NEAR (width, size.width * hostScale, host_scale::tolerancePixels);
            EXPECT_NEAR (height, size.height * hostScale, host_scale::tolerancePixels);
            // The requested size keeps its last value until a new request comes, so at a scale of
            // exactly 1 it may be left from an earlier size and is not compared.
            if (std::abs (hostScale - 1.0f) > 0.0f) // the open window is asked to follow
            {
                EXPECT_EQ (instance.requestedWidth, width);
                EXPECT_EQ (instance.requestedHeight, height);
            }
        }
        gui->destroy (instance.get());
    }
}

TEST (ClapHost, aNonFiniteParameterValueLeavesSoundOnceTheHostSendsNumbersAgain)
{
    // Each parameter gets NaN, infinities or huge values for 100 blocks, then its default: a
    // second later the plug-in must sound again. Events timed past the block's end and empty
    // blocks come with them, as careless hosts send those too.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e300,
                             -1e300};
    const auto input = sine (256, 997.0, 48000.0, 0.5f);
    for (uint32_t index = 0; index < (uint32_t) pinned.size(); ++index)
        for (const auto value : values)
        {
            // A new instance for each pair of parameter and value, so damage left by one value
            // cannot hide or cause a failure with another.
            Instance instance (bundle(), pluginId);
            ASSERT_TRUE (instance.isCreated());
            ASSERT_TRUE (instance.activate (48000.0, 256));
            const auto info = instance.parameterInfo (index);
            SCOPED_TRACE (std::string (info.name) + " = " + std::to_string (value));
            auto buffer = input;
            for (int block = 0; block < 100; ++block)
            {
                // Blocks run in place, so the input is copied in afresh each time; otherwise the
                // plug-in would be fed its own output.
                buffer = input;
                // The second event lies at offset 300 in a block of 256 samples.
                instance.process (buffer.left.data(),
                                  buffer.right.data(),
                                  256,
                                  {{info.id, value}, {info.id, value, 300}});
                instance.process (buffer.left.data(), buffer.right.data(), 0, {{info.id, value}});
            }
            // 188 blocks of 256 samples are 48128, just over one second at 48 kHz. The default is
            // sent once, in the first of them.
            for (int block = 0; block < 188; ++block)
            {
                buffer = input;
                std::vector<ParamChange> changes;
                if (block == 0)
                    changes.push_back ({info.id, info.default_value});
                instance.process (buffer.left.data(), buffer.right.data(), 256, changes);
            }
            // Only the last block is measured. The input sine of amplitude 0.5 has an RMS of about
            // 0.35, so 0.1 leaves room for the plug-in's own gain; a NaN anywhere in the block
            // makes the sum NaN and fails the comparison as well.
            double sum = 0.0;
            for (const auto x : buffer.left)
                sum += (double) x * x;
            EXPECT_GT (std::sqrt (sum / 256), 0.1);
        }
}

TEST (ClapHost, aHostThatHonoursSleepRecordsTheWholeTailAndWakesWithTheFirstSound)
{
    // Sound, silence longer than the tail, sound again, silence. The host stops calling once the
    // plug-in says it sleeps and the input is silent, and calls again with the first sound.
    constexpr int rate = 48000, block = 512;
    const auto sound = noise (9000, 0.5f, 21);
    Stereo silence{std::vector<float> (60000, 0.0f), std::vector<float> (60000, 0.0f)};
    const auto input = joined (joined (joined (sound, silence), sound), silence);
    const std::vector<TimedChange> settings{{0, "type", 1.0}, {0, "drive", 24.0}, {0, "flutter", 0.0}};

    Instance instance (bundle(), pluginId);
    ASSERT_TRUE (instance.isCreated());
    instance.flush (toChanges (settings));
    ASSERT_TRUE (instance.activate (rate, block));
    const auto tail = (int) instance.tail();
    EXPECT_GT (tail, (int) instance.latency()) << "the latency and the filters' decay";

    auto recorded = input;
    bool sleeping = false;
    int firstSleep = -1, skipped = 0;
    for (int start = 0; start < input.size(); start += block)
    {
        const auto n = std::min (block, input.size() - start);
        const auto silent = std::none_of (input.left.begin() + start,
                                          input.left.begin() + start + n,
                                          [] (float x) { return std::abs (x) > 0.0f; });
        // Both conditions are needed: silent input alone must still be processed while the tail
        // sounds, and a sleeping plug-in must be called again for the first block with sound in
        // it.
        if (sleeping && silent)
        {
            // The host records zeros for a block it skips. As the result is compared with the
            // processor run without pause, the processor's own output must be zero there too.
            std::fill_n (recorded.left.begin() + start, n, 0.0f);
            std::fill_n (recorded.right.begin() + start, n, 0.0f);
            ++skipped;
            continue;
        }
        sleeping =
            instance.process (recorded.left.data() + start, recorded.right.data() + start, (uint32_t) n, {})
            == CLAP_PROCESS_SLEEP;
        // The end of the first block that answered with sleep, so it can be held against the
        // sample where the tail has run out.
        if (sleeping && firstSleep < 0)
            firstSleep = start + n;
    }

    SaturationProcessor direct;
    for (const auto& c : settings)
        set (direct, c.id, (float) c.value);
    direct.prepareToPlay (rate, block);
    // The direct processor runs on through the silences while the sleeping plug-in stands still.
    // Equality after the second sound therefore also shows that the skipped blocks would have
    // changed nothing that can be heard.
    const auto expected = process (direct, input, block);
    expectBitIdentical (recorded, expected, "a host that lets the plug-in sleep");
    EXPECT_GE (firstSleep, sound.size() + tail) << "no sleep before the tail has sounded";
    // The last 2 allows one block per silence, since block edges do not fall where the tail ends.
    // With a tail of 4000, for example, 2 * 56000 / 512 is 218 in whole numbers, so at least 216
    // blocks must be skipped.
    EXPECT_GE (skipped, 2 * (silence.size() - tail) / block - 2)
        << "every silent block past the tail skipped";
}

TEST (ClapHost, soundsTheSameBitForBitAtEveryBlockSize)
{
    // Fixed settings from the first sample, each character at 4x and 16x: the CLAP one to seven
    // samples at a time and in random blocks, against the processor driven 512 at a time.
    const auto input = noise (4000, 0.3f, 8);
    juce::Random random (3);
    std::vector<int> randomSizes;
    // nextInt gives 0 to 4095, so sizes run from 1 to 4096. The loop adds the size just pushed and
    // stops once the sizes cover the input; forEachBlock trims the last one.
    for (int total = 0; total < input.size(); total += randomSizes.back())
        randomSizes.push_back (1 + random.nextInt (4096));
    const std::pair<const char*, std::vector<int>> blockings[] = {{"1", {1}},
                                                                  {"2", {2}},
                                                                  {"3", {3}},
                                                                  {"7", {7}},
                                                                  {"random", randomSizes}};
    for (const auto type : {0.0, 1.0, 2.0, 3.0})
        for (const auto quality : {Oversampling::x4, Oversampling::x16})
        {
            // No automation here: changes act from the start of their block, so their timing would
            // depend on the block size and the outputs would differ for that reason alone.
            const std::vector<TimedChange> settings{{0, "type", type},
                                                    {0, "drive", 18.0},
                                                    {0, "autogain", 0.0}};
            SaturationProcessor direct;
            for (const auto& c : settings)
                set (direct, c.id, (float) c.value);
            direct.setOversampling (quality);
            juce::MemoryBlock block;
            direct.getStateInformation (block); // the settings and the quality, for the CLAP
            const std::vector<uint8_t> state (static_cast<const uint8_t*> (block.getData()),
                                              static_cast<const uint8_t*> (block.getData())
                                                  + block.getSize());
            direct.prepareToPlay (48000.0, 512);
            // Rendered once for each type and quality, then compared with all five ways of cutting
            // the blocks.
            const auto expected = process (direct, input, 512);
            for (const auto& [name, sizes] : blockings)
            {
                Instance instance (bundle(), pluginId);
                ASSERT_TRUE (instance.isCreated());
                ASSERT_TRUE (instance.loadState (state));
                // The limit has to cover the largest random block, 4096, although the direct
                // processor was prepared for 512; the prepared size must not affect the sound
                // either.
                ASSERT_TRUE (instance.activate (48000.0, 4096));
                auto output = input;
                forEachBlock (input.size(),
                              sizes,
                              [&] (int start, int n) {
                                  instance.process (output.left.data() + start,
                                                    output.right.data() + start,
                                                    (uint32_t) n,
                                                    {});
                              });
                expectBitIdentical (output,
                                    expected,
                                    "type " + std::to_string ((int) type) + " at "
                                        + std::to_string (factorOf (quality)) + "x, blocks of " + name);
            }
        }
}
