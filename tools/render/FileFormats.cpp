/*
 * Maps file names and typed words to containers and sample formats, picks the output's format and
 * puts it into words. The functions are stateless; a word that is not recognised gives nothing,
 * and the caller decides what that means.
 */
#include "tools/render/FileFormats.h"

std::optional<Container> containerForName (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return Container::wav;
    if (extension == ".aiff" || extension == ".aif")
        return Container::aiff;
    if (extension == ".flac")
        return Container::flac;
    return std::nullopt;
}

std::optional<Container> containerForWord (const juce::String& word)
{
    // Builds a made-up path, "wav" becoming "/x.wav", so that words and file names share one table
    // of extensions.
    return containerForName (juce::File ("/x." + word.trim()));
}

juce::String extensionFor (Container container)
{
    switch (container)
    {
        case Container::wav:
            return ".wav";
        case Container::aiff:
            return ".aiff";
        case Container::flac:
            return ".flac";
    }
    return ".wav";
}

std::optional<SampleFormat> sampleFormatForWord (const juce::String& word)
{
    const auto trimmed = word.trim().toLowerCase();
    if (trimmed == "16")
        return SampleFormat{16, false};
    if (trimmed == "24")
        return SampleFormat{24, false};
    if (trimmed == "32f")
        return SampleFormat{32, true};
    return std::nullopt;
}

bool canHold (Container container, SampleFormat format)
{
    return container != Container::flac || ! format.isFloat;
}

SampleFormat
    chooseOutputFormat (Container container, SampleFormat input, std::optional<SampleFormat> requested)
{
    // Returned without a look at the container; canHold() is the separate test for that.
    if (requested)
        return *requested;

    const auto deepest = container == Container::flac ? SampleFormat{24, false} : SampleFormat{32, true};
    if (input.isFloat || input.bits > 24)
        return deepest;

    // A 12-bit input becomes 16-bit. An 8-bit one stays 8-bit in WAV and AIFF but becomes 16-bit
    // in FLAC. Deeper input has returned above, so 24 matches at the latest.
    for (const auto bits : {8, 16, 24})
        if (input.bits <= bits && (bits > 8 || container != Container::flac))
            return {bits, false};
    return {24, false};
}

juce::String describe (Container container, SampleFormat format)
{
    // In the order of Container's enumerators, which index it.
    const char* names[] = {"WAV", "AIFF", "FLAC"};
    return juce::String (format.bits) + (format.isFloat ? "-bit float " : "-bit ")
           + names[static_cast<int> (container)];
}
