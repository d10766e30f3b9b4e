#include "engine/FuzzAntialiaser.h"

#include "engine/VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{
constexpr double step = 1.0 / 256.0;
constexpr double reach = 8.0; // beyond it, the curve is flat to double precision
constexpr int intervals = static_cast<int> (2.0 * reach / step);

/** The antiderivative's values and slopes (the curve) at -reach + i x step; zero is a node, so
    the curve's bend there never falls inside an interval. */
struct Table
{
    std::vector<double> integral, slope;
};

const Table* table = nullptr;

Table build()
{
    // 5-point Gauss-Legendre on each interval, where the curve is smooth: exact far below the
    // double's precision.
    constexpr std::array<double, 5> nodes{-0.9061798459386640,
                                          -0.5384693101056831,
                                          0.0,
                                          0.5384693101056831,
                                          0.9061798459386640};
    constexpr std::array<double, 5> weights{0.2369268850561891,
                                            0.4786286704993665,
                                            0.5688888888888889,
                                            0.4786286704993665,
                                            0.2369268850561891};
    const auto area = [&] (double from)
    {
        double sum = 0.0;
        for (size_t j = 0; j < nodes.size(); ++j)
            sum += weights[j] * FuzzAntialiaser::curve (from + 0.5 * step * (nodes[j] + 1.0));
        return 0.5 * step * sum;
    };

    Table t;
    t.integral.assign (intervals + 1, 0.0);
    t.slope.assign (intervals + 1, 0.0);
    const auto zero = intervals / 2;
    for (int i = zero + 1; i <= intervals; ++i)
        t.integral[(size_t) i] = t.integral[(size_t) (i - 1)] + area (-reach + (i - 1) * step);
    for (int i = zero - 1; i >= 0; --i)
        t.integral[(size_t) i] = t.integral[(size_t) (i + 1)] - area (-reach + i * step);
    for (int i = 0; i <= intervals; ++i)
        t.slope[(size_t) i] = FuzzAntialiaser::curve (-reach + i * step);
    return t;
}
} // namespace

void FuzzAntialiaser::tabulate()
{
    static std::once_flag once;
    std::call_once (once, [] { table = new Table (build()); });
}

double FuzzAntialiaser::curve (double x) noexcept
{
    // The same curve as the plain "Fuzz": an asymmetric exponential bend, then a normalised tanh.
    const auto v = 3.0 * x;
    const auto a = v >= 0.0 ? 1.0 - std::exp (-v) : (1.0 - std::exp (1.4 * v)) / -1.4;
    return std::tanh (1.6 * a) / std::tanh (1.6);
}

namespace
{
/** The tabulated antiderivative at x (cubic Hermite on the table; straight beyond it), and its
    slope (the curve, from the same cubic's derivative). Written without branches on the value so
    that the loops over whole blocks vectorise. */
struct Lookup
{
    const double* __restrict integral;
    const double* __restrict slope;
    double slopeBelow, slopeAbove; // the curve's level beyond the table, either side

    [[gnu::always_inline]] inline void at (double x, double& value, double& derivative) const noexcept
    {
        const auto inside = x < -reach ? -reach : (x > reach ? reach : x);
        const auto position = (inside + reach) / step;
        const auto truncated = static_cast<int> (position);
        const auto i = truncated < intervals ? truncated : intervals - 1;
        const auto s = position - i;
        const auto s2 = s * s, s3 = s2 * s;
        const auto f0 = integral[i], f1 = integral[i + 1], d0 = slope[i], d1 = slope[i + 1];
        const auto outsideSlope = x > 0.0 ? slopeAbove : slopeBelow;
        value = (2.0 * s3 - 3.0 * s2 + 1.0) * f0 + (s3 - 2.0 * s2 + s) * step * d0
                + (3.0 * s2 - 2.0 * s3) * f1 + (s3 - s2) * step * d1 + (x - inside) * outsideSlope;
        const auto inner = (6.0 * s2 - 6.0 * s) * (f0 - f1) / step + (3.0 * s2 - 4.0 * s + 1.0) * d0
                           + (3.0 * s2 - 2.0 * s) * d1;
        derivative = std::abs (x) <= reach ? inner : outsideSlope;
    }
};

Lookup lookupOf (const Table& t) noexcept
{
    return {t.integral.data(), t.slope.data(), t.slope.front(), t.slope.back()};
}

KLEV_VECTOR_CLONES void
    driveInto (double* xs, const float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    // The same gain ramp, in the same float arithmetic, as the plain curves.
    const auto gDelta = gEnd - gStart;
    const auto length = static_cast<float> (numSamples);
    for (int k = 0; k < numSamples; ++k)
        xs[k] = static_cast<double> ((gStart + (static_cast<float> (k) * gDelta) / length) * samples[k]);
}

KLEV_VECTOR_CLONES void lookUpAll (const double* __restrict xs,
                                   int count,
                                   double* __restrict values,
                                   double* __restrict slopes,
                                   Lookup lookup) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        double value, slope;
        lookup.at (xs[k], value, slope);
        values[k] = value;
        slopes[k] = slope;
    }
}

KLEV_VECTOR_CLONES void averageOverSteps (
    const double* xs, const double* values, const double* slopes, int numSamples, float* out) noexcept
{
    // Below this step, the difference of two antiderivatives loses too many digits; the mean of
    // the curve at the step's two ends is then the same to well within a float.
    constexpr double smallestStep = 1.0e-4;
    for (int k = 1; k <= numSamples; ++k)
    {
        const auto d = xs[k] - xs[k - 1];
        const auto quotient = (values[k] - values[k - 1]) / (std::abs (d) > smallestStep ? d : 1.0);
        const auto ends = 0.5 * (slopes[k] + slopes[k - 1]);
        out[k - 1] = static_cast<float> (std::abs (d) > smallestStep ? quotient : ends);
    }
}
} // namespace

double FuzzAntialiaser::antiderivative (double x) noexcept
{
    double value, derivative;
    lookupOf (*table).at (x, value, derivative);
    return value;
}

void FuzzAntialiaser::prepare (int maxSamples)
{
    tabulate();
    const auto size = static_cast<size_t> (std::max (0, maxSamples)) + 1;
    for (auto* scratch : {&steps, &values, &slopes})
        scratch->assign (size, 0.0);
    primed = false;
}

void FuzzAntialiaser::process (float* samples, int numSamples, float gStart, float gEnd) noexcept
{
    if (numSamples <= 0 || (size_t) numSamples >= steps.size())
        return;
    // Index 0 is where the previous block ended, 1 to n this block's driven samples.
    driveInto (steps.data() + 1, samples, numSamples, gStart, gEnd);
    steps[0] = primed ? previousX : steps[1];
    primed = true;
    const auto lookup = lookupOf (*table);
    lookUpAll (steps.data(), numSamples + 1, values.data(), slopes.data(), lookup);
    averageOverSteps (steps.data(), values.data(), slopes.data(), numSamples, samples);
    previousX = steps[(size_t) numSamples];
}
