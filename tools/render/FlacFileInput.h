#pragma once

#include <array>
#include <vector>

#include "tools/render/AudioInput.h"

/** A FLAC file, decoded frame by frame with libFLAC until the stream really ends.

    The length in the stream header is only a claim (and 0 means "unknown"), so it sets nothing
    but the progress bar; the render ends when the decoder has no more frames. Anything else
    that stops the decoder (a read error, no memory) or leaves a hole in the timeline (frames
    lost that it did not fill with silence, which would bring all that follows early) is a read
    error, never an early end. */
class FlacFileInput final : public AudioInput
{
public:
    static std::unique_ptr<AudioInput> open (const juce::File& file, juce::String& error);

    /** Decodes from any stream; name is what messages call it. A read that yields nothing
        before the stream is exhausted counts as a read error. */
    static std::unique_ptr<AudioInput>
        open (std::unique_ptr<juce::InputStream> stream, const juce::String& name, juce::String& error);

    ~FlacFileInput() override;

    int read (float* const* destination, int numFrames) override;
    std::optional<juce::String> getHeaderWarning() const override;
    std::optional<juce::String> getReadError() const override { return readError; }

    /** The decoder and what it hands over, as its callbacks see it. */
    struct Decoded;

private:
    FlacFileInput();
    void decodeMore();

    std::unique_ptr<Decoded> decoded;
    int fifoStart = 0;
    juce::int64 framesRead = 0;
    bool ended = false;
    std::optional<juce::String> readError;
    juce::String name;
};
