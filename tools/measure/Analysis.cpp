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

namespace
{
/** The 4-term Blackman-Harris window: sidelobes below -92 dB, so a strong fundamental does not
    leak into the harmonics' bands. */
std::vector<double> blackmanHarris (int length)
{
    std::vector<double> w ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto x = 2.0 * M_PI * i / length;
        w[(size_t) i] =
            0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
    }
    return w;
}

/** The power (mean square) of whatever lies within `halfWidth` of `centre`: the windowed
    spectrum's bins in that band, summed. A component whose pitch wanders inside the band counts
    in full, where one DFT at the nominal frequency would miss part of it. */
double bandPower (const std::vector<float>& signal,
                  const std::vector<double>& window,
                  double centre,
                  double halfWidth,
                  double rate,
                  int from)
{
    const auto length = (int) window.size();
    double windowEnergy = 0.0;
    for (const auto w : window)
        windowEnergy += w * w;
    const auto binWidth = rate / length;
    double sum = 0.0;
    for (auto bin = (int) std::ceil ((centre - halfWidth) / binWidth); bin * binWidth <= centre + halfWidth;
         ++bin)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const auto angle = 2.0 * M_PI * bin * i / length;
            const auto x = signal[(size_t) (from + i)] * window[(size_t) i];
            re += x * std::cos (angle);
            im -= x * std::sin (angle);
        }
        sum += re * re + im * im;
    }
    // Parseval: a sine's bins on one side hold a quarter of its squared amplitude times
    // length x window energy; its mean square is half its squared amplitude.
    return 2.0 * sum / (length * windowEnergy);
}
} // namespace

Distortion
    distortion (const std::vector<float>& signal, double fundamental, double rate, int from, int length)
{
    // Each component's band: the window's main lobe (4 bins either side) and 1 % of its frequency
    // (17 cents), room for the flutter's pitch swings; the bands of neighbours never meet.
    const auto window = blackmanHarris (length);
    const auto bandOf = [&] (int h)
    {
        return bandPower (signal,
                          window,
                          h * fundamental,
                          5.0 * rate / length + 0.01 * h * fundamental,
                          rate,
                          from);
    };

    Distortion d;
    const auto p1 = bandOf (1);
    double harmonics = 0.0;
    for (int h = 2; h <= highestHarmonic; ++h)
    {
        const auto ph = bandOf (h);
        d.harmonicsDbc[(size_t) h] = powerDb (ph / p1);
        harmonics += ph;
    }
    d.thdDb = powerDb (harmonics / p1);
    const auto dc = mean (signal, from, length);
    const auto rest = meanSquare (signal, from, length) - dc * dc - p1;
    d.thdNDb = powerDb (std::max (rest, 0.0) / p1);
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
