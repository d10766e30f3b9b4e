#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A built-in stereo demo: a bass line, a chord with a slow swell and a few drum-like hits,
    about 8 seconds, so the renderer has something to saturate on a fresh machine. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
