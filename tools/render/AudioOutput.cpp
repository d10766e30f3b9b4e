/*
 * Writes audio to a temporary file and puts it in the target's place only when commit() succeeds.
 * create() builds the chain: a format writer owns a CheckedFileStream, which owns the file stream.
 * write() quantises blocks for integer formats, or passes float bits through, and hands them to
 * the writer. The failure flag belongs to AudioOutput rather than to the stream, so it can still
 * be read after the writer has been deleted along with its stream. Without a commit the target
 * stays as it was.
 */
#include "tools/render/AudioOutput.h"

#include "tools/render/AifcFloatWriter.h"

namespace
{
/** A file stream that remembers a failed write, including the ones a writer makes when it is
    deleted (its final header), which nobody could check otherwise. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    // Keeps a reference to the flag, so the flag's owner has to outlive the stream.
    CheckedFileStream (std::unique_ptr<juce::FileOutputStream> file, bool& failedFlag)
        : inner (std::move (file))
        , failed (failedFlag)
    {
    }

    ~CheckedFileStream() override
    {
        // FileOutputStream buffers its data, so bytes it accepted earlier may fail only when they
        // are flushed. The status is read after that flush and before the file closes.
        inner->flush();
        if (inner->getStatus().failed())
            failed = true;
    }

    void flush() override { inner->flush(); }
    // Passed on because writers seek back to fill in their headers.
    bool setPosition (juce::int64 position) override { return inner->setPosition (position); }
    juce::int64 getPosition() override { return inner->getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        const auto ok = inner->write (data, numBytes);
        if (! ok)
            failed = true;
        return ok;
    }

private:
    std::unique_ptr<juce::FileOutputStream> inner;
    bool& failed;
};

// The writer that is returned owns the stream. On nullptr the stream still belongs to the caller,
// who must delete it.
juce::AudioFormatWriter* makeWriter (
    juce::OutputStream* stream, Container container, SampleFormat format, double rate, int channels)
{
    const auto numChannels = static_cast<unsigned> (channels);
    switch (container)
    {
        case Container::wav:
            return juce::WavAudioFormat().createWriterFor (stream, rate, numChannels, format.bits, {}, 0);
        case Container::aiff:
            // Float AIFF needs the project's own writer; JUCE's handles the integer depths.
            if (format.isFloat)
                return new AifcFloatWriter (stream, rate, numChannels);
            return juce::AiffAudioFormat().createWriterFor (stream, rate, numChannels, format.bits, {}, 0);
        case Container::flac:
            return juce::FlacAudioFormat().createWriterFor (stream, rate, numChannels, format.bits, {}, 5);
    }
    return nullptr;
}
} // namespace

// TemporaryFile picks a name beside the target, so the move in commit() stays within one folder.
// Nothing is opened yet.
AudioOutput::AudioOutput (const juce::File& targetFile, int channels)
    : target (targetFile)
    , temporary (targetFile)
    , numChannels (channels)
{
}

AudioOutput::~AudioOutput()
{
    writer.reset(); // closes the temporary file before TemporaryFile deletes it
}

std::unique_ptr<AudioOutput> AudioOutput::create (const juce::File& target,
                                                  Container container,
                                                  SampleFormat format,
                                                  double sampleRate,
                                                  int numChannels,
                                                  juce::String& error)
{
    if (! target.getParentDirectory().isDirectory())
    {
        error = "the output folder does not exist: " + target.getParentDirectory().getFullPathName();
        return nullptr;
    }

    // From here on, an early return destroys output, and its TemporaryFile deletes whatever was
    // created.
    std::unique_ptr<AudioOutput> output (new AudioOutput (target, numChannels));
    auto file = std::make_unique<juce::FileOutputStream> (output->temporary.getFile());
    if (! file->openedOk())
    {
        error = "cannot write to " + target.getParentDirectory().getFullPathName();
        return nullptr;
    }
    // A raw pointer, because the writer takes ownership if one can be made.
    auto* stream = new CheckedFileStream (std::move (file), output->writeFailed);
    output->writer.reset (makeWriter (stream, container, format, sampleRate, numChannels));
    if (output->writer == nullptr)
    {
        // No writer took the stream. It goes before output does, since its destructor may still
        // set output's flag and the temporary file should be closed before it is deleted.
        delete stream;
        error = "cannot write " + describe (container, format) + " at " + juce::String (sampleRate) + " Hz";
        return nullptr;
    }

    // write() takes a missing quantiser as the sign of a float format.
    if (! format.isFloat)
        output->quantiser = std::make_unique<Quantiser> (format.bits);
    output->converted.resize (static_cast<size_t> (numChannels));
    output->bytesPerSample = format.isFloat ? 4 : format.bits / 8;
    // AIFF keeps its sizes in 32 bits. The 256 bytes held back leave room for the header, of which
    // AifcFloatWriter needs 92. At 48 kHz, 24-bit stereo takes 288000 bytes a second, so the limit
    // comes after a little over four hours. The other containers get the largest 64-bit number, in
    // effect no limit.
    output->bytesLeft = container == Container::aiff ? 0xffffffffull - 256 : ~0ull;
    return output;
}

bool AudioOutput::write (const float* const* channels, int numFrames)
{
    // Widened before multiplying, so that a large block can't overflow an int. 4096 stereo frames
    // of 24 bits are 24576 bytes.
    const auto bytes = static_cast<juce::uint64> (numFrames) * static_cast<juce::uint64> (numChannels)
                       * static_cast<juce::uint64> (bytesPerSample);
    // Once set, this stays set: a smaller block that would still fit is refused too, so the file
    // has no gap. Returning before the subtraction also keeps bytesLeft from wrapping round.
    if (bytes > bytesLeft)
        tooLong = true;
    if (writeFailed || tooLong)
        return false;
    bytesLeft -= bytes;

    // Room for two channels and a closing null pointer, which JUCE's writers take as the end of
    // the list.
    const int* samples[3] = {};
    if (quantiser == nullptr)
    {
        // Float formats take the floats' bits as they are.
        for (int ch = 0; ch < numChannels; ++ch)
            samples[ch] = reinterpret_cast<const int*> (channels[ch]);
    }
    else
    {
        int* destination[2] = {};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& buffer = converted[static_cast<size_t> (ch)];
            // The buffers grow to the largest block seen and are then used again, so steady block
            // sizes cause no further allocation.
            if (buffer.size() < static_cast<size_t> (numFrames))
                buffer.resize (static_cast<size_t> (numFrames));
            destination[ch] = buffer.data();
            samples[ch] = buffer.data();
        }
        quantiser->convert (channels, destination, numChannels, numFrames);
    }
    // The flag is checked as well as the result, in case a stream write failed without the writer
    // reporting it.
    return writer->write (samples, numFrames) && ! writeFailed;
}

juce::String AudioOutput::getWriteError() const
{
    // Tested first, because passing the limit is no disk error and needs different advice.
    if (tooLong)
        return target.getFileName() + " would pass the 4 GB an AIFF file can hold: write WAV or FLAC instead";
    return "writing " + target.getFullPathName() + " failed (disk full?)";
}

std::optional<juce::String> AudioOutput::commit()
{
    writer.reset(); // writes the final header (WAV, AIFF) or stream info (FLAC)
    // Only meaningful after the reset above, as the last header and the last flush can fail too.
    // The writer is gone now, so write() must not be called after commit().
    if (writeFailed)
        return getWriteError();
    // Replaces a target that already exists. The temporary file has to be closed by now, which the
    // reset saw to.
    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot move the rendered file to " + target.getFullPathName();
    return std::nullopt;
}
