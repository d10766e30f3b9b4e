#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The saved state: the parameter tree as single-line XML inside JUCE's binary envelope
    (magic "VC2!", little-endian length, UTF-8 text, zero byte). Message thread (or another
    non-audio thread); both directions hold the tree's lock while they touch it. */
namespace StateBlock
{
/** Replaces dest with the block for the tree's current parameter values, plus `extra` as a child
    of the root when it is valid (what an instance keeps beside its parameters). */
void write (juce::AudioProcessorValueTreeState& parameters,
            juce::MemoryBlock& dest,
            const juce::ValueTree& extra = {});

/** Restores from a block. A malformed block (too short, wrong magic, non-positive length, no XML,
    another root tag) is ignored and leaves everything as it was. Returns whether it was applied. */
bool read (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

/** As above; a child of the root of extraType is taken out of the restored tree (so it never stays
    in the parameters' tree) and handed back in extra, invalid when the block has none. */
bool read (juce::AudioProcessorValueTreeState& parameters,
           const void* data,
           int sizeInBytes,
           const juce::Identifier& extraType,
           juce::ValueTree& extra);

/** Whether a block would be restored (read's checks, without a processor). */
bool isWellFormed (const void* data, int sizeInBytes);

/** The root tag of every block. */
inline constexpr const char* rootTag = "KlevSaturation";
} // namespace StateBlock
