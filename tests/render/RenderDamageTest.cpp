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

size_t findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 12; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, id, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << id << " chunk";
    return 0;
}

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
    specimen.bytesPerFrame = 2 * bits / 8;
    if (kind == "wav")
    {
        specimen.lengthField = findChunk (specimen.bytes, "data") + 4;
        specimen.dataStart = specimen.lengthField + 4;
        specimen.formatField = findChunk (specimen.bytes, "fmt ") + 4;
    }
    else if (kind == "aiff")
    {
        specimen.lengthField = findChunk (specimen.bytes, "SSND") + 4;
        specimen.dataStart = specimen.lengthField + 12;
        specimen.formatField = findChunk (specimen.bytes, "COMM") + 4;
        specimen.framesField = specimen.formatField + 6;
    }
    else
    {
        specimen.lengthField = 4; // the STREAMINFO block's header: last-block flag, type, 24-bit length
    }
    return specimen;
}

using Mutation = std::function<void (juce::MemoryBlock&)>;

/** A named set of byte changes applied to a file one after another. */
struct DamageCase
{
    const char* name;
    std::vector<Mutation> mutations;
};

Mutation littleEndian32 (size_t offset, juce::uint32 value)
{
    return [=] (juce::MemoryBlock& b)
    {
        for (size_t i = 0; i < 4; ++i)
            b[offset + i] = (char) ((value >> (8 * i)) & 0xff);
    };
}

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
    return [=] (juce::MemoryBlock& b) { b.setSize (std::min (size, b.getSize())); };
}

/** STREAMINFO's 36-bit total, the low bits of the big-endian 64-bit word at offset 18. */
Mutation flacTotal (juce::uint64 total)
{
    return [=] (juce::MemoryBlock& b)
    {
        auto word = juce::ByteOrder::bigEndianInt64 (static_cast<const char*> (b.getData()) + 18);
        word = (word & ~0xfffffffffull) | (total & 0xfffffffffull);
        for (size_t i = 0; i < 8; ++i)
            b[18 + i] = (char) ((word >> (8 * (7 - i))) & 0xff);
    };
}

struct Rendered
{
    Run run;
    std::optional<Audio> audio;
};

Rendered renderMutated (const TempFolder& temp, const Specimen& specimen, const Mutation& mutate)
{
    auto bytes = specimen.bytes;
    mutate (bytes);
    const auto in = temp.dir.getChildFile (juce::String ("damaged.") + specimen.extension);
    const auto out = temp.dir.getChildFile (juce::String ("out.") + specimen.extension);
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
        if (c.frames >= 0)
            EXPECT_EQ (frames, c.frames);
        else
            EXPECT_TRUE (frames > 0 && frames < c.specimen.frames) << frames;
        EXPECT_TRUE (rendered.run.output.contains ("holds " + juce::String (frames) + " frames")
                     || rendered.run.output.contains ("rendered the " + juce::String (frames) + " frames"))
            << rendered.run.output;

        // What was rendered is the start of the intact file, bit for bit.
        const auto intactFile = temp.dir.getChildFile (juce::String ("valid.") + c.specimen.extension);
        auto intact = readAudio (intactFile);
        ASSERT_TRUE (intact);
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
    writeAudio (temp / "empty.wav", juce::AudioBuffer<float> (2, 0), 48000.0, 16);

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

    std::vector<std::pair<const Specimen*, Mutation>> mutations;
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
    for (const juce::uint32 length : {0u, 1u, 33u, 35u, 0xffffffu})
        mutations.push_back ({&flac,
                              [length] (juce::MemoryBlock& b)
                              {
                                  for (size_t i = 0; i < 3; ++i)
                                      b[5 + i] = (char) ((length >> (8 * (2 - i))) & 0xff);
                              }});
    for (const juce::uint64 total :
         {0ull, 1ull, (juce::uint64) flacFrames - 1, (juce::uint64) flacFrames + 1, 0xfffffffffull})
        mutations.push_back ({&flac, flacTotal (total)});
    mutations.push_back (
        {&flac, [] (juce::MemoryBlock& b) { b[4] = (char) (b[4] & 0x7f); }}); // not the last block
    for (const auto* specimen : {&wav, &aiff, &flac})
        for (const auto fraction : {0.0, 0.01, 0.05, 0.3, 0.999})
            mutations.push_back (
                {specimen, truncateTo ((size_t) (fraction * (double) specimen->bytes.getSize()))});

    for (size_t i = 0; i < mutations.size(); ++i)
    {
        const auto& [specimen, mutate] = mutations[i];
        SCOPED_TRACE (juce::String (specimen->extension) + " mutation " + juce::String ((int) i));
        const auto rendered = renderMutated (temp, *specimen, mutate);
        ASSERT_TRUE (rendered.run.exitCode == 0 || rendered.run.exitCode == 1) << rendered.run.output;
        if (rendered.run.exitCode == 1)
        {
            EXPECT_TRUE (rendered.run.output.startsWith ("klev-render: ")) << rendered.run.output;
            EXPECT_FALSE (rendered.audio);
            continue;
        }
        ASSERT_TRUE (rendered.audio);
        EXPECT_GT (rendered.audio->length(), 0);
        EXPECT_LE (rendered.audio->length(), specimen->frames);
    }
    // Nothing half-written was left behind.
    EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles, "*temp*"), 0);
}

namespace
{
unsigned crc8 (const unsigned char* data, size_t size)
{
    unsigned crc = 0; // polynomial x^8 + x^2 + x + 1, as FLAC's frame headers use
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc << 1) ^ ((crc & 0x80) != 0 ? 0x07u : 0u)) & 0xff;
    }
    return crc;
}

/** The length of the FLAC frame header at b, without its CRC-8. */
size_t flacHeaderLength (const unsigned char* b)
{
    size_t length = 5; // sync, codes, and the first byte of the UTF-8 coded frame number
    for (auto lead = (unsigned char) (b[4] << 1); (lead & 0x80) != 0; lead = (unsigned char) (lead << 1))
        ++length;
    const auto blockCode = b[2] >> 4, rateCode = b[2] & 0x0f;
    length += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    length += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    return length;
}

/** The offsets of the frame headers in a FLAC file: a sync code and a header whose CRC-8 checks
    out, so sample data that merely looks like a sync code is left out. */
std::vector<size_t> flacFrameHeaders (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    std::vector<size_t> headers;
    for (size_t at = 42; at + 16 < bytes.getSize(); ++at)
        if (b[at] == 0xff && (b[at + 1] & 0xfe) == 0xf8
            && crc8 (b + at, flacHeaderLength (b + at)) == b[at + flacHeaderLength (b + at)])
            headers.push_back (at);
    return headers;
}
} // namespace

/** The specimen's frames, and mutations of the frame header at a given offset. */
struct FlacFrames
{
    std::vector<size_t> headers;

    /** Without its sync code the decoder does not find the frame and looks for the next. */
    Mutation lose (size_t index) const
    {
        const auto at = headers.at (index);
        return [at] (juce::MemoryBlock& b) { b[at] = b[at + 1] = 0; };
    }

    /** Channel assignment 0, one channel in a stereo stream, with the header's CRC-8 made to match. */
    Mutation makeMono (size_t index) const
    {
        const auto at = headers.at (index);
        return [at] (juce::MemoryBlock& b)
        {
            auto* header = static_cast<unsigned char*> (b.getData()) + at;
            header[3] &= 0x0f;
            header[flacHeaderLength (header)] = (unsigned char) crc8 (header, flacHeaderLength (header));
        };
    }
};

constexpr int flacBlock = 4096; // the specimen's frames: 4096, 4096 and 1808 samples

TEST (RenderDamage, aFlacFrameLostInTheMiddleComesOutSilentNotDropped)
{
    TempFolder temp;
    const auto flac = makeSpecimen (temp, "flac");
    const FlacFrames frames{flacFrameHeaders (flac.bytes)};
    ASSERT_EQ (frames.headers.size(), 3u);
    const auto intact = readAudio (temp / "valid.flac");
    ASSERT_TRUE (intact);

    const DamageCase cases[] = {
        {"sync code gone", {frames.lose (1)}},
        {"sync code gone, length unknown", {frames.lose (1), flacTotal (0)}},
        {"a mono frame in a stereo stream, length unknown", {frames.makeMono (1), flacTotal (0)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rendered = renderMutated (temp,
                                             flac,
                                             [&] (juce::MemoryBlock& b)
                                             {
                                                 for (const auto& mutate : c.mutations)
                                                     mutate (b);
                                             });
        ASSERT_EQ (rendered.run.exitCode, 0) << rendered.run.output;
        EXPECT_TRUE (rendered.run.output.contains ("damaged spots")) << rendered.run.output;
        ASSERT_TRUE (rendered.audio);
        ASSERT_EQ (rendered.audio->length(), flacFrames);

        // Before the damage, all of it, bit for bit; from there on each sample is either where
        // it was or silenced (the decoder may silence more than the lost frame), never shifted.
        int silenced = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < flacFrames; ++i)
            {
                const auto got = rendered.audio->raw[(size_t) ch][(size_t) i];
                const auto want = intact->raw[(size_t) ch][(size_t) i];
                if (i < flacBlock || got != 0)
                {
                    ASSERT_EQ (got, want) << "channel " << ch << " sample " << i;
                }
                silenced += got != want ? 1 : 0;
            }
        EXPECT_GE (silenced, 2 * flacBlock - 4); // the lost frame, give or take samples that were 0
    }
}

TEST (RenderDamage, aFlacThatCannotBeDecodedToItsEndIsAnErrorAndKeepsNoOutput)
{
    TempFolder temp;
    const auto flac = makeSpecimen (temp, "flac");
    const FlacFrames frames{flacFrameHeaders (flac.bytes)};
    ASSERT_EQ (frames.headers.size(), 3u);

    // A first frame lost leaves nothing before it to fill from: the rest would come out early.
    const DamageCase cases[] = {
        {"the first frame lost", {frames.lose (0)}},
        {"the first frame lost, length unknown", {frames.lose (0), flacTotal (0)}},
    };

    const auto in = temp / "damaged.flac";
    const auto out = temp / "out.flac";
    const juce::String previous ("an earlier render");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = flac.bytes;
        for (const auto& mutate : c.mutations)
            mutate (bytes);
        ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_TRUE (out.replaceWithText (previous));

        const auto run =
            runRenderer ({in.getFullPathName(), "--bypass", "Bypass", "-o", out.getFullPathName()});
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (in.getFullPathName())) << run.output;
        EXPECT_EQ (out.loadFileAsString(), previous);
        EXPECT_EQ (temp.dir.getNumberOfChildFiles (juce::File::findFiles, "*_temp*"), 0);
    }
}
