#include <cstring>
#include <random>

#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
/** Pink noise (a sum of three one-pole lowpassed white noises, about -3 dB an octave), seeded. */
Stereo pinkNoise (int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    Stereo s;
    for (auto* channel : {&s.left, &s.right})
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto w = white (generator);
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            channel->push_back (amplitude * static_cast<float> ((b0 + b1 + b2 + w * 0.1848) * 0.25));
        }
    }
    return s;
}

/** Block sizes between 1 and 4096 from a seeded generator, enough to cover numSamples. */
std::vector<int> randomBlockSizes (int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_int_distribution<int> size (1, 4096);
    std::vector<int> sizes;
    for (int total = 0; total < numSamples; total += sizes.back())
        sizes.push_back (size (generator));
    return sizes;
}

struct Sound
{
    Character character;
    Oversampling quality;
    bool autoGain;
};

std::string nameOf (const Sound& s)
{
    static const char* characters[] = {"Tape", "Tube", "Transistor", "Fuzz"};
    return std::string (characters[static_cast<int> (s.character)]) + " at "
           + std::to_string (factorOf (s.quality)) + "x, auto gain " + (s.autoGain ? "on" : "off");
}

/** The whole signal through a fresh processor, announced the largest block it will get. */
Stereo render (const Sound& setup, const Stereo& input, const std::vector<int>& blockSizes)
{
    SaturationProcessor p;
    set (p, ParamID::type, static_cast<float> (setup.character));
    set (p, ParamID::drive, 18.0f);
    set (p, ParamID::autogain, setup.autoGain ? 1.0f : 0.0f);
    p.setOversampling (setup.quality);
    const auto largest = *std::max_element (blockSizes.begin(), blockSizes.end());
    p.prepareToPlay (48000.0, std::max (512, largest));
    return processInBlocks (p, input, blockSizes);
}

/** The first sample whose bits differ, or -1. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return static_cast<int> (i);
    return -1;
}
} // namespace

TEST (BlockSize, everyCharacterAndQualitySoundsTheSameBitForBitAtAnyBlockSize)
{
    // Every parameter fixed from the first sample; flutter at 0 (its default), so nothing in the
    // sound moves at the block rate.
    const auto input = pinkNoise (48000, 0.6f, 7);
    const std::vector<std::pair<std::string, std::vector<int>>> blockings = {
        {"1", {1}},
        {"2", {2}},
        {"3", {3}},
        {"7", {7}},
        {"64", {64}},
        {"8192", {8192}},
        {"random 1..4096", randomBlockSizes (input.size(), 42)},
    };
    for (const auto character : {Character::tape, Character::tube, Character::transistor, Character::fuzz})
        for (const auto quality : {Oversampling::x4, Oversampling::x8, Oversampling::x16})
            for (const auto autoGain : {false, true})
            {
                const Sound setup{character, quality, autoGain};
                const auto reference = render (setup, input, {512});
                for (const auto& [name, sizes] : blockings)
                {
                    const auto output = render (setup, input, sizes);
                    EXPECT_EQ (firstDifference (output.left, reference.left), -1)
                        << nameOf (setup) << ", blocks of " << name << " (left)";
                    EXPECT_EQ (firstDifference (output.right, reference.right), -1)
                        << nameOf (setup) << ", blocks of " << name << " (right)";
                }
            }
}

TEST (BlockSize, tapeWithFlutterSoundsTheSameBitForBitAtAnyBlockSize)
{
    // The flutter's sines start exact at every block and then turn by rotation; the drift between
    // the two (around 1e-13) stays below what the single precision delay can hold, so the wobble,
    // too, does not depend on the blocking. The drift's generator is seeded alike.
    const auto input = pinkNoise (96000, 0.6f, 11);
    const auto render = [&input] (const std::vector<int>& sizes)
    {
        SaturationProcessor p;
        set (p, ParamID::drive, 18.0f);
        set (p, ParamID::flutter, 100.0f);
        p.getEngine().getFlutter().random.setSeed (17);
        p.prepareToPlay (48000.0, 4096);
        return processInBlocks (p, input, sizes);
    };
    const auto reference = render ({512});
    for (const auto& sizes :
         std::vector<std::vector<int>>{{1}, {2}, {7}, {4096}, randomBlockSizes (input.size(), 5)})
    {
        const auto output = render (sizes);
        const auto what =
            "blocks of " + std::to_string (sizes.front()) + (sizes.size() > 1 ? " and more" : "");
        EXPECT_EQ (firstDifference (output.left, reference.left), -1) << what;
        EXPECT_EQ (firstDifference (output.right, reference.right), -1) << what;
    }
}
