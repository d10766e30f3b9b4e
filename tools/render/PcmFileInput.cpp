/*
 * Reads uncompressed integer or float samples from WAV and AIFF files. open() finds the sample
 * data, parses the format chunk into a Layout, refuses what cannot be rendered, and works out how
 * many whole frames are both claimed and present. It also picks a decoding loop compiled for that
 * one encoding. read() then pulls raw bytes into a scratch buffer and has that loop convert and
 * de-interleave them. Format problems come back as text through Parsed and open()'s error, later
 * ones through readError.
 */
#include "tools/render/PcmFileInput.h"

#include <cmath>
#include <type_traits>

namespace
{
using Encoding = PcmFileInput::Encoding;

struct Layout
{
    Encoding encoding;
    int channels = 0;
    double sampleRate = 0.0;
    std::optional<juce::int64> framesField; // AIFF's COMM count
};

/** A layout, or why there is none. */
struct Parsed
{
    std::optional<Layout> layout;
    juce::String what; // what the samples are, when they cannot be read;
                       // empty when the format chunk makes no sense
};

Parsed unreadable (const juce::String& what)
{
    return {std::nullopt, what};
}

// Both members stay empty, which open() reports as a damaged header rather than an unsupported
// format.
Parsed damaged()
{
    return {};
}

Parsed parseWavFormat (const juce::MemoryBlock& fmt)
{
    // The fields read below end at byte 16.
    if (fmt.getSize() < 16)
        return damaged();
    const auto* bytes = static_cast<const char*> (fmt.getData());
    auto tag = juce::ByteOrder::littleEndianShort (bytes);
    if (tag == 0xfffe)
    {
        // WAVE_FORMAT_EXTENSIBLE: the real format tag opens the sub-format GUID,
        // whose other 14 bytes are the same for every format with a tag.
        static const unsigned char guidTail[] =
            {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        // The sub-format's GUID takes bytes 24 to 39: two for the tag, then the 14 compared here,
        // hence the minimum of 40.
        if (fmt.getSize() < 40 || std::memcmp (bytes + 26, guidTail, sizeof (guidTail)) != 0)
            return unreadable ("an unknown WAVE_FORMAT_EXTENSIBLE sub-format");
        tag = juce::ByteOrder::littleEndianShort (bytes + 24);
    }

    Layout layout;
    layout.channels = juce::ByteOrder::littleEndianShort (bytes + 2);
    layout.sampleRate = juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto blockAlign = juce::ByteOrder::littleEndianShort (bytes + 12);
    const auto bits = juce::ByteOrder::littleEndianShort (bytes + 14);
    // Samples of, say, 20 bits sit left-justified in whole bytes.
    auto& encoding = layout.encoding;
    // Rounded up, so 20 bits take 3 bytes.
    encoding.bytesPerSample = (bits + 7) / 8;
    // The block size wins where it divides evenly, as samples may sit in wider slots: 24-bit
    // stereo with a block of 8 bytes has 4 bytes per sample, and stepping by 3 would read noise.
    if (layout.channels > 0 && blockAlign > 0 && blockAlign % layout.channels == 0)
        encoding.bytesPerSample = blockAlign / layout.channels;

    if (tag == 1 && bits >= 1 && encoding.bytesPerSample >= 1 && encoding.bytesPerSample <= 4)
    {
        // WAV stores one-byte samples unsigned, with silence at 128, and wider ones signed.
        encoding.unsignedBytes = encoding.bytesPerSample == 1;
        return {layout, {}};
    }
    // A float has to fill its slot exactly, since its bytes are taken as a bit pattern and not as
    // a left-justified number.
    if (tag == 3 && (bits == 32 || bits == 64) && encoding.bytesPerSample == bits / 8)
    {
        encoding.isFloat = true;
        return {layout, {}};
    }
    return unreadable (tag == 1 || tag == 3 ? juce::String (bits) + "-bit " + (tag == 3 ? "float" : "integer")
                                            : "WAV format tag " + juce::String (tag));
}

/** AIFF's 80-bit extended float (sign, 15-bit exponent, 64-bit mantissa with
 * its leading bit). */
double parseExtended (const char* bytes)
{
    const auto exponent = static_cast<int> (juce::ByteOrder::bigEndianShort (bytes)) & 0xffff;
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (bytes + 2);
    // Negative, zero, denormal, infinite and NaN values all become 0, which open() then refuses as
    // a sample rate.
    if ((exponent & 0x8000) != 0 || exponent == 0 || exponent == 0x7fff)
        return 0.0;
    // The mantissa counts as an integer, hence the extra 63. For 44100 the exponent is 16398 and
    // the mantissa 44100 * 2^48; 16398 - 16383 - 63 = -48 brings it back to 44100.
    return std::ldexp (static_cast<double> (mantissa), (exponent & 0x7fff) - 16383 - 63);
}

Parsed parseAiffFormat (const juce::MemoryBlock& comm, bool isAifc)
{
    // AIFF-C puts a four-byte compression type after the 18 bytes that both kinds have.
    if (comm.getSize() < 18 || (isAifc && comm.getSize() < 22))
        return damaged();
    const auto* bytes = static_cast<const char*> (comm.getData());
    Layout layout;
    layout.channels = juce::ByteOrder::bigEndianShort (bytes);
    layout.framesField = static_cast<juce::int64> (juce::ByteOrder::bigEndianInt (bytes + 2));
    const auto bits = static_cast<int> (juce::ByteOrder::bigEndianShort (bytes + 6));
    layout.sampleRate = parseExtended (bytes + 8);

    auto& encoding = layout.encoding;
    encoding.bigEndian = true;
    encoding.bytesPerSample = (bits + 7) / 8; // left-justified in whole bytes
    // Plain AIFF has no type field, so it is treated as AIFF-C's uncompressed type.
    const char* type = isAifc ? bytes + 18 : "NONE";
    const auto is = [type] (const char* name) { return std::memcmp (type, name, 4) == 0; };
    if (is ("NONE") || is ("twos") || is ("sowt"))
    {
        // "sowt" is the little-endian variant; the other two are big-endian.
        encoding.bigEndian = ! is ("sowt");
        if (bits < 1 || bits > 32)
            return unreadable (juce::String (bits) + "-bit integer");
        return {layout, {}};
    }
    if (is ("fl32") || is ("FL32") || is ("fl64") || is ("FL64"))
    {
        encoding.isFloat = true;
        // The type alone sets the width, replacing the one derived from the bit count: the third
        // character is '3' in the 32-bit names and '6' in the 64-bit ones.
        encoding.bytesPerSample = type[2] == '3' ? 4 : 8;
        return {layout, {}};
    }
    juce::String printable;
    // The type comes straight from the file, so bytes outside printable ASCII become '?' before
    // they reach a message.
    for (int i = 0; i < 4; ++i)
        printable += type[i] >= ' ' && type[i] <= '~' ? type[i] : '?';
    return unreadable ("AIFF-C compression \"" + printable + "\"");
}

/** One sample: its bytes, most significant first, put together at the top of a word. */
template <int bytes, bool isFloat, bool bigEndian, bool unsignedBytes>
float decodeSample (const unsigned char* p) noexcept
{
    using Word = std::conditional_t<bytes == 8, juce::uint64, juce::uint32>;
    // The shift that puts the first byte at the top: 24 for a 32-bit word, 56 for a 64-bit one.
    constexpr int top = 8 * static_cast<int> (sizeof (Word)) - 8;
    Word word = 0;
    // The little-endian bytes 00 00 40 give 0x40000000, as the last byte is the most significant.
    // Unused low bytes stay 0, so integers of 1 to 4 bytes share the one scale below: this sample
    // reads as 0.5.
    for (int i = 0; i < bytes; ++i)
        word |= static_cast<Word> (p[bigEndian ? i : bytes - 1 - i]) << (top - 8 * i);

    if constexpr (isFloat)
    {
        // Here the bytes fill the word completely, so it already is the number's bit pattern;
        // memcpy reinterprets it without breaking the aliasing rules.
        std::conditional_t<bytes == 8, double, float> value;
        std::memcpy (&value, &word, sizeof (value));
        return static_cast<float> (value);
    }
    else
    {
        // Flipping the top bit moves unsigned codes to signed ones: 0x80 becomes 0, 0xC0 becomes
        // 0x40 (0.5) and 0x00 becomes 0x80 (-1).
        if constexpr (unsignedBytes)
            word ^= 0x80000000u;
        // An n-byte code k reads as k / 2^(8n-1), the scale the integer writers use: one
        // rounding, of the 32-bit code to float, then an exact power of two.
        return static_cast<float> (static_cast<juce::int32> (word)) * 0x1.0p-31f;
    }
}

template <int bytes, bool isFloat, bool bigEndian, bool unsignedBytes>
void decodeFrames (const unsigned char* source,
                   float* const* destination,
                   int numChannels,
                   int numFrames) noexcept
{
    // The file interleaves channels, so source moves on one sample per channel, while the output
    // has one array per channel.
    for (int i = 0; i < numFrames; ++i)
        for (int ch = 0; ch < numChannels; ++ch, source += bytes)
            destination[ch][i] = decodeSample<bytes, isFloat, bigEndian, unsignedBytes> (source);
}

/** The decoding loop for one encoding, made for it, as it runs for every sample of the file. */
template <bool bigEndian>
PcmFileInput::Decoder decoderFor (const Encoding& e)
{
    if (e.isFloat)
        return e.bytesPerSample == 8 ? decodeFrames<8, true, bigEndian, false>
                                     : decodeFrames<4, true, bigEndian, false>;
    switch (e.bytesPerSample)
    {
        case 1:
            return e.unsignedBytes ? decodeFrames<1, false, bigEndian, true>
                                   : decodeFrames<1, false, bigEndian, false>;
        case 2:
            return decodeFrames<2, false, bigEndian, false>;
        case 3:
            return decodeFrames<3, false, bigEndian, false>;
        // Stands for 4 bytes, as the parsers let through integer widths of 1 to 4 only.
        default:
            return decodeFrames<4, false, bigEndian, false>;
    }
}
} // namespace

std::unique_ptr<AudioInput> PcmFileInput::open (const juce::File& file, Kind kind, juce::String& error)
{
    const auto isWav = kind == Kind::wav;
    const auto kindName = juce::String (isWav ? "WAV" : "AIFF");
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }

    const auto fileSize = file.getSize();
    const auto data = isWav ? findWavData (*stream, fileSize) : findAiffData (*stream, fileSize);
    if (! data)
    {
        error = file.getFullPathName() + " holds no audio: no " + (isWav ? "data" : "SSND")
                + " chunk within the file (damaged header?)";
        return nullptr;
    }

    // Bytes 8 to 11 tell AIFF-C from AIFF, which decides whether the COMM chunk has a compression
    // type.
    char form[12] = {};
    stream->setPosition (0);
    stream->read (form, sizeof (form));
    // Starts again from the first chunk, so a format chunk that follows the sample data is found
    // as well, as long as the data chunk fits in the file.
    const auto formatChunk = readChunk (*stream, fileSize, ! isWav, isWav ? "fmt " : "COMM");
    const auto parsed = ! formatChunk ? damaged()
                        : isWav       ? parseWavFormat (*formatChunk)
                                : parseAiffFormat (*formatChunk, std::memcmp (form + 8, "AIFC", 4) == 0);
    if (! parsed.layout)
    {
        if (parsed.what.isEmpty())
            error = "cannot read " + file.getFullPathName() + " as " + kindName + " audio (damaged header?)";
        else
            error = file.getFileName() + " holds " + parsed.what
                    + " samples, which cannot be rendered: integer PCM or 32- or "
                      "64-bit float only";
        return nullptr;
    }
    const auto& layout = *parsed.layout;
    if (layout.channels < 1 || layout.channels > 2)
    {
        error = "only mono or stereo files can be rendered; " + file.getFileName() + " has "
                + juce::String (layout.channels) + " channels";
        return nullptr;
    }
    // Written as a negated range so that a NaN would be refused too; the 0 that parseExtended()
    // returns for unusable values ends here.
    if (! (layout.sampleRate >= 1.0 && layout.sampleRate < 4294967296.0))
    {
        error = file.getFileName() + " has no usable sample rate";
        return nullptr;
    }

    // At least 1, given the channel check above and the widths the parsers accept, so the
    // divisions below are defined.
    const auto bytesPerFrame = static_cast<juce::int64> (layout.channels) * layout.encoding.bytesPerSample;
    // Rounds down, which leaves out a partial last frame: 1003 bytes at 4 per frame hold 250
    // frames.
    const auto holds = data->availableBytes / bytesPerFrame;
    auto claimed = data->lengthUnknown ? holds : data->declaredBytes / bytesPerFrame;
    // COMM and SSND each state a length in AIFF; the smaller one counts, so bytes beyond COMM's
    // count are not played as audio.
    if (layout.framesField)
        claimed = std::min (claimed, *layout.framesField);

    std::unique_ptr<PcmFileInput> input (new PcmFileInput());
    input->length = std::min (claimed, holds);
    if (input->length <= 0)
    {
        error = file.getFullPathName() + " holds no audio";
        return nullptr;
    }

    const auto rate = layout.sampleRate;
    // Needs its own case: claimed was set to holds for an unknown length, so the comparison below
    // would find nothing to report.
    if (data->lengthUnknown)
        input->headerWarning = "its header gives no length (0xFFFFFFFF, as a "
                               "recorder leaves it while still "
                               "writing); rendered the "
                               + describeLength (input->length, rate) + " the file holds";
    else if (claimed > holds)
        input->headerWarning = "its header is wrong: it claims " + describeLength (claimed, rate)
                               + " but the file holds " + describeLength (holds, rate) + "; rendered those";

    // The chunk walks have left the stream elsewhere, and read() goes straight on from the current
    // position without seeking.
    if (! stream->setPosition (data->start))
    {
        error = "reading " + file.getFullPathName() + " failed";
        return nullptr;
    }
    input->stream = std::move (stream);
    input->encoding = layout.encoding;
    input->decode =
        layout.encoding.bigEndian ? decoderFor<true> (layout.encoding) : decoderFor<false> (layout.encoding);
    input->numChannels = layout.channels;
    input->sampleRate = rate;
    // Gives the width of the stored sample, so 20-bit audio in 3 bytes counts as 24-bit.
    input->format = {layout.encoding.bytesPerSample * 8, layout.encoding.isFloat};
    input->expectedFrames = input->length;
    input->name = file.getFullPathName();
    return input;
}

int PcmFileInput::read (float* const* destination, int numFrames)
{
    // Limited to the frames left, so bytes after the sample data are never decoded. At the end
    // this is 0, and after an error the method keeps returning 0.
    const auto n = static_cast<int> (std::min<juce::int64> (numFrames, length - position));
    if (n <= 0 || readError)
        return 0;

    const auto bytesPerFrame = numChannels * encoding.bytesPerSample;
    // Grows to the largest block asked for and is then reused. Its old contents may be lost, as
    // the read below fills it afresh.
    if (scratchFrames < n)
    {
        scratch.malloc (static_cast<size_t> (n) * static_cast<size_t> (bytesPerFrame));
        scratchFrames = n;
    }
    const auto bytes = n * bytesPerFrame;
    // length was cut to what the file held when it was opened, so a short read is a failure and
    // not the end of the audio. position stays as it was and no frames are handed out.
    if (stream->read (scratch.get(), bytes) != bytes)
    {
        readError = "reading " + name + " failed";
        return 0;
    }

    decode (reinterpret_cast<const unsigned char*> (scratch.get()), destination, numChannels, n);
    position += n;
    return n;
}
