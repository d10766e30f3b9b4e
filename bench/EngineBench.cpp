// Times processBlock against the floor this design cannot go below: JUCE's 4x oversampler alone.
// Run: build/bench/klev_bench   (figures go to the README's performance section)
#include <map>

#include <benchmark/benchmark.h>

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

void bareOversampler (benchmark::State& state)
{
    juce::dsp::Oversampling<float> oversampler (2,
                                                2,
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                true,
                                                true);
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

void processBlock (benchmark::State& state)
{
    const auto character = static_cast<int> (state.range (0));
    SaturationProcessor processor;
    auto setPlain = [&] (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    setPlain ("type", (float) character);
    setPlain ("drive", 36.0f);
    setPlain ("flutter", character == 0 ? 100.0f : 0.0f);
    setPlain ("tone", 30.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    fillNoise (source);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }
    setRealtimeFactor (state);
}

/** Prints each benchmark's cost relative to the bare oversampler at the end. */
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = times.find ("bareOversampler");
        if (floor == times.end())
            return;
        std::printf ("\ncost relative to the bare 4x oversampler (up + down, stereo, %d samples at %g Hz):\n",
                     blockSize,
                     sampleRate);
        for (const auto& [name, time] : times)
            std::printf ("  %-28s %6.0fx realtime   %.2f x oversampler\n",
                         name.c_str(),
                         blockSeconds / (time * 1.0e-9),
                         time / floor->second);
    }

private:
    std::map<std::string, double> times; // ns per block
};
} // namespace

BENCHMARK (bareOversampler);
// 0 Tape (flutter 100 %), 1 Tube, 2 Transistor, 3 Fuzz; all at 36 dB drive.
BENCHMARK (processBlock)->DenseRange (0, 3)->ArgName ("type");

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
