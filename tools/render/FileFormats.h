#pragma once

#include <optional>

#include <juce_core/juce_core.h>

/** The file types the renderer writes, told apart by the output's name. */
enum class Container
{
    wav,
    aiff,
    flac
};

/** How samples are stored: integers of 8 to 32 bits, or 32-bit float; inputs may also be 64-bit float. */
struct SampleFormat
{
    int bits = 24;
    bool isFloat = false;

    bool operator== (const SampleFormat&) const = default;
};

/** The container a file name asks for (.wav, .aiff/.aif, .flac, any case), or nothing. */
std::optional<Container> containerForName (const juce::File& file);

/** The container a --format word names (wav, aiff, aif, flac), or nothing. */
std::optional<Container> containerForWord (const juce::String& word);

juce::String extensionFor (Container container);

/** --bits as typed: 16, 24 or 32f. */
std::optional<SampleFormat> sampleFormatForWord (const juce::String& word);

/** Whether the container can hold the format: FLAC holds integers of up to 24 bits only. */
bool canHold (Container container, SampleFormat format);

/** The output's sample format: the one asked for, or else the input's as closely as the container
    allows (float stays float, 64-bit float becoming 32-bit; integers keep their depth, rounded up
    to one the container writes; 32-bit integers become float, or 24-bit in FLAC, the deepest it
    goes). */
SampleFormat
    chooseOutputFormat (Container container, SampleFormat input, std::optional<SampleFormat> requested);

/** "24-bit WAV", "32-bit float AIFF". */
juce::String describe (Container container, SampleFormat format);
