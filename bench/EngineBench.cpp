// Times processBlock against two floors: JUCE's own 4x oversampler alone (the historical floor:
// what the design costs when built from JUCE's classes) and the engine's own oversampling path
// (the same filters computing the same numbers, four recursions to a SIMD register).
// Run: build/bench/klev_bench   (figures go to the README's performance section)
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/PolyphaseOversampler.h"
#include "plugin/Processor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
}

void setRealtimeFactor (benchmark::State& state)
{
    state.counters["realtime_x"] =
        benchmark::Counter (blockSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

/** Up and down through an oversampler, nothing in between. */
template <typename Oversampler>
void runOversampler (benchmark::State& state, Oversampler& oversampler)
{
    oversampler.initProcessing (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer);
    juce::dsp::AudioBlock<float> block (buffer);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        auto up = oversampler.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler.processSamplesDown (block);
        benchmark::ClobberMemory();
    }
    setRealtimeFactor (state);
}

void bareOversampler (benchmark::State& state)
{
    juce::dsp::Oversampling<float> oversampler (2,
                                                2,
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                true,
                                                true);
    runOversampler (state, oversampler);
}

void engineOversampler (benchmark::State& state)
{
    PolyphaseOversampler oversampler (2, true, true);
    runOversampler (state, oversampler);
}

/** A processor as the block benchmarks run it: the character at 36 dB drive, tone +30 %, "Tape" with
    flutter at 100 %. */
std::unique_ptr<SaturationProcessor>
    makeProcessor (int character, int samplesPerBlock, Oversampling oversampling = defaultOversampling)
{
    auto processor = std::make_unique<SaturationProcessor>();
    processor->setOversampling (oversampling);
    auto setPlain = [&] (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    setPlain ("type", (float) character);
    setPlain ("drive", 36.0f);
    setPlain ("flutter", character == 0 ? 100.0f : 0.0f);
    setPlain ("tone", 30.0f);
    processor->prepareToPlay (sampleRate, samplesPerBlock);
    return processor;
}

void processBlock (benchmark::State& state)
{
    const auto oversampling = oversamplingFromFactor (state.range (1) > 0 ? (int) state.range (1) : 4);
    auto processor = makeProcessor (static_cast<int> (state.range (0)), blockSize, oversampling.value());
    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    fillNoise (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor->processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }
    setRealtimeFactor (state);
}

/** Many instances of one character, as on the tracks of a session: each 128-sample block goes
    through every instance in turn, each with its own buffer, so their states compete for the
    caches as they do in a host. The counter is how many instances one core could run flat out. */
void instancesOnOneCore (benchmark::State& state)
{
    constexpr int hostBlock = 128;
    const auto count = static_cast<int> (state.range (1));
    std::vector<std::unique_ptr<SaturationProcessor>> processors;
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int i = 0; i < count; ++i)
    {
        processors.push_back (makeProcessor (static_cast<int> (state.range (0)), hostBlock));
        buffers.emplace_back (2, hostBlock);
    }
    juce::AudioBuffer<float> source (2, hostBlock);
    fillNoise (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            buffers[(size_t) i].makeCopyOf (source, true);
            processors[(size_t) i]->processBlock (buffers[(size_t) i], midi);
        }
        benchmark::ClobberMemory();
    }
    state.counters["instances"] =
        benchmark::Counter (count * hostBlock / sampleRate * (double) state.iterations(),
                            benchmark::Counter::kIsRate);
}

/** One 512-sample host block run as pieces of `piece` samples: what splitting blocks at parameter
    events (sample-accurate automation) would cost. With automation on, the drive moves before every
    piece, as a host's ramp over the whole range in one second would move it. */
void splitBlock (benchmark::State& state)
{
    const auto piece = static_cast<int> (state.range (0));
    const auto automated = state.range (1) != 0;
    SaturationProcessor processor;
    auto* drive = processor.parameters.getParameter ("drive");
    auto setPlain = [&] (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    setPlain ("type", 1.0f);
    setPlain ("drive", 18.0f);
    setPlain ("tone", 30.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    fillNoise (source);
    juce::MidiBuffer midi;
    auto driveDb = 0.0f;
    const auto driveStep = 36.0f * (float) piece / (float) sampleRate;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        for (int start = 0; start < blockSize; start += piece)
        {
            if (automated)
            {
                driveDb = std::fmod (driveDb + driveStep, 36.0f);
                drive->setValueNotifyingHost (drive->convertTo0to1 (driveDb));
            }
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, piece);
            processor.processBlock (view, midi);
        }
        benchmark::ClobberMemory();
    }
    setRealtimeFactor (state);
}

/** Prints each benchmark's cost relative to both oversamplers at the end (medians when repeated). */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration)
                times[name].push_back (run.GetAdjustedCPUTime());
            else if (run.aggregate_name == "median")
                medians[name] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (auto& [name, samples] : times)
        {
            if (medians.count (name) == 0 && ! samples.empty())
            {
                std::sort (samples.begin(), samples.end());
                medians[name] = samples[samples.size() / 2];
            }
        }
        const auto juceFloor = medians.find ("bareOversampler");
        const auto ownFloor = medians.find ("engineOversampler");
        if (juceFloor == medians.end() || ownFloor == medians.end())
            return;
        std::printf (
            "\ncost relative to the 4x oversamplers (up + down, stereo, %d samples at %g Hz, CPU time):\n",
            blockSize,
            sampleRate);
        std::printf ("  %-34s %9s   %14s   %16s\n", "", "realtime", "x JUCE's", "x engine's own");
        for (const auto& [name, time] : medians)
            if (name.rfind ("instances", 0) != 0) // other block sizes
                std::printf ("  %-34s %8.0fx   %14.2f   %16.2f\n",
                             name.c_str(),
                             blockSeconds / (time * 1.0e-9),
                             time / juceFloor->second,
                             time / ownFloor->second);
    }

private:
    std::map<std::string, std::vector<double>> times; // ns per block, one per repetition
    std::map<std::string, double> medians;
};
} // namespace

BENCHMARK (bareOversampler);
BENCHMARK (engineOversampler);
// 0 Tape (flutter 100 %), 1 Tube, 2 Transistor, 3 Fuzz; all at 36 dB drive.
BENCHMARK (processBlock)->ArgsProduct ({{0, 1, 2, 3}, {4, 8, 16}})->ArgNames ({"type", "quality"});
// 1 to 256 instances of each character, 128-sample blocks.
BENCHMARK (instancesOnOneCore)
    ->ArgsProduct ({{0, 1, 2, 3}, {1, 64, 128, 192, 256}})
    ->ArgNames ({"type", "instances"})
    ->Unit (benchmark::kMicrosecond);
// 512 samples in pieces of 512 (no splitting), 128, 64, 32 and 16; static or automated drive.
BENCHMARK (splitBlock)->ArgsProduct ({{512, 128, 64, 32, 16}, {0, 1}})->ArgNames ({"piece", "automated"});

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
