#include "tools/measure/Analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace analysis
{
double powerDb (double power)
{
    return power > 0.0 ? 10.0 * std::log10 (power) : -std::numeric_limits<double>::infinity();
}

double amplitudeAt (const std::vector<float>& signal, double frequency, double rate, int from, int length)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto angle = 2.0 * M_PI * frequency * i / rate;
        re += signal[(size_t) (from + i)] * std::cos (angle);
        im -= signal[(size_t) (from + i)] * std::sin (angle);
    }
    return 2.0 * std::hypot (re, im) / length;
}

namespace
{
double meanSquare (const std::vector<float>& signal, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += double (signal[(size_t) i]) * signal[(size_t) i];
    return sum / length;
}

double mean (const std::vector<float>& signal, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += signal[(size_t) i];
    return sum / length;
}
} // namespace

Distortion
    distortion (const std::vector<float>& signal, double fundamental, double rate, int from, int length)
{
    Distortion d;
    const auto a1 = amplitudeAt (signal, fundamental, rate, from, length);
    double harmonics = 0.0;
    for (int h = 2; h <= highestHarmonic; ++h)
    {
        const auto ah = amplitudeAt (signal, h * fundamental, rate, from, length);
        d.harmonicsDbc[(size_t) h] = powerDb ((ah * ah) / (a1 * a1));
        harmonics += ah * ah;
    }
    d.thdDb = powerDb (harmonics / (a1 * a1));
    // By Parseval, over whole periods: the mean square is DC squared plus half of each
    // component's squared amplitude.
    const auto dc = mean (signal, from, length);
    const auto rest = meanSquare (signal, from, length) - dc * dc - 0.5 * a1 * a1;
    d.thdNDb = powerDb (std::max (rest, 0.0) / (0.5 * a1 * a1));
    return d;
}

double
    nonHarmonicDbc (const std::vector<float>& signal, double fundamental, double rate, int from, int length)
{
    const auto dc = mean (signal, from, length);
    auto rest = meanSquare (signal, from, length) - dc * dc;
    double fundamentalPower = 0.0;
    for (int h = 1; h * fundamental < 0.5 * rate; ++h)
    {
        const auto a = amplitudeAt (signal, h * fundamental, rate, from, length);
        rest -= 0.5 * a * a;
        if (h == 1)
            fundamentalPower = 0.5 * a * a;
    }
    return powerDb (std::max (rest, 0.0) / fundamentalPower);
}

std::vector<double> pitchCents (
    const std::vector<float>& signal, double frequency, double rate, int from, int length, int step)
{
    const auto period = static_cast<int> (std::lround (rate / frequency));
    std::vector<std::complex<double>> base ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto angle = -2.0 * M_PI * frequency * (from + i) / rate;
        base[(size_t) i] = double (signal[(size_t) (from + i)]) * std::polar (1.0, angle);
    }
    // One period's moving average.
    std::vector<std::complex<double>> smooth;
    std::complex<double> sum{};
    for (int i = 0; i < length; ++i)
    {
        sum += base[(size_t) i];
        if (i >= period)
            sum -= base[(size_t) (i - period)];
        if (i >= period - 1)
            smooth.push_back (sum);
    }
    std::vector<double> cents;
    for (size_t i = (size_t) step; i < smooth.size(); i += (size_t) step)
    {
        const auto turn = std::arg (smooth[i] / smooth[i - (size_t) step]); // within one step: no wrapping
        const auto deviationHz = turn / (2.0 * M_PI) * rate / step;
        cents.push_back (1200.0 * std::log2 ((frequency + deviationHz) / frequency));
    }
    return cents;
}

double rmsDb (const std::vector<float>& signal, int from, int length)
{
    return powerDb (meanSquare (signal, from, length));
}

double residualDb (const std::vector<float>& a, const std::vector<float>& b, int lag)
{
    double peak = 0.0;
    for (size_t i = 0; i + (size_t) lag < b.size() && i < a.size(); ++i)
        peak = std::max (peak, (double) std::abs (a[i] - b[i + (size_t) lag]));
    return powerDb (peak * peak);
}
} // namespace analysis
