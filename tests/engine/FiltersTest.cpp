/*
 * Checks the post filters by their response, their output and their redesign count. The response
 * tests take the designed biquad coefficients and evaluate them at chosen frequencies, with no
 * audio involved, so a failure points at the design itself. The DC blocker is judged sample by
 * sample from what it puts out. The last test drives a whole processor through parameter changes
 * and watches the engine's design counter.
 */
#include <complex>

#include "engine/PostFilters.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
/** |H(e^jw)| in dB of a normalised biquad, evaluated in double. */
double magnitudeDb (const juce::dsp::IIR::Coefficients<float>& coefs, double frequencyHz, double sampleRate)
{
    const auto* c = coefs.getRawCoefficients(); // b0 b1 b2 a1 a2
    // The exponent is negative, so this is one sample of delay (z^-1) on the unit circle, and its
    // first and second powers multiply the coefficients directly.
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate);
    const auto num = (double) c[0] + (double) c[1] * z + (double) c[2] * z * z;
    const auto den = 1.0 + (double) c[3] * z + (double) c[4] * z * z;
    return 20.0 * std::log10 (std::abs (num / den));
}

PostFilters designed (double rate, Character c, float driveDb, float toneFraction)
{
    PostFilters filters;
    filters.setupFilters (rate, c, driveDb, toneFraction);
    return filters;
}

constexpr double qAtCutoffDb = -4.436974992; // 20 log10(0.6): a Q 0.6 low-pass at its corner
} // namespace

TEST (Filters, tapeHeadBumpAndLowPassFollowDrive)
{
    struct Case
    {
        double rate;
        float driveDb;
        double bumpDb, cutoffHz;
    };
    // Bump and corner move linearly with drive: 18 dB is half of 36, which gives 1.0 + 2.5 / 2 =
    // 2.25 dB and 19000 - 9000 / 2 = 14500 Hz. At 32 kHz the corner is held to 0.45 * 32000 =
    // 14400 Hz instead of 19000 Hz.
    const Case cases[] = {
        {48000.0, 0.0f, 1.0, 19000.0},
        {48000.0, 36.0f, 3.5, 10000.0},
        {44100.0, 0.0f, 1.0, 19000.0},
        {96000.0, 18.0f, 2.25, 14500.0},
        {32000.0, 0.0f, 1.0, 14400.0},
    };
    for (const auto& c : cases)
    {
        const auto f = designed (c.rate, Character::tape, c.driveDb, 0.0f);
        EXPECT_NEAR (magnitudeDb (f.headBumpCoefficients(), 85.0, c.rate), c.bumpDb, 0.01)
            << c.rate << " " << c.driveDb;
        EXPECT_NEAR (magnitudeDb (f.headBumpCoefficients(), 5.0, c.rate), 0.0, 0.05);
        EXPECT_NEAR (magnitudeDb (f.lowPassCoefficients(), c.cutoffHz, c.rate), qAtCutoffDb, 0.01)
            << c.rate << " " << c.driveDb;
        EXPECT_NEAR (magnitudeDb (f.lowPassCoefficients(), 100.0, c.rate), 0.0, 0.01);
    }
}

TEST (Filters, otherCharactersHaveAFlatBumpAndTheirOwnLowPass)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        for (const auto c : {Character::tube, Character::transistor, Character::fuzz})
        {
            const auto f = designed (rate, c, 36.0f, 0.0f);
            EXPECT_NEAR (magnitudeDb (f.headBumpCoefficients(), 85.0, rate), 0.0, 1.0e-4);
            const auto cutoff = c == Character::fuzz ? 9000.0 : 0.45 * rate;
            EXPECT_NEAR (magnitudeDb (f.lowPassCoefficients(), cutoff, rate), qAtCutoffDb, 0.01) << rate;
        }
    }
    // A low sample rate limits the fuzz corner too.
    EXPECT_NEAR (
        magnitudeDb (designed (16000.0, Character::fuzz, 0.0f, 0.0f).lowPassCoefficients(), 7200.0, 16000.0),
        qAtCutoffDb,
        0.01);
}

TEST (Filters, toneTiltsSixDecibelsEachWay)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        for (const auto tone : {1.0f, -1.0f, 0.5f})
        {
            const auto f = designed (rate, Character::tube, 0.0f, tone);
            // The two shelves move in opposite directions: tone 0.5 lowers the lows by 3 dB and
            // raises the highs by 3 dB. Each shelf is measured well inside its range and then far
            // outside it, where it must leave the level alone.
            EXPECT_NEAR (magnitudeDb (f.toneLowCoefficients(), 10.0, rate), -6.0 * tone, 0.05)
                << rate << " " << tone;
            EXPECT_NEAR (magnitudeDb (f.toneLowCoefficients(), 15000.0, rate), 0.0, 0.05);
            EXPECT_NEAR (magnitudeDb (f.toneHighCoefficients(), 0.45 * rate, rate), 6.0 * tone, 0.1);
            EXPECT_NEAR (magnitudeDb (f.toneHighCoefficients(), 20.0, rate), 0.0, 0.05);
            // Shelf midpoints: half the gain at the corner frequencies.
            EXPECT_NEAR (magnitudeDb (f.toneLowCoefficients(), 700.0, rate), -3.0 * tone, 0.1);
            EXPECT_NEAR (magnitudeDb (f.toneHighCoefficients(), 1600.0, rate), 3.0 * tone, 0.1);
        }
    }
}

TEST (Filters, dcBlockerDecaysWithItsPole)
{
    PostFilters f;
    f.setupFilters (48000.0, Character::tube, 0.0f, 0.0f);
    // A constant that starts at 0.5 comes through in full on the first sample, then shrinks by the
    // pole on each one after, to about 0.5 * e^-10 = 2.3e-5 by the end.
    double expected = 0.5;
    for (int i = 0; i < 20000; ++i)
    {
        // The filter overwrites its input, so the constant is set anew on each pass. Opposite
        // signs would expose state shared between the channels.
        float left = 0.5f, right = -0.5f;
        f.process (&left, &right, 1, Character::tube, false);
        ASSERT_NEAR (left, expected, 1.0e-5) << i;
        ASSERT_NEAR (right, -expected, 1.0e-5) << i;
        expected *= 0.99949998;
    }
}

TEST (Filters, redesignOnlyPastTheThresholds)
{
    SaturationProcessor p;
    p.prepareToPlay (48000.0, 64);
    const Stereo block{std::vector<float> (64, 0.1f), std::vector<float> (64, 0.1f)};
    // Gets the initial design done before counting starts.
    process (p, block, 64);

    struct Step
    {
        const char* id;
        float value;
        bool redesigns;
    };
    // The steps build on each other, so their order matters. Drive is measured from the last
    // design, not from the previous block: after the design at 9.6, 9.1 is 0.5 away and changes
    // nothing, while 9.0 is 0.6 away and redesigns, though it is only 0.1 below the step before.
    const Step steps[] = {
        {"drive", 9.5f, false},
        {"drive", 9.6f, true},
        {"drive", 9.1f, false},
        {"drive", 9.0f, true},
        {"tone", 0.0f, false},
        {"tone", 1.0f, true},
        {"flutter", 50.0f, false},
        {"mix", 20.0f, false},
        {"type", 1.0f, true},
        {"type", 1.0f, false},
        {"out", 3.0f, false},
    };
    for (const auto& s : steps)
    {
        const auto before = p.getEngine().getFilterDesignCount();
        set (p, s.id, s.value);
        process (p, block, 64);
        EXPECT_EQ (p.getEngine().getFilterDesignCount() - before, s.redesigns ? 1 : 0)
            << s.id << " " << s.value;
    }
}
