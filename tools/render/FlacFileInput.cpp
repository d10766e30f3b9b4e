/*
 * Decodes a FLAC stream into floats through libFLAC's callbacks. open() starts the decoder, runs
 * it through the metadata and checks what onMetadata() stored; read() then copies from a small
 * fifo and calls decodeMore() when that is empty, which steps the decoder so that onFrame()
 * refills it. The callbacks cannot return a reason, so they leave flags in the shared Decoded
 * object, and decodeMore() turns those and the decoder's state into a clean end or a read error.
 */
#include "tools/render/FlacFileInput.h"

#include <FLAC/stream_decoder.h>

namespace
{
// The FLAC format's own limit on a block's length.
constexpr int maxBlockSize = 65535;
// One step of the decoder can hand over two frames: the silence it puts in place of a frame lost
// to damage, then the frame it found after it.
constexpr int fifoSize = 2 * maxBlockSize;
} // namespace

// Its address is the client pointer given to libFLAC, so it must stay in place while the decoder
// lives; FlacFileInput keeps it on the heap for that.
struct FlacFileInput::Decoded
{
    FLAC__StreamDecoder* decoder = nullptr;
    std::unique_ptr<juce::InputStream> stream;
    bool haveStreamInfo = false;
    unsigned channels = 0, sampleRate = 0, bitsPerSample = 0;
    juce::uint64 claimedFrames = 0;

    std::array<std::vector<float>, 2> fifo{std::vector<float> (fifoSize), std::vector<float> (fifoSize)};
    // Frames written to the fifo by the current step. FlacFileInput::fifoStart counts those
    // already taken out.
    int fifoCount = 0;
    int damagedFrames = 0;
    bool unusableFrame = false;
    FLAC__uint64 nextSample = 0;           // where the next frame should start
    std::optional<FLAC__uint64> missingAt; // where one did not
};

namespace
{
FLAC__StreamDecoderReadStatus
    onRead (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    auto& stream = *static_cast<FlacFileInput::Decoded*> (client)->stream;
    // The cap of 1 MiB keeps the count within the int that stream.read() takes. Handing over fewer
    // bytes than asked for is allowed, as the decoder asks again.
    const auto wanted = static_cast<int> (std::min<size_t> (*bytes, 1 << 20));
    const auto got = wanted > 0 ? stream.read (buffer, wanted) : 0;
    if (got > 0)
    {
        *bytes = static_cast<size_t> (got);
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    *bytes = 0;
    // Nothing read short of the end is a failing disk or a vanished share, not the end.
    return stream.isExhausted() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__bool onEndOfFile (const FLAC__StreamDecoder*, void* client)
{
    return static_cast<FlacFileInput::Decoded*> (client)->stream->isExhausted();
}

FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*,
                                        const FLAC__Frame* frame,
                                        const FLAC__int32* const buffer[],
                                        void* client)
{
    auto& decoded = *static_cast<FlacFileInput::Decoded*> (client);
    const auto& header = frame->header;
    // Frames must agree with the channel count open() checked, as the fifo has just two channels,
    // and must fit behind what this step has already stored. The bit depth is bounded because the
    // scale below is derived from it.
    if (header.channels != decoded.channels || header.blocksize > maxBlockSize
        || decoded.fifoCount + static_cast<int> (header.blocksize) > fifoSize || header.bits_per_sample < 1
        || header.bits_per_sample > 32)
    {
        decoded.unusableFrame = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    // Each frame says which sample it starts at. The decoder fills a frame lost to damage with
    // silence once it has seen one before it, but not ahead of the first: a frame starting
    // anywhere else than where the last one ended would bring all that follows early.
    const auto first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                           ? header.number.sample_number
                           : FLAC__uint64{header.number.frame_number} * header.blocksize;
    // If the last frame ended at 4096 and this one starts at 12288, missingAt becomes 4096 and
    // decoding stops, rather than playing the later audio 8192 samples too soon.
    if (first != decoded.nextSample)
    {
        decoded.missingAt = decoded.nextSample;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    decoded.nextSample = first + header.blocksize;

    // The same scale JUCE reads integer files with: an n-bit code k is k / 2^(n-1).
    const auto scale = std::ldexp (1.0, 1 - static_cast<int> (header.bits_per_sample));
    const auto n = static_cast<int> (header.blocksize);
    // A 16-bit frame has the scale 2^-15, so code 16384 becomes 0.5. Samples go in behind
    // fifoCount, not at the front, since one step can deliver two frames.
    for (unsigned ch = 0; ch < header.channels; ++ch)
        for (int i = 0; i < n; ++i)
            decoded.fifo[ch][static_cast<size_t> (decoded.fifoCount + i)] =
                static_cast<float> (buffer[ch][i] * scale);
    decoded.fifoCount += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
{
    auto& decoded = *static_cast<FlacFileInput::Decoded*> (client);
    // The stream header is the one block used here; open() refuses a file in which it never turned
    // up.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const auto& info = metadata->data.stream_info;
    decoded.haveStreamInfo = true;
    decoded.channels = info.channels;
    decoded.sampleRate = info.sample_rate;
    decoded.bitsPerSample = info.bits_per_sample;
    decoded.claimedFrames = info.total_samples;
}

// Counts and lets the decoder look for the next frame by itself. The count ends up in
// getHeaderWarning(); whether audio was really lost is judged by onFrame() from the sample
// positions.
void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
{
    ++static_cast<FlacFileInput::Decoded*> (client)->damagedFrames;
}

/** Why the decoder stopped, for a state other than the end of the stream. */
juce::String describeStop (FLAC__StreamDecoderState state)
{
    if (state == FLAC__STREAM_DECODER_ABORTED)
        return "a read error";
    if (state == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR)
        return "out of memory";
    return FLAC__StreamDecoderStateString[state];
}

// The two states from which another step can still bring a frame. Both open() and decodeMore()
// treat other states as a stop, apart from the end of the stream.
bool isDecoding (FLAC__StreamDecoderState state)
{
    return state == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC || state == FLAC__STREAM_DECODER_READ_FRAME;
}
} // namespace

FlacFileInput::FlacFileInput()
    : decoded (std::make_unique<Decoded>())
{
}

FlacFileInput::~FlacFileInput()
{
    // Runs before the members are destroyed, so the stream and the client data still exist while
    // the decoder is taken down. The pointer is null when the decoder could not be created.
    if (decoded->decoder != nullptr)
        FLAC__stream_decoder_delete (decoded->decoder);
}

std::unique_ptr<AudioInput> FlacFileInput::open (const juce::File& file, juce::String& error)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }
    return open (std::move (stream), file.getFullPathName(), error);
}

std::unique_ptr<AudioInput> FlacFileInput::open (std::unique_ptr<juce::InputStream> stream,
                                                 const juce::String& name,
                                                 juce::String& error)
{
    // The constructor is private, so std::make_unique cannot reach it. From here on each early
    // return frees the decoder through the destructor.
    std::unique_ptr<FlacFileInput> input (new FlacFileInput());
    auto* decoded = input->decoded.get();
    // Must be in place before the decoder runs, as onRead() takes its bytes from here.
    decoded->stream = std::move (stream);
    decoded->decoder = FLAC__stream_decoder_new();
    if (decoded->decoder == nullptr)
    {
        error = "cannot start a FLAC decoder";
        return nullptr;
    }
    // The stream's checksum of the whole audio is not compared; damage shows through onError(),
    // onFrame() and the decoder's state instead.
    FLAC__stream_decoder_set_md5_checking (decoded->decoder, false);
    // The three null callbacks are seek, tell and length: the stream is read forwards only, so it
    // need not be seekable.
    if (FLAC__stream_decoder_init_stream (decoded->decoder,
                                          onRead,
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          onEndOfFile,
                                          onFrame,
                                          onMetadata,
                                          onError,
                                          decoded)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        error = "cannot open " + name;
        return nullptr;
    }

    // The result is not used, as the state read next tells more. The end of the stream is accepted
    // there: a file with a valid header and no frames opens, and its first read() returns 0.
    FLAC__stream_decoder_process_until_end_of_metadata (decoded->decoder);
    const auto state = FLAC__stream_decoder_get_state (decoded->decoder);
    if (! isDecoding (state) && state != FLAC__STREAM_DECODER_END_OF_STREAM)
    {
        error =
            "cannot read " + name + ": the FLAC decoder stopped in its header (" + describeStop (state) + ")";
        return nullptr;
    }
    // Also catches a stream that ended before its header block came. A sample rate of 0 must not
    // get through, as lengths are later described with it.
    if (! decoded->haveStreamInfo || decoded->sampleRate == 0 || decoded->bitsPerSample == 0)
    {
        error = "cannot read " + name + " as FLAC audio (damaged header?)";
        return nullptr;
    }
    if (decoded->channels < 1 || decoded->channels > 2)
    {
        error = "only mono or stereo files can be rendered; " + juce::File (name).getFileName() + " has "
                + juce::String (decoded->channels) + " channels";
        return nullptr;
    }

    input->numChannels = static_cast<int> (decoded->channels);
    input->sampleRate = decoded->sampleRate;
    input->format = {static_cast<int> (decoded->bitsPerSample), false};
    input->expectedFrames = static_cast<juce::int64> (decoded->claimedFrames); // 36 bits at most
    input->name = name;
    return input;
}

// Runs one decoder step, and is called only once the fifo has been emptied, since it starts by
// resetting it. The step may bring no frame at all; read() then simply calls again until there are
// frames, the end or an error.
void FlacFileInput::decodeMore()
{
    fifoStart = 0;
    decoded->fifoCount = 0;
    const auto carriesOn = FLAC__stream_decoder_process_single (decoded->decoder) != 0;
    const auto state = FLAC__stream_decoder_get_state (decoded->decoder);
    // The flags are tested as well as the state, so an end of stream reached after a refused frame
    // is not mistaken for a clean finish.
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM && ! decoded->unusableFrame && ! decoded->missingAt)
    {
        ended = true;
        return;
    }
    if (carriesOn && isDecoding (state))
        return;

    // Anything else is no end: what was decoded so far is not the file.
    ended = true;
    // The flags go first because they name the cause, while the decoder's state would say no more
    // than that it stopped.
    if (decoded->unusableFrame)
        readError = name + " is damaged: a frame does not match the stream's header";
    else if (decoded->missingAt)
        readError = name + " is damaged: audio is missing after "
                    + describeLength (static_cast<juce::int64> (*decoded->missingAt), sampleRate)
                    + " (frames skipped as unreadable)";
    else
        readError = "reading " + name + " stopped before the end of its audio: " + describeStop (state);
}

int FlacFileInput::read (float* const* destination, int numFrames)
{
    int done = 0;
    // With 4096 frames in the fifo and 1000 wanted, 1000 are copied and fifoStart moves to 1000
    // for the next call. The fifo is drained before ended is looked at, so the last frames are not
    // lost. When a step fails, whatever it left in the fifo is dropped, but frames copied before
    // it are still counted and returned.
    while (done < numFrames && ! readError)
    {
        const auto available = decoded->fifoCount - fifoStart;
        if (available <= 0)
        {
            if (ended)
                break;
            decodeMore();
            continue;
        }
        const auto n = std::min (available, numFrames - done);
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (decoded->fifo[static_cast<size_t> (ch)].data() + fifoStart,
                         n,
                         destination[ch] + done);
        fifoStart += n;
        done += n;
    }
    framesRead += done;
    return done;
}

// Compares the header's claim with the frames handed out so far, so it means something only after
// read() has reached the end; earlier it would report a sound file as short. A claim of 0 means
// the length is unknown and gives no note.
std::optional<juce::String> FlacFileInput::getHeaderWarning() const
{
    juce::StringArray notes;
    const auto claimed = static_cast<juce::int64> (decoded->claimedFrames);
    if (claimed != 0 && claimed != framesRead)
        notes.add ("its header is wrong: it claims " + describeLength (claimed, sampleRate)
                   + " but the file holds " + describeLength (framesRead, sampleRate) + "; rendered those");
    if (decoded->damagedFrames > 0)
        notes.add ("the decoder met " + juce::String (decoded->damagedFrames)
                   + " damaged spots and skipped or silenced them");
    if (notes.isEmpty())
        return std::nullopt;
    return notes.joinIntoString ("; ");
}
