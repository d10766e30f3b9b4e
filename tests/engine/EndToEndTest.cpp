// The engine measured from the outside, through processBlock: which filters each character runs,
// the flutter's interpolated read, what a second prepare keeps and resets, and what goes on while
// bypassed.
#include <complex>

#include "engine/Flutter.h"
#include "tests/TestHelpers.h"

using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;

/** |H(f)| of a biquad given as b0, b1, b2, a0, a1, a2, in double. */
double magnitude (const std::array<double, 6>& c, double f)
{
    const auto z = std::polar (1.0, -2.0 * pi * f / rate);
    return std::abs ((c[0] + c[1] * z + c[2] * z * z) / (c[3] + c[4] * z + c[5] * z * z));
}

// The filter recipes, in double (peak, low-pass, low and high shelf of the cookbook kind).
std::array<double, 6> peak (double f0, double q, double db)
{
    const auto A = std::sqrt (std::pow (10.0, db / 20.0)), w = 2 * pi * f0 / rate,
               alpha = std::sin (w) / (2 * q);
    return {1 + alpha * A, -2 * std::cos (w), 1 - alpha * A, 1 + alpha / A, -2 * std::cos (w), 1 - alpha / A};
}
std::array<double, 6> lowPass (double f0, double q)
{
    const auto n = 1.0 / std::tan (pi * f0 / rate), c1 = 1.0 / (1.0 + n / q + n * n);
    return {c1, 2 * c1, c1, 1.0, 2 * c1 * (1 - n * n), c1 * (1 - n / q + n * n)};
}
std::array<double, 6> shelf (bool high, double f0, double q, double db)
{
    const auto A = std::sqrt (std::pow (10.0, db / 20.0)), w = 2 * pi * f0 / rate, cw = std::cos (w);
    const auto beta = std::sin (w) * std::sqrt (A) / q, s = high ? -1.0 : 1.0;
    return {A * ((A + 1) - s * (A - 1) * cw + beta),
            s * 2 * A * ((A - 1) - s * (A + 1) * cw),
            A * ((A + 1) - s * (A - 1) * cw - beta),
            (A + 1) + s * (A - 1) * cw + beta,
            -s * 2 * ((A - 1) + s * (A + 1) * cw),
            (A + 1) + s * (A - 1) * cw - beta};
}

/** The amplitude at f of a tiny sine after the whole processor, where every curve is linear. */
double responseAt (float type, float driveDb, float tone, double f)
{
    SaturationProcessor p;
    set (p, ParamID::type, type);
    set (p, ParamID::drive, driveDb);
    set (p, ParamID::tone, tone);
    set (p, ParamID::autogain, 0.0f);
    p.prepareToPlay (rate, 512);
    constexpr float amplitude = 1.0e-5f;
    const auto output = process (p, sine (24000, f, rate, amplitude), 512);

    std::complex<double> sum;
    const auto start = 9600, length = 14400; // after the DC blocker has settled
    for (int i = start; i < start + length; ++i)
        sum += (double) output.left[(size_t) i] * std::polar (1.0, -2.0 * pi * f * i / rate);
    return 2.0 * std::abs (sum) / length / amplitude;
}

/** A character's response relative to "Transistor" (no character filters, unit slope): the
    oversampler and DC blocker, common to both, drop out. */
double relativeDb (float type, float driveDb, double f, float slope = 1.0f)
{
    return 20.0
           * std::log10 (responseAt (type, driveDb, 0.0f, f) / responseAt (2.0f, driveDb, 0.0f, f) / slope);
}
} // namespace

TEST (EndToEnd, eachCharacterRunsItsOwnFilters)
{
    const auto fuzzSlope = static_cast<float> (4.8 / std::tanh (1.6));
    const struct
    {
        const char* what;
        float type, driveDb, slope;
        double f, expectedDb;
    } cases[] = {
        {"Tape bump at 0 dB",
         0,
         0,
         1,
         85,
         20 * std::log10 (magnitude (peak (85, 0.9, 1.0), 85) * magnitude (lowPass (19000, 0.6), 85))},
        {"Tape low-pass at 0 dB",
         0,
         0,
         1,
         12000,
         20 * std::log10 (magnitude (peak (85, 0.9, 1.0), 12000) * magnitude (lowPass (19000, 0.6), 12000))},
        {"Tape bump at 36 dB",
         0,
         36,
         1,
         85,
         20 * std::log10 (magnitude (peak (85, 0.9, 3.5), 85) * magnitude (lowPass (10000, 0.6), 85))},
        {"Tape low-pass at 36 dB",
         0,
         36,
         1,
         10000,
         20 * std::log10 (magnitude (peak (85, 0.9, 3.5), 10000) * magnitude (lowPass (10000, 0.6), 10000))},
        {"Fuzz low-pass", 3, 0, fuzzSlope, 9000, 20 * std::log10 (magnitude (lowPass (9000, 0.6), 9000))},
        {"Fuzz in the lows", 3, 0, fuzzSlope, 200, 20 * std::log10 (magnitude (lowPass (9000, 0.6), 200))},
        {"Tube: no filters, lows", 1, 12, 1, 85, 0.0},
        {"Tube: no filters, highs", 1, 12, 1, 12000, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (relativeDb (c.type, c.driveDb, c.f, c.slope), c.expectedDb, 0.05) << c.what;
}

TEST (EndToEnd, toneTiltsAtFullScaleAndNotAtAll)
{
    const struct
    {
        float tone;
        double f;
    } cases[] = {{100, 100}, {100, 1000}, {100, 8000}, {-100, 100}, {-100, 8000}};
    for (const auto& c : cases)
    {
        const auto expected = 20
                              * std::log10 (magnitude (shelf (false, 700, 0.6, -0.06 * c.tone), c.f)
                                            * magnitude (shelf (true, 1600, 0.6, 0.06 * c.tone), c.f));
        const auto measured = 20 * std::log10 (responseAt (2, 0, c.tone, c.f) / responseAt (2, 0, 0, c.f));
        EXPECT_NEAR (measured, expected, 0.05) << c.tone << " % at " << c.f << " Hz";
    }
    EXPECT_EQ (responseAt (2, 0, 0.4f, 5000), responseAt (2, 0, 0, 5000))
        << "the tilt does not run below 0.5 %";
}

TEST (EndToEnd, flutterReadsTheInputAtTheModulatedDelay)
{
    constexpr int length = 48000, block = 512;
    constexpr float amplitude = 1.0e-4f; // the tape curve is linear here
    const auto input = noise (length, amplitude, 21);

    auto tapeAt = [&] (float flutter, const Stereo& in)
    {
        SaturationProcessor p;
        set (p, ParamID::type, 0.0f);
        set (p, ParamID::drive, 0.0f);
        set (p, ParamID::flutter, flutter);
        set (p, ParamID::autogain, 0.0f);
        p.prepareToPlay (rate, block);
        p.getEngine().getFlutter().random.setSeed (99);
        return process (p, in, block);
    };

    // The same delays the engine uses, block by block; the read itself is redone here in double.
    TapeFlutter flutter;
    flutter.random.setSeed (99);
    const auto base = (int) std::round (rate * 0.0015);
    std::vector<float> delays (length);
    for (int start = 0; start < length; start += block)
        flutter.computeDelays (delays.data() + start, std::min (block, length - start), base, 1.0f, rate);

    // The unmodulated path delays by exactly the base: fed with z[m] = x(m + base - delay[m + base])
    // it must give what the modulated path gives for the plain input.
    Stereo modulatedInput = input;
    for (int n = 0; n + base < length; ++n)
    {
        const auto position = n + base - (double) delays[(size_t) (n + base)];
        const auto k = (int) std::floor (position);
        const auto frac = position - k;
        auto at = [] (const std::vector<float>& x, int i)
        { return i >= 0 && i < (int) x.size() ? (double) x[(size_t) i] : 0.0; };
        modulatedInput.left[(size_t) n] =
            (float) (at (input.left, k) + frac * (at (input.left, k + 1) - at (input.left, k)));
        modulatedInput.right[(size_t) n] =
            (float) (at (input.right, k) + frac * (at (input.right, k + 1) - at (input.right, k)));
    }

    const auto modulated = tapeAt (100.0f, input);
    const auto reference = tapeAt (0.0f, modulatedInput);
    // The engine forms the read position in float beside ring indices up to 4096 (a step of 2^-11),
    // so the two reads differ by a few 1e-3 of the signal; a wrong delay or a wrong way round
    // interpolation differs by the whole signal.
    for (int n = 2 * base; n < length - base; ++n)
        ASSERT_NEAR (modulated.left[(size_t) n], reference.left[(size_t) n], 1.0e-2f * amplitude) << n;
}

TEST (EndToEnd, aSecondPrepareClearsTheSignalPathButKeepsSettingsAndTheTransport)
{
    SaturationProcessor p;
    set (p, ParamID::type, 0.0f);
    set (p, ParamID::drive, 30.0f);
    set (p, ParamID::flutter, 60.0f);
    p.prepareToPlay (rate, 256);
    process (p, noise (24000, 0.8f, 1), 256);
    const auto wowPhase = p.getEngine().getFlutter().wowPhase;
    ASSERT_NE (p.getEngine().getAutoGain().autoGain, 1.0f);

    p.prepareToPlay (rate, 256);
    EXPECT_EQ (p.getEngine().getAutoGain().autoGain, 1.0f) << "auto-gain starts again from unity";
    EXPECT_FALSE (p.getEngine().getDriveSmoother().isSmoothing());
    EXPECT_FALSE (p.getEngine().getMixSmoother().isSmoothing());
    EXPECT_EQ (p.getEngine().getFlutter().wowPhase, wowPhase) << "the transport is not rewound";
    EXPECT_FLOAT_EQ (get (p, ParamID::drive), 30.0f);

    // Every delay line and filter is empty: silence in gives exact silence out.
    const auto output =
        process (p, Stereo{std::vector<float> (4096, 0.0f), std::vector<float> (4096, 0.0f)}, 256);
    EXPECT_EQ (output.left, std::vector<float> (4096, 0.0f));
    EXPECT_EQ (output.right, std::vector<float> (4096, 0.0f));
}

TEST (EndToEnd, autoGainAndTheMixRampKeepMovingWhileBypassed)
{
    SaturationProcessor p;
    set (p, ParamID::type, 0.0f);
    set (p, ParamID::drive, 30.0f);
    set (p, ParamID::bypass, 1.0f);
    p.prepareToPlay (rate, 256);
    const auto input = noise (24000, 0.5f, 8);
    process (p, input, 256);
    EXPECT_LT (p.getEngine().getAutoGain().autoGain, 0.9f)
        << "the correction tracks the loud wet path while bypassed";

    set (p, ParamID::mix, 0.0f);
    process (p, noise (4800, 0.5f, 9), 256); // 100 ms bypassed: the 50 ms ramp runs out
    EXPECT_FALSE (p.getEngine().getMixSmoother().isSmoothing());
    EXPECT_EQ (p.getEngine().getMixSmoother().getCurrentValue(), 0.0f);

    // Back from bypass at mix 0: the aligned dry signal at once, no ramp from the old mix.
    set (p, ParamID::bypass, 0.0f);
    const auto tail = noise (2048, 0.5f, 10);
    const auto latency = p.getLatencySamples();
    const auto output = process (p, tail, 256);
    for (int i = latency; i < tail.size(); ++i)
        ASSERT_EQ (output.left[(size_t) i], tail.left[(size_t) (i - latency)]) << i;
}
