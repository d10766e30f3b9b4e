/*
 * Synthesises eight seconds of stereo audio, each sample the sum of bass, pad, kick and hat
 * computed from the time t. The channels differ just in the levels of pad and hat.
 */
#include "tools/render/DemoSignal.h"

#include <cmath>

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    constexpr double seconds = 8.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const auto length = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> audio (2, length);
    // The fixed seed makes the hat's noise the same on each run.
    juce::Random random (1234);

    const double bassNotes[] = {55.0, 55.0, 65.41, 49.0};  // A1 A1 C2 G1
    const double chord[] = {220.0, 261.63, 329.63, 392.0}; // Am7
    const auto beat = 0.5;                                 // 120 BPM

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        // A bar lasts 2 s, so t = 5 gives bar 2, the 65.41 Hz note.
        const auto bar = static_cast<int> (t / (4 * beat)) % 4;
        const auto inBeat = std::fmod (t, beat);

        const auto bass = 0.35 * std::sin (twoPi * bassNotes[bar] * t) * std::exp (-inBeat * 3.0);
        // Rises from 0 to 1 at 4 s and is back near 0 at the end.
        const auto swell = 0.5 - 0.5 * std::cos (twoPi * t / seconds);
        double pad = 0.0;
        for (const auto f : chord)
            pad += std::sin (twoPi * f * t + f);
        pad *= 0.06 * swell;

        const auto kick = inBeat < 0.15
                              ? 0.5 * std::sin (twoPi * (50.0 + 80.0 * std::exp (-inBeat * 40.0)) * inBeat)
                                    * std::exp (-inBeat * 25.0)
                              : 0.0;
        // Shifted by half a beat: 0 at t = 0.25, 0.75 and so on.
        const auto offBeat = std::fmod (t + beat * 0.5, beat);
        const auto hat =
            offBeat < 0.05 ? 0.12 * (2.0 * random.nextDouble() - 1.0) * std::exp (-offBeat * 90.0) : 0.0;

        const auto left = bass + pad + kick + hat * 0.7;
        const auto right = bass + 0.9 * pad + kick + hat;
        audio.setSample (0, i, static_cast<float> (left));
        audio.setSample (1, i, static_cast<float> (right));
    }
    return audio;
}
