/*
 * Chooses a reader for an audio file by its first twelve bytes, and offers a generated demo signal
 * through the same interface. openAudioInput() sets the error text itself when the file is
 * missing, can't be opened or isn't recognised; otherwise it passes file and error on to the PCM
 * or FLAC reader. DemoInput makes its whole signal on construction and read() copies it out piece
 * by piece.
 */
#include "tools/render/AudioInput.h"

#include "tools/render/DemoSignal.h"
#include "tools/render/FlacFileInput.h"
#include "tools/render/PcmFileInput.h"

namespace
{
class DemoInput final : public AudioInput
{
public:
    DemoInput()
        : audio (makeDemoSignal (48000.0))
    {
        numChannels = audio.getNumChannels();
        sampleRate = 48000.0;
        format = {24, false};
        expectedFrames = audio.getNumSamples();
    }

    int read (float* const* destination, int numFrames) override
    {
        // With 100 frames left and 512 asked for, this returns 100, and 0 from then on.
        const auto n = std::min (numFrames, audio.getNumSamples() - position);
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (audio.getReadPointer (ch, position), n, destination[ch]);
        position += n;
        return n;
    }

private:
    juce::AudioBuffer<float> audio;
    int position = 0;
};
} // namespace

std::unique_ptr<AudioInput> openAudioInput (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return nullptr;
    }

    // Zeroed, so that a file shorter than twelve bytes leaves zeros that match none of the names.
    char magic[12] = {};
    if (auto stream = file.createInputStream())
        stream->read (magic, sizeof (magic));
    else
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }

    const auto startsWith = [&] (const char* text, int at = 0)
    { return std::memcmp (magic + at, text, std::strlen (text)) == 0; };

    // RIFF and FORM can hold other things than audio, so the type at byte 8, after the four size
    // bytes, is checked too.
    if ((startsWith ("RIFF") || startsWith ("RF64")) && startsWith ("WAVE", 8))
        return PcmFileInput::open (file, PcmFileInput::Kind::wav, error);
    if (startsWith ("FORM") && (startsWith ("AIFF", 8) || startsWith ("AIFC", 8)))
        return PcmFileInput::open (file, PcmFileInput::Kind::aiff, error);
    // An ID3 tag can stand before other kinds of audio as well; FlacFileInput::open has to tell.
    if (startsWith ("fLaC") || startsWith ("ID3"))
        return FlacFileInput::open (file, error);

    error = "cannot read " + file.getFullPathName() + " as WAV, AIFF or FLAC audio";
    return nullptr;
}

std::unique_ptr<AudioInput> makeDemoInput()
{
    return std::make_unique<DemoInput>();
}

juce::String describeLength (juce::int64 frames, double sampleRate)
{
    return juce::String (frames) + " frames (" + juce::String (static_cast<double> (frames) / sampleRate, 1)
           + " s)";
}
