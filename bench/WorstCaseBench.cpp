// The time of each block, not only the average: a host's deadline is missed by the slowest block.
// 60 s of audio per case at 48 kHz, run 5 times (each figure the median of the 5, as a shared
// machine's interrupts land in some runs' maximum and not in others), "Tape" at 36 dB with flutter at 100 %
// (4x), each block timed on the audio thread's own CPU clock (as the peers' LV2 bench does), in blocks of 64
// and 512:
//   fixed      every parameter still;
//   automated  every parameter moved before every block (the switches flip each block);
//   messages   a second thread, as the host's message thread, loads a factory preset, changes the
//              quality and restores a saved state, one after another, every 2 ms;
//   decay      fixed settings, 1 s of sound and 1 s of silence in turn, only the blocks of the tail
//              timed (the filters ringing down towards zero, flush to zero on);
//   silence    fixed settings, silent input (the engine sleeps past its tail).
// Run: build/bench/klev_worst_case_bench   (figures go to CONTRIBUTING's performance section)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "plugin/Processor.h"
#include "presets/FactoryPresets.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double secondsPerCase = 60.0;

double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void setPlain (SaturationProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

enum class Case
{
    fixed,
    automated,
    messages,
    decay,
    silence
};

/** Moves every parameter: the continuous ones along triangles of different periods, the switches
    (character, auto gain, bypass) flipping every block. */
void automate (SaturationProcessor& p, long block)
{
    const auto triangle = [block] (long period)
    {
        const auto phase = (float) (block % period) / (float) period;
        return phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
    };
    setPlain (p, ParamID::drive, 36.0f * triangle (97));
    setPlain (p, ParamID::tone, -100.0f + 200.0f * triangle (131));
    setPlain (p, ParamID::flutter, 100.0f * triangle (173));
    setPlain (p, ParamID::mix, 100.0f * triangle (59));
    setPlain (p, ParamID::out, -24.0f + 36.0f * triangle (211));
    setPlain (p, ParamID::type, (float) (block % 4));
    setPlain (p, ParamID::autogain, (float) (block % 2));
    setPlain (p, ParamID::bypass, (float) ((block / 2) % 2));
}

/** What the host's message thread does to a playing instance, in turn, until told to stop. */
void messageThread (SaturationProcessor& p,
                    const juce::MemoryBlock& savedState,
                    const std::atomic<bool>& stop)
{
    const auto& presets = FactoryPresets::all();
    for (long step = 0; ! stop.load(); ++step)
    {
        switch (step % 3)
        {
            case 0:
                FactoryPresets::apply (presets[(size_t) step % presets.size()], p.parameters);
                break;
            case 1:
                p.setOversampling (step % 2 == 0 ? Oversampling::x8 : Oversampling::x4);
                break;
            default:
                p.setStateInformation (savedState.getData(), (int) savedState.getSize());
                break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

struct Figures
{
    double median, p999, max; // microseconds per block
};

Figures run (Case c, int blockSize)
{
    SaturationProcessor p;
    setPlain (p, ParamID::type, 0.0f);
    setPlain (p, ParamID::drive, 36.0f);
    setPlain (p, ParamID::flutter, 100.0f);
    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);
    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    const auto blocks = (long) (secondsPerCase * sampleRate / blockSize);
    std::vector<double> times;
    times.reserve ((size_t) blocks);

    std::atomic<bool> stop{false};
    std::thread messages;
    if (c == Case::messages)
        messages = std::thread ([&] { messageThread (p, savedState, stop); });

    const auto blocksPerSecond = (long) (sampleRate / blockSize);
    const auto tailBlocks = p.getEngine().getTailSamples() / blockSize;
    for (long block = 0; block < blocks; ++block)
    {
        const auto intoSilence = block % (2 * blocksPerSecond) - blocksPerSecond; // decay: from 0 on
        const auto silent = c == Case::silence || (c == Case::decay && intoSilence >= 0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, silent ? 0.0f : 0.5f * (random.nextFloat() - 0.5f));
        if (c == Case::automated)
            automate (p, block);
        const auto start = threadSeconds();
        p.processBlock (buffer, midi);
        const auto micros = 1.0e6 * (threadSeconds() - start);
        if (c != Case::decay || (block >= blocksPerSecond && intoSilence >= 0 && intoSilence < tailBlocks))
            times.push_back (micros);
    }
    stop = true;
    if (messages.joinable())
        messages.join();

    // The first second settles the caches and, for silence, plays the tail.
    if (c != Case::decay)
        times.erase (times.begin(), times.begin() + blocksPerSecond);
    std::sort (times.begin(), times.end());
    const auto at = [&times] (double q)
    { return times[std::min (times.size() - 1, (size_t) (q * (double) times.size()))]; };
    return {at (0.5), at (0.999), times.back()};
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const struct
    {
        Case c;
        const char* name;
    } cases[] = {{Case::fixed, "fixed"},
                 {Case::automated, "automated"},
                 {Case::messages, "messages"},
                 {Case::decay, "decay"},
                 {Case::silence, "silence"}};
    std::printf ("Microseconds per block (thread CPU time; median of 5 runs of %g s of audio at %g Hz):\n",
                 secondsPerCase,
                 sampleRate);
    std::printf ("%-10s %6s %9s %9s %9s\n", "case", "block", "median", "99.9%", "max");
    for (const auto blockSize : {64, 512})
        for (const auto& each : cases)
        {
            std::vector<Figures> runs;
            for (int i = 0; i < 5; ++i)
                runs.push_back (run (each.c, blockSize));
            const auto median = [&runs] (double Figures::*figure)
            {
                std::vector<double> values;
                for (const auto& r : runs)
                    values.push_back (r.*figure);
                std::sort (values.begin(), values.end());
                return values[values.size() / 2];
            };
            const Figures f{median (&Figures::median), median (&Figures::p999), median (&Figures::max)};
            std::printf ("%-10s %6d %9.1f %9.1f %9.1f\n", each.name, blockSize, f.median, f.p999, f.max);
        }
    return 0;
}
