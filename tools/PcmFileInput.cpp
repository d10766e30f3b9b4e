/*
 * Opens a WAV or AIFF file for block-by-block reading and limits it to the frames the file really
 * holds. Opening first locates the audio data in the raw stream, then gives a JUCE reader a view
 * that ends with that data, and finally compares the header's length with the bytes present. The
 * smaller of the two becomes the length that later reads count against. A wrong header is only a
 * warning, whereas a failed open returns null with the reason in the error string.
 */
#include "tools/PcmFileInput.h"

std::unique_ptr<AudioInput> PcmFileInput::open (const juce::File& file, Kind kind, juce::String& error)
{
    const auto kindName = kind == Kind::wav ? juce::String ("WAV") : juce::String ("AIFF");
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }

    const auto fileSize = file.getSize();
    const auto data = kind == Kind::wav ? findWavData (*stream, fileSize) : findAiffData (*stream, fileSize);
    if (! data)
    {
        error = file.getFullPathName() + " holds no audio: no " + (kind == Kind::wav ? "data" : "SSND")
                + " chunk within the file (damaged header?)";
        return nullptr;
    }

    // The chunk search has moved the stream, and the decoder has to parse the file from its first
    // byte.
    stream->setPosition (0);
    // The region takes ownership of the stream through the final true, and createReaderFor below
    // takes over the region, deleting it if no reader can be made. Nothing here may free either of
    // them.
    auto* region = new juce::SubregionStream (stream.release(), 0, data->start + data->availableBytes, true);
    std::unique_ptr<juce::AudioFormat> decoder;
    if (kind == Kind::wav)
        decoder = std::make_unique<juce::WavAudioFormat>();
    else
        decoder = std::make_unique<juce::AiffAudioFormat>();

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<AudioInput> created (new PcmFileInput());
    auto& input = static_cast<PcmFileInput&> (*created);
    input.reader.reset (decoder->createReaderFor (region, true));
    auto& reader = input.reader;
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as " + kindName + " audio (damaged header?)";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "only mono or stereo files can be rendered; " + file.getFileName() + " has "
                + juce::String (reader->numChannels) + " channels";
        return nullptr;
    }
    const auto bits = static_cast<int> (reader->bitsPerSample);
    // Written as a negated comparison so that a NaN rate is refused as well as zero or a negative
    // one.
    if (! (reader->sampleRate > 0.0) || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    {
        error = file.getFileName() + " has no usable sample rate or sample format";
        return nullptr;
    }

    // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes per frame. With 1003 bytes available the
    // division below yields 250 whole frames, and the 3 left-over bytes are dropped.
    const auto bytesPerFrame = static_cast<juce::int64> (reader->numChannels) * bits / 8;
    const auto holds = data->availableBytes / bytesPerFrame;
    const auto claimed = reader->lengthInSamples;
    input.length = std::min (claimed, holds);
    if (input.length <= 0)
    {
        error = file.getFullPathName() + " holds no audio";
        return nullptr;
    }
    reader->lengthInSamples = input.length; // JUCE would read zeros beyond it

    const auto rate = reader->sampleRate;
    // Tested before the comparison, so a placeholder length is not reported as a wrong claim.
    if (data->lengthUnknown)
        input.headerWarning = "its header gives no length (0xFFFFFFFF, as a recorder leaves it while still "
                              "writing); rendered the "
                              + describeLength (input.length, rate) + " the file holds";
    else if (claimed > holds)
        input.headerWarning = "its header is wrong: it claims " + describeLength (claimed, rate)
                              + " but the file holds " + describeLength (holds, rate) + "; rendered those";

    input.numChannels = static_cast<int> (reader->numChannels);
    input.sampleRate = rate;
    input.format = {bits, reader->usesFloatingPointData};
    input.expectedFrames = input.length;
    input.name = file.getFullPathName();
    return created;
}

int PcmFileInput::read (float* const* destination, int numFrames)
{
    // The minimum is taken in 64 bits and cannot exceed numFrames, so the narrowing is lossless.
    // At the end of the audio it becomes 0.
    const auto n = static_cast<int> (std::min<juce::int64> (numFrames, length - position));
    if (n <= 0 || readError)
        return 0;
    // A failed read leaves the position alone and sets readError, which makes later calls return 0
    // too. A caller tells failure from the end of the audio through getReadError.
    if (! reader->read (destination, numChannels, position, n))
    {
        readError = "reading " + name + " failed";
        return 0;
    }
    position += n;
    return n;
}
