// What the output does once the input stops: it sounds for the reported tail and no longer, what
// it drops there is below -140 dBFS, and the silence after it is exact and costs the engine nothing
// of its state, so a host that stops calling hears what one that keeps calling hears.
#include <cstring>

#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
/** Loud noise on a DC offset, the hardest case for the DC blocker's decay, then silence. */
Stereo burstThenSilence (int burst, int silence)
{
    auto s = noise (burst, 0.5f, 3);
    for (auto* channel : {&s.left, &s.right})
    {
        for (auto& x : *channel)
            x += 0.5f;
        channel->resize ((size_t) (burst + silence), 0.0f);
    }
    return s;
}

struct Loudest
{
    Character character;
    float toneFraction;
};

void setLoudest (SaturationProcessor& p, const Loudest& c)
{
    set (p, ParamID::type, static_cast<float> (c.character));
    set (p, ParamID::drive, 36.0f);
    set (p, ParamID::tone, c.toneFraction * 100.0f);
    set (p, ParamID::autogain, 1.0f);
    set (p, ParamID::out, 12.0f);
}

double peakOver (const Stereo& s, int from, int to)
{
    double peak = 0.0;
    for (int i = std::max (0, from); i < to; ++i)
        peak = std::max (
            {peak, std::abs ((double) s.left[(size_t) i]), std::abs ((double) s.right[(size_t) i])});
    return peak;
}
} // namespace

TEST (Tail, theOutputSoundsForTheTailThenFallsToExactSilenceHavingDroppedLessThanMinus140Dbfs)
{
    // The loudest settings of every character, at four rates; auto gain at its limit and +12 dB out.
    for (const auto rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const auto character :
             {Character::tape, Character::tube, Character::transistor, Character::fuzz})
            for (const auto tone : {-1.0f, 1.0f})
            {
                SaturationProcessor p;
                setLoudest (p, {character, tone});
                p.prepareToPlay (rate, 512);
                const auto tail = p.getEngine().getTailSamples();
                EXPECT_NEAR (p.getTailLengthSeconds() * rate, tail, 1e-6);
                constexpr int burst = 24000;
                const auto output = process (p, burstThenSilence (burst, tail + 5000), 512);
                const auto what = "character " + std::to_string ((int) character) + ", tone "
                                  + std::to_string (tone) + " at " + std::to_string ((int) rate) + " Hz";

                EXPECT_GT (peakOver (output, burst, burst + p.getLatencySamples()), 0.1)
                    << what << ": the latency's worth of sound after the input stops";
                EXPECT_LT (peakOver (output, burst + tail - 1000, burst + tail), 1.0e-7)
                    << what << ": what the end of the tail drops";
                EXPECT_EQ (peakOver (output, burst + tail, output.size()), 0.0) << what << ": after the tail";
                EXPECT_TRUE (p.getEngine().isAsleep()) << what;
            }
}

TEST (Tail, soundAfterALongSilenceComesOutWholeAndOnTimeAsFromAFreshInstance)
{
    // Silence long enough to sleep, then sound; and the same sound into an instance that never
    // slept: the same samples from the first on, in blocks of 1, 512 and 333.
    for (const auto blockSize : {1, 512, 333})
    {
        constexpr int silence = 60000;
        const auto sound = noise (6000, 0.5f, 9);
        Stereo input{std::vector<float> (silence, 0.0f), std::vector<float> (silence, 0.0f)};
        input = joined (input, sound);

        SaturationProcessor slept, fresh;
        for (auto* p : {&slept, &fresh})
        {
            set (*p, ParamID::drive, 24.0f);
            set (*p, ParamID::type, 1.0f);
            p->prepareToPlay (48000.0, 512);
        }
        const auto afterSleep = slice (process (slept, input, blockSize), silence, input.size());
        const auto expected = process (fresh, sound, blockSize);
        for (int i = 0; i < sound.size(); ++i)
        {
            ASSERT_EQ (afterSleep.left[(size_t) i], expected.left[(size_t) i])
                << "block " << blockSize << ", " << i;
            ASSERT_EQ (afterSleep.right[(size_t) i], expected.right[(size_t) i])
                << "block " << blockSize << ", " << i;
        }
        EXPECT_FALSE (slept.getEngine().isAsleep());
    }
}

TEST (Tail, nothingOfTheStateMovesWhileAsleepSoSkippedCallsChangeNothing)
{
    // "Tape" with flutter: its transport would move on in every sample awake. One instance is
    // called through the whole silence; the other, once asleep, is not called until sound returns.
    auto render = [] (bool skipWhileAsleep)
    {
        SaturationProcessor p;
        set (p, ParamID::flutter, 80.0f);
        set (p, ParamID::drive, 20.0f);
        p.getEngine().getFlutter().random.setSeed (5);
        p.prepareToPlay (48000.0, 256);
        auto input = joined (burstThenSilence (5000, 100000), noise (5000, 0.4f, 4));
        Stereo output;
        juce::MidiBuffer midi;
        for (int start = 0; start < input.size(); start += 256)
        {
            const auto n = std::min (256, input.size() - start);
            const auto silent = std::all_of (input.left.begin() + start,
                                             input.left.begin() + start + n,
                                             [] (float x) { return ! (std::abs (x) > 0.0f); });
            juce::AudioBuffer<float> buffer (2, n);
            buffer.copyFrom (0, 0, input.left.data() + start, n);
            buffer.copyFrom (1, 0, input.right.data() + start, n);
            if (! (skipWhileAsleep && silent && p.getEngine().isAsleep()))
                p.processBlock (buffer, midi);
            else
                buffer.clear();
            output.left.insert (output.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            output.right.insert (output.right.end(),
                                 buffer.getReadPointer (1),
                                 buffer.getReadPointer (1) + n);
        }
        return output;
    };
    const auto called = render (false), skipped = render (true);
    ASSERT_EQ (called.size(), skipped.size());
    EXPECT_EQ (std::memcmp (called.left.data(), skipped.left.data(), called.left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (called.right.data(), skipped.right.data(), called.right.size() * sizeof (float)),
               0);
    EXPECT_GT (peakOver (called, 105000, called.size()), 0.1) << "the sound after the silence";
}
