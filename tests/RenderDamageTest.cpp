// Damaged files: a header may claim more audio than the file holds (or anything at all). The
// renderer renders what is really there, says so, and never works in proportion to the claim.
#include <functional>

#include "tests/RenderTestSupport.h"

using namespace render_test;

namespace
{
constexpr int wavFrames = 1000, aiffFrames = 1000, flacFrames = 10000;

/** Small valid files, made the way the tests make every input, and where their fields are. */
struct Specimen
{
    const char* extension;
    juce::MemoryBlock bytes;
    int frames = 0;
    int bytesPerFrame = 0;
    size_t lengthField = 0; // WAV "data" / AIFF "SSND" size; FLAC: STREAMINFO's header
    size_t dataStart = 0;   // the first sample byte (WAV, AIFF)
    size_t framesField = 0; // AIFF: COMM's frame count
    size_t formatField = 0; // WAV "fmt " / AIFF "COMM" size
};

// Scans byte by byte from offset 12, past the outer id, size and form type, without following
// chunk sizes, so the first match wins. It returns the offset of the id itself, and callers add 4
// to reach the size field. A missing id is recorded as a test failure and gives 0.
size_t findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 12; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, id, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

// Writes valid.<extension> into the folder, loads its bytes and notes where the fields to damage
// lie. The file stays on disk because the first test reads it again as the intact reference. The
// fixed noise seed makes the same samples on each run.
Specimen makeSpecimen (const TempFolder& temp, const char* extension)
{
    Specimen specimen;
    specimen.extension = extension;
    const auto file = temp.dir.getChildFile (juce::String ("valid.") + extension);
    const juce::String kind (extension);
    specimen.frames = kind == "flac" ? flacFrames : kind == "wav" ? wavFrames : aiffFrames;
    const auto bits = kind == "wav" ? 24 : 16;
    writeAudio (file, noise (2, specimen.frames, 0.5f, 21), 48000.0, bits);
    file.loadFileAsData (specimen.bytes);
    // Two channels: 2 * 24 / 8 = 6 bytes for WAV and 2 * 16 / 8 = 4 for AIFF. For FLAC this is the
    // decoded size only, as its frames are compressed in the file.
    specimen.bytesPerFrame = 2 * bits / 8;
    if (kind == "wav")
    {
        specimen.lengthField = findChunk (specimen.bytes, "data") + 4;
        // In WAV the samples follow the 4-byte size directly.
        specimen.dataStart = specimen.lengthField + 4;
        specimen.formatField = findChunk (specimen.bytes, "fmt ") + 4;
    }
    else if (kind == "aiff")
    {
        specimen.lengthField = findChunk (specimen.bytes, "SSND") + 4;
        // SSND puts a 4-byte offset and a 4-byte block size between its own size field and the
        // samples, hence 4 + 4 + 4 = 12.
        specimen.dataStart = specimen.lengthField + 12;
        specimen.formatField = findChunk (specimen.bytes, "COMM") + 4;
        // COMM's 4-byte size is followed by a 2-byte channel count, so the frame count starts 6
        // bytes after the size field.
        specimen.framesField = specimen.formatField + 6;
    }
    else
    {
        specimen.lengthField = 4; // the STREAMINFO block's header: last-block flag, type, 24-bit length
    }
    return specimen;
}

using Mutation = std::function<void (juce::MemoryBlock&)>;

// Returns a closure holding its own copies of offset and value, so it can be stored in a table and
// run later. The low byte goes first: 0xa0000000 is written as 00 00 00 a0. The block must already
// reach offset + 4, since nothing is resized here.
Mutation littleEndian32 (size_t offset, juce::uint32 value)
{
    return [=] (juce::MemoryBlock& b)
    {
        for (size_t i = 0; i < 4; ++i)
            b[offset + i] = (char) ((value >> (8 * i)) & 0xff);
    };
}

// The same for AIFF's byte order: the shifts run 24, 16, 8, 0, so 0x7fffffff is written as 7f ff
// ff ff.
Mutation bigEndian32 (size_t offset, juce::uint32 value)
{
    return [=] (juce::MemoryBlock& b)
    {
        for (size_t i = 0; i < 4; ++i)
            b[offset + i] = (char) ((value >> (8 * (3 - i))) & 0xff);
    };
}

Mutation truncateTo (size_t size)
{
    // The minimum keeps setSize from growing the block when the requested size exceeds what is
    // there.
    return [=] (juce::MemoryBlock& b) { b.setSize (std::min (size, b.getSize())); };
}

/** STREAMINFO's 36-bit total, the low bits of the big-endian 64-bit word at offset 18. */
Mutation flacTotal (juce::uint64 total)
{
    return [=] (juce::MemoryBlock& b)
    {
        auto word = juce::ByteOrder::bigEndianInt64 (static_cast<const char*> (b.getData()) + 18);
        // The upper 28 bits of the word hold the sample rate, channel count and bit depth, and the
        // mask keeps them so that only the total is falsified. Offset 18 is the 4-byte marker, the
        // 4-byte block header and 10 bytes of block and frame size limits.
        word = (word & ~0xfffffffffull) | (total & 0xfffffffffull);
        for (size_t i = 0; i < 8; ++i)
            b[18 + i] = (char) ((word >> (8 * (7 - i))) & 0xff);
    };
}

struct Rendered
{
    Run run;
    // Empty when the renderer left no output file, and also when the output could not be read
    // back.
    std::optional<Audio> audio;
};

// Damages a copy of the specimen, so one specimen serves many mutations, then renders it and reads
// back whatever was written. Bypass is on so that the result can be compared with the input bit
// for bit.
Rendered renderMutated (const TempFolder& temp, const Specimen& specimen, const Mutation& mutate)
{
    auto bytes = specimen.bytes;
    mutate (bytes);
    const auto in = temp.dir.getChildFile (juce::String ("damaged.") + specimen.extension);
    const auto out = temp.dir.getChildFile (juce::String ("out.") + specimen.extension);
    // The output name is reused by each call for the same format, so an old file has to go first
    // or a failed run would seem to have produced audio.
    out.deleteFile();
    in.replaceWithData (bytes.getData(), bytes.getSize());
    Rendered rendered;
    rendered.run = runRenderer ({in.getFullPathName(), "--bypass", "Bypass", "-o", out.getFullPathName()});
    if (out.existsAsFile())
        rendered.audio = readAudio (out);
    return rendered;
}
} // namespace

TEST (RenderDamage, aHeaderClaimingMoreThanTheFileHoldsRendersWhatIsThere)
{
    TempFolder temp;
    const auto wav = makeSpecimen (temp, "wav");
    const auto aiff = makeSpecimen (temp, "aiff");
    const auto flac = makeSpecimen (temp, "flac");
    // Cuts 3 bytes into a 6-byte frame: 600 whole frames remain, 3603 bytes of samples in all, and
    // the half frame must not be counted.
    const auto wavPartial = wav.dataStart + 600 * (size_t) wav.bytesPerFrame + 3;

    struct Case
    {
        const char* name;
        const Specimen& specimen;
        Mutation mutate;
        int frames; // -1: some, fewer than the specimen's
        const char* message;
    };
    const Case cases[] = {
        {"WAV data chunk claiming 2.7 GB",
         wav,
         littleEndian32 (wav.lengthField, 0xa0000000u),
         wavFrames,
         "header is wrong"},
        {"WAV of unknown length",
         wav,
         littleEndian32 (wav.lengthField, 0xffffffffu),
         wavFrames,
         "gives no length"},
        {"WAV cut in the middle of a frame", wav, truncateTo (wavPartial), 600, "header is wrong"},
        {"AIFF claiming 2 GB",
         aiff,
         [&] (juce::MemoryBlock& b)
         {
             // Each call builds a mutation and applies it at once. Both the frame count and the
             // chunk size are raised, so neither field still gives away the true length.
             bigEndian32 (aiff.framesField, 0x7fffffff) (b);
             bigEndian32 (aiff.lengthField, 0xfffffff0u) (b);
         },
         aiffFrames,
         "header is wrong"},
        {"FLAC claiming 2^36 frames", flac, flacTotal (0xfffffffffull), flacFrames, "header is wrong"},
        {"FLAC cut short", flac, truncateTo (flac.bytes.getSize() / 2), -1, "header is wrong"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rendered = renderMutated (temp, c.specimen, c.mutate);
        ASSERT_EQ (rendered.run.exitCode, 0) << rendered.run.output;
        EXPECT_TRUE (rendered.run.output.contains (c.message)) << rendered.run.output;
        ASSERT_TRUE (rendered.audio);
        const auto frames = rendered.audio->length();
        // Half of a compressed file does not correspond to a known number of frames, so the
        // shortened FLAC is only held to a range: some audio, but less than the full 10000 frames.
        if (c.frames >= 0)
            EXPECT_EQ (frames, c.frames);
        else
            EXPECT_TRUE (frames > 0 && frames < c.specimen.frames) << frames;
        // The count in the message has to agree with the length of the file written; either of the
        // two phrasings will do.
        EXPECT_TRUE (rendered.run.output.contains ("holds " + juce::String (frames) + " frames")
                     || rendered.run.output.contains ("rendered the " + juce::String (frames) + " frames"))
            << rendered.run.output;

        // What was rendered is the start of the intact file, bit for bit.
        const auto intactFile = temp.dir.getChildFile (juce::String ("valid.") + c.specimen.extension);
        auto intact = readAudio (intactFile);
        ASSERT_TRUE (intact);
        // sameSamples refuses unequal lengths, so the reference is cut to the rendered length.
        // Both forms need it: length() comes from the float buffer, while the comparison runs over
        // the raw integers.
        intact->samples.setSize (intact->samples.getNumChannels(), frames, true);
        for (auto& channel : intact->raw)
            channel.resize ((size_t) frames);
        EXPECT_TRUE (sameSamples (*intact, *rendered.audio));
    }
}

TEST (RenderDamage, aFileWithNoUsableAudioIsAClearError)
{
    TempFolder temp;
    const auto wav = makeSpecimen (temp, "wav");
    const auto flac = makeSpecimen (temp, "flac");
    // Unlike the damaged files below, this one has an honest header that declares zero frames.
    writeAudio (temp / "empty.wav", juce::AudioBuffer<float> (2, 0), 48000.0, 16);

    // Three ways to have a header but no audio: a WAV that ends where its samples would begin, a
    // WAV whose samples are present but whose data size is 0, and a FLAC cut to 42 bytes, which is
    // the marker (4), the block header (4) and STREAMINFO (34).
    for (const auto& [specimen, mutate] :
         {std::pair<const Specimen&, Mutation> (wav, truncateTo (wav.dataStart)),
          std::pair<const Specimen&, Mutation> (wav, littleEndian32 (wav.lengthField, 0)),
          std::pair<const Specimen&, Mutation> (flac, truncateTo (42))})
    {
        const auto rendered = renderMutated (temp, specimen, mutate);
        EXPECT_EQ (rendered.run.exitCode, 1) << rendered.run.output;
        EXPECT_TRUE (rendered.run.output.contains ("holds no audio")) << rendered.run.output;
        EXPECT_FALSE (rendered.audio);
    }
    const auto run = runRenderer ({temp.path ("empty.wav"), "-o", temp.path ("out.wav")});
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("holds no audio")) << run.output;
}

TEST (RenderDamage, corruptedLengthsNeverCrashNorRenderMoreThanTheFileHolds)
{
    TempFolder temp;
    const auto wav = makeSpecimen (temp, "wav");
    const auto aiff = makeSpecimen (temp, "aiff");
    const auto flac = makeSpecimen (temp, "flac");

    // Holds pointers to the three specimens above, which live until the test ends, so the list can
    // mix formats without copying their bytes.
    std::vector<std::pair<const Specimen*, Mutation>> mutations;
    // Besides tiny sizes, these straddle the signed 32-bit limit (0x7fffffff and 0x80000000) and
    // reach the unsigned one, where adding a header size or padding would wrap around.
    const juce::uint32 sizes[] =
        {0, 1, 2, 7, 17, 0x7fffffff, 0x80000000u, 0xa0000000u, 0xfffffffeu, 0xffffffffu};
    for (const auto size : sizes)
    {
        mutations.push_back ({&wav, littleEndian32 (4, size)}); // RIFF
        mutations.push_back ({&wav, littleEndian32 (wav.formatField, size)});
        mutations.push_back ({&wav, littleEndian32 (wav.lengthField, size)});
        mutations.push_back ({&aiff, bigEndian32 (4, size)}); // FORM
        mutations.push_back ({&aiff, bigEndian32 (aiff.formatField, size)});
        mutations.push_back ({&aiff, bigEndian32 (aiff.framesField, size)});
        mutations.push_back ({&aiff, bigEndian32 (aiff.lengthField, size)});
        mutations.push_back ({&aiff, bigEndian32 (aiff.lengthField + 4, size)}); // SSND's offset
    }
    // STREAMINFO is 34 bytes long, so 33 and 35 miss by one, and 0xffffff is the most that 24 bits
    // can claim. The bytes written are 5 to 7, leaving the flag and type in byte 4 alone.
    for (const juce::uint32 length : {0u, 1u, 33u, 35u, 0xffffffu})
        mutations.push_back ({&flac,
                              [length] (juce::MemoryBlock& b)
                              {
                                  for (size_t i = 0; i < 3; ++i)
                                      b[5 + i] = (char) ((length >> (8 * (2 - i))) & 0xff);
                              }});
    // One frame off in either direction, the 36-bit maximum, and 0, which in FLAC means that the
    // total is unknown.
    for (const juce::uint64 total :
         {0ull, 1ull, (juce::uint64) flacFrames - 1, (juce::uint64) flacFrames + 1, 0xfffffffffull})
        mutations.push_back ({&flac, flacTotal (total)});
    mutations.push_back (
        {&flac, [] (juce::MemoryBlock& b) { b[4] = (char) (b[4] & 0x7f); }}); // not the last block
    // Fraction 0.0 leaves an empty file, while 0.999 loses only the tail.
    for (const auto* specimen : {&wav, &aiff, &flac})
        for (const auto fraction : {0.0, 0.01, 0.05, 0.3, 0.999})
            mutations.push_back (
                {specimen, truncateTo ((size_t) (fraction * (double) specimen->bytes.getSize()))});

    for (size_t i = 0; i < mutations.size(); ++i)
    {
        const auto& [specimen, mutate] = mutations[i];
        SCOPED_TRACE (juce::String (specimen->extension) + " mutation " + juce::String ((int) i));
        const auto rendered = renderMutated (temp, *specimen, mutate);
        // With arbitrary damage either outcome is acceptable, success or a reported error; the
        // checks that follow depend on which it was. Any other code, including the -1 of a
        // renderer that did not start, ends the test.
        ASSERT_TRUE (rendered.run.exitCode == 0 || rendered.run.exitCode == 1) << rendered.run.output;
        if (rendered.run.exitCode == 1)
        {
            EXPECT_TRUE (rendered.run.output.startsWith ("klev-render: ")) << rendered.run.output;
            EXPECT_FALSE (rendered.audio);
            continue;
        }
        ASSERT_TRUE (rendered.audio);
        EXPECT_GT (rendered.audio->length(), 0);
        // The bound is the true length, not the claimed one: a FLAC header promising 10001 frames
        // may still yield at most 10000.
        EXPECT_LE (rendered.audio->length(), specimen->frames);
    }
    // Nothing half-written was left behind.
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles, "*temp*"), 0);
}
