// klev-render: runs audio files through the plug-in's own processor, offline.
#include <cstdio>
#include <unistd.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "plugin/Processor.h"
#include "tools/DemoSignal.h"
#include "tools/RenderOptions.h"

namespace
{
constexpr int blockSize = 512;

// Hands the exit code back so that main can report and leave in one statement: 1 for failures with
// files, 2 for bad options or settings.
int fail (const juce::String& message, int code = 1)
{
    std::fprintf (stderr, "klev-render: %s\n", message.toRawUTF8());
    return code;
}

/** A one-line progress bar, drawn only when stderr is a terminal. */
class Progress
{
public:
    // A total of at least 1 keeps the division in update() defined even when there is nothing to
    // render.
    explicit Progress (juce::int64 totalSamples)
        : total (std::max<juce::int64> (1, totalSamples))
        , enabled (isatty (2) != 0)
    {
    }

    // Redraws only when the whole percentage changes, so calling it after each block costs little.
    // The count is 64-bit, so multiplying by 100 does not overflow for long files.
    void update (juce::int64 done)
    {
        if (! enabled)
            return;
        const auto percent = static_cast<int> (100 * done / total);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        // The bar is 30 characters wide: 50 % gives 15 filled and 15 empty. The carriage return
        // below moves back to the line start, so each drawing covers the last, and finish() ends
        // the line.
        const auto filled = percent * 30 / 100;
        std::fprintf (stderr,
                      "\r[%s%s] %3d%%",
                      std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (30 - filled), '-').c_str(),
                      percent);
        std::fflush (stderr);
    }

    void finish()
    {
        if (enabled)
            std::fprintf (stderr, "\n");
    }

private:
    juce::int64 total;
    bool enabled;
    // No percentage equals -1, so the first update draws even at 0 %.
    int lastPercent = -1;
};

// The signal to render with its rate. The default rate is the one the demo signal is made at;
// readInput replaces it with the file's own.
struct Source
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

// Loads the whole file into memory. It returns nothing on success and a message on failure, so
// callers test the result as an error.
std::optional<juce::String> readInput (const juce::File& file, Source& source)
{
    if (! file.existsAsFile())
        return "no such file: " + file.getFullPathName();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read " + file.getFullPathName() + " as WAV, AIFF or FLAC audio";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "only mono or stereo files can be rendered; " + file.getFileName() + " has "
               + juce::String (reader->numChannels) + " channels";
    // AudioBuffer counts samples in int, so a longer file is refused before the narrowing cast
    // below.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->sampleRate <= 0)
        return file.getFileName() + " is too long or has no sample rate";

    source.sampleRate = reader->sampleRate;
    source.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    if (! reader->read (&source.audio, 0, source.audio.getNumSamples(), 0, true, true))
        return "reading " + file.getFullPathName() + " failed";
    return std::nullopt;
}

/** Runs the signal through the processor; the output is lined up with the input and as long. */
juce::AudioBuffer<float> render (SaturationProcessor& processor, const Source& source)
{
    const auto length = source.audio.getNumSamples();
    const auto inputChannels = source.audio.getNumChannels();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono()
                                              : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (source.sampleRate, blockSize);
    processor.prepareToPlay (source.sampleRate, blockSize);

    // Read only after prepareToPlay, because a processor may settle its latency while preparing
    // for the given rate.
    const auto latency = processor.getLatencySamples();
    const auto total = length + latency; // the tail flushes what the latency holds back
    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Progress progress (total);

    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter. With length 1000 and latency 100 the total is 1100, so
        // blocks start at 0, 512 and 1024 and the last holds 76 samples.
        const auto n = std::min (blockSize, total - start);
        // The last argument avoids reallocation, so a shorter final block reuses the same memory.
        block.setSize (2, n, false, false, true);
        // The block still holds the previous output. Clearing it gives silence after the input's
        // end and in the second channel of a mono source.
        block.clear();
        // In the same example the block at 512 takes the remaining 488 input samples, and the one
        // at 1024 gets 1000 - 1024 = -24, clamped to 0, so it is pure silence.
        const auto fromInput = std::clamp (length - start, 0, n);
        for (int ch = 0; ch < inputChannels; ++ch)
            block.copyFrom (ch, 0, source.audio, ch, start, fromInput);

        processor.processBlock (block, midi);

        // Output sample j of this block belongs to input position start + j - latency.
        const auto first = std::max (0, latency - start);
        // With latency 100 the first block skips 100 samples, so its sample 100 becomes output 0.
        // The last block ends at 1024 + 75 - 100 = 999, the final output sample. When the latency
        // exceeds a whole block, first lies past n and nothing is stored from that block.
        for (int j = first; j < n; ++j)
        {
            const auto position = start + j - latency;
            if (position >= length)
                break;
            output.setSample (0, position, block.getSample (0, j));
            output.setSample (1, position, block.getSample (1, j));
        }
        progress.update (start + n);
    }
    progress.finish();
    processor.releaseResources();
    return output;
}

// Returns nothing on success, otherwise a message. On an early return the TemporaryFile's
// destructor deletes the temporary file.
std::optional<juce::String>
    writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (! file.getParentDirectory().isDirectory())
        return "the output folder does not exist: " + file.getParentDirectory().getFullPathName();

    // Written next to the target and renamed at the end, so a failure leaves no partial file.
    juce::TemporaryFile temporary (file);
    {
        // The inner scope destroys the writer, and with it the stream, before the rename below, so
        // the file is complete and closed when it is moved.
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return "cannot write to " + file.getParentDirectory().getFullPathName();

        juce::WavAudioFormat wav;
        // The writer takes the stream over only if it is created. Until the null check has passed,
        // the unique_ptr must keep it, so release() comes afterwards; releasing earlier would leak
        // the stream on failure, and omitting it would delete the stream twice.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return "cannot create a WAV writer at " + juce::String (sampleRate) + " Hz";
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
            return "writing " + file.getFullPathName() + " failed (disk full?)";
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot move the rendered file to " + file.getFullPathName();
    return std::nullopt;
}
} // namespace

// Parses the options, applies the settings, loads or makes the signal, renders it and writes it,
// stopping at the first error.
int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce; // the parameter tree runs a timer

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    if (const auto error = parseRenderOptions (args, options))
        return fail (*error + "\n\n" + renderUsage(), 2);
    // Help is answered before a processor is built or any file is touched.
    if (options.showHelp)
    {
        std::printf ("%s", renderUsage().toRawUTF8());
        return 0;
    }

    SaturationProcessor processor;
    // Settings go in before render() calls prepareToPlay, so the processor is prepared with them
    // in place.
    for (const auto& [id, typed] : options.settings)
        if (const auto error = applySetting (*processor.parameters.getParameter (id), typed))
            return fail (*error, 2);

    Source source;
    // A default-constructed File means that no input was named, and the demo signal is rendered
    // instead.
    if (options.input == juce::File())
    {
        source.audio = makeDemoSignal (source.sampleRate);
    }
    else if (const auto error = readInput (options.input, source))
    {
        return fail (*error);
    }

    const auto rendered = render (processor, source);
    if (const auto error = writeWav (options.output, rendered, source.sampleRate))
        return fail (*error);

    juce::StringArray summary;
    // The values are read back from the parameters, so the summary shows what the processor holds,
    // in its own text form, instead of what was typed.
    for (const auto* id : ParamID::hostOrder)
    {
        auto* parameter = processor.parameters.getParameter (id);
        summary.add (juce::String (id) + " " + parameter->getCurrentValueAsText() + parameter->getLabel());
    }
    std::printf ("rendered %s (%.1f s at %g Hz; %s)\n",
                 options.output.getFullPathName().toRawUTF8(),
                 rendered.getNumSamples() / source.sampleRate,
                 source.sampleRate,
                 summary.joinIntoString (", ").toRawUTF8());
    return 0;
}
