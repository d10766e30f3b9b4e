#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The saved state: the parameter tree as single-line XML inside JUCE's binary envelope
    (magic "VC2!", little-endian length, UTF-8 text, zero byte). Message thread (or another
    non-audio thread); both directions hold the tree's lock while they touch it. */
namespace StateBlock
{
/** Replaces dest with the block for the tree's current parameter values. */
void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& dest);

/** Restores from a block. A malformed block (too short, wrong magic, non-positive length, no XML,
    another root tag) is ignored and leaves everything as it was. Returns whether it was applied. */
bool read (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);
} // namespace StateBlock
