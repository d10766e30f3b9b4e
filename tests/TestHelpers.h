#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/Processor.h"

namespace testing_support
{
inline juce::RangedAudioParameter& param (SaturationProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}

/** Sets a parameter from a plain value, as a host or the editor would. */
inline void set (SaturationProcessor& p, const char* id, float plainValue)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

inline float get (SaturationProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

/** A stereo signal as two channel vectors. */
struct Stereo
{
    std::vector<float> left, right;
    int size() const { return static_cast<int> (left.size()); }
};

inline Stereo
    sine (int numSamples, double frequencyHz, double sampleRate, float amplitude, double phase = 0.0)
{
    Stereo s;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto angle = 2.0 * juce::MathConstants<double>::pi * frequencyHz * i / sampleRate + phase;
        s.left.push_back (amplitude * static_cast<float> (std::sin (angle)));
        s.right.push_back (amplitude * static_cast<float> (std::sin (angle + 0.7)));
    }
    return s;
}

/** An exponential sine sweep from 20 Hz to topFraction x the sample rate; the right channel a
    cosine at 1.3 times the phase, so the channels differ. */
inline Stereo sweep (int numSamples, double sampleRate, float amplitude, double topFraction)
{
    Stereo s;
    const auto f0 = 20.0, f1 = topFraction * sampleRate, duration = numSamples / sampleRate,
               k = std::log (f1 / f0);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto phase =
            2.0 * juce::MathConstants<double>::pi * f0 * duration / k * (std::exp (t / duration * k) - 1.0);
        s.left.push_back (amplitude * (float) std::sin (phase));
        s.right.push_back (amplitude * (float) std::cos (1.3 * phase));
    }
    return s;
}

inline Stereo noise (int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    Stereo s;
    for (int i = 0; i < numSamples; ++i)
    {
        s.left.push_back (amplitude * (2.0f * random.nextFloat() - 1.0f));
        s.right.push_back (amplitude * (2.0f * random.nextFloat() - 1.0f));
    }
    return s;
}

/** Runs a whole signal through the processor in blocks of the given sizes, cycling through them,
    returning the output. */
inline Stereo processInBlocks (SaturationProcessor& p, const Stereo& input, const std::vector<int>& sizes)
{
    Stereo output = input;
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < input.size();)
    {
        const auto n = std::min (sizes[next++ % sizes.size()], input.size() - start);
        juce::AudioBuffer<float> buffer (2, n);
        buffer.copyFrom (0, 0, input.left.data() + start, n);
        buffer.copyFrom (1, 0, input.right.data() + start, n);
        p.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, output.left.begin() + start);
        std::copy_n (buffer.getReadPointer (1), n, output.right.begin() + start);
        start += n;
    }
    return output;
}

/** Runs a whole signal through the processor in blocks of blockSize, returning the output. */
inline Stereo process (SaturationProcessor& p, const Stereo& input, int blockSize)
{
    return processInBlocks (p, input, {blockSize});
}

/** Samples [from, to) of a stereo signal, and two signals one after the other. */
inline Stereo slice (const Stereo& signal, int from, int to)
{
    return {{signal.left.begin() + from, signal.left.begin() + to},
            {signal.right.begin() + from, signal.right.begin() + to}};
}

inline Stereo joined (Stereo first, const Stereo& second)
{
    first.left.insert (first.left.end(), second.left.begin(), second.left.end());
    first.right.insert (first.right.end(), second.right.begin(), second.right.end());
    return first;
}

/** The largest difference, from sample `from` on, between the output's left channel and the
    input delayed by `latency` through the engine's DC blocker, computed in double precision: how
    far a nearly linear wet path lies from the reported latency. */
inline double
    worstAgainstDelayedAndDcBlocked (const Stereo& input, const Stereo& output, int latency, int from)
{
    double x1 = 0.0, y1 = 0.0, worst = 0.0;
    for (int i = 0; i < input.size(); ++i)
    {
        const double x = i >= latency ? input.left[(size_t) (i - latency)] : 0.0;
        const double y = (x - x1) + 0.9995 * y1;
        x1 = x;
        y1 = y;
        if (i >= from)
            worst = std::max (worst, std::abs (y - output.left[(size_t) i]));
    }
    return worst;
}

/** Settings that keep the wet path as close to linear as the design allows. */
inline void makeNearlyLinear (SaturationProcessor& p)
{
    set (p, ParamID::type, 2.0f); // Transistor: unit slope, no character filters
    set (p, ParamID::drive, 0.0f);
    set (p, ParamID::tone, 0.0f);
    set (p, ParamID::autogain, 0.0f);
    set (p, ParamID::mix, 100.0f);
    set (p, ParamID::out, 0.0f);
}
} // namespace testing_support
