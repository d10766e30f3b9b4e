// The FLAC reader when the bytes stop coming: a read that fails part-way (a dying disk, a share
// that went away) is an error, never the end of the audio, whether or not the stream header
// gives the length.
#include "tests/RenderTestSupport.h"
#include "tools/render/FlacFileInput.h"

using namespace render_test;

namespace
{
/** A file's bytes that cannot be read past failAt, though the stream is not exhausted there. */
class FailingStream final : public juce::InputStream
{
public:
    FailingStream (juce::MemoryBlock data, juce::int64 failAt)
        : bytes (std::move (data))
        , limit (failAt)
    {
    }

    juce::int64 getTotalLength() override { return (juce::int64) bytes.getSize(); }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
        return true;
    }
    int read (void* destination, int maxBytes) override
    {
        const auto n = (int) std::max<juce::int64> (0, std::min<juce::int64> (maxBytes, limit - position));
        std::memcpy (destination, static_cast<const char*> (bytes.getData()) + position, (size_t) n);
        position += n;
        return n;
    }

private:
    juce::MemoryBlock bytes;
    juce::int64 limit, position = 0;
};
} // namespace

TEST (RenderFlacInput, aReadThatFailsPartWayIsAnErrorWithOrWithoutALengthInTheHeader)
{
    constexpr int frames = 20000;
    TempFolder temp;
    writeAudio (temp / "valid.flac", noise (2, frames, 0.5f, 5), 48000.0, 16);
    juce::MemoryBlock valid;
    ASSERT_TRUE ((temp / "valid.flac").loadFileAsData (valid));
    auto unknownLength = valid;
    // STREAMINFO's 36-bit sample count, the low bits of the big-endian word at offset 18; 0 is "unknown".
    unknownLength[21] = (char) (unknownLength[21] & 0xf0);
    for (size_t i = 22; i < 26; ++i)
        unknownLength[i] = 0;

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& bytes;
        double failAt; // fraction of the file; 1: never fails
    };
    const Case cases[] = {
        {"length in the header", valid, 0.5},
        {"length unknown", unknownLength, 0.5},
        {"length unknown, fails in the last frame", unknownLength, 0.95},
        {"length unknown, read whole", unknownLength, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        const auto failAt = (juce::int64) (c.failAt * (double) c.bytes.getSize());
        auto input = FlacFileInput::open (std::make_unique<FailingStream> (c.bytes, failAt),
                                          "/music/take.flac",
                                          error);
        ASSERT_NE (input, nullptr) << error;

        juce::AudioBuffer<float> block (2, 1024);
        juce::int64 read = 0;
        for (int n; (n = input->read (block.getArrayOfWritePointers(), block.getNumSamples())) > 0;)
            read += n;

        if (c.failAt >= 1.0)
        {
            EXPECT_EQ (read, frames);
            EXPECT_FALSE (input->getReadError());
            continue;
        }
        EXPECT_LT (read, frames);
        ASSERT_TRUE (input->getReadError());
        EXPECT_TRUE (input->getReadError()->contains ("/music/take.flac")) << *input->getReadError();
    }
}
