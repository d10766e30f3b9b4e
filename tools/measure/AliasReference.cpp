#include "tools/measure/AliasReference.h"

#include <cmath>
#include <complex>
#include <vector>

#include "tools/measure/Analysis.h"
#include "tools/measure/CurveReferences.h"

double aliasFreeNonHarmonicDbc (
    Character character, double driveDb, double amplitude, int cyclesPerPeriod, int periodSamples)
{
    constexpr int factor = 64;
    const auto n = periodSamples * factor;
    const auto gain = std::pow (10.0, driveDb / 20.0);
    std::vector<double> y ((size_t) n);
    for (int i = 0; i < n; ++i)
        y[(size_t) i] =
            curve_reference::of (character,
                                 gain * amplitude * std::sin (2.0 * M_PI * cyclesPerPeriod * i / n));

    // Over one whole period, DFT bin k lies at k / periodSamples of the base rate; the ideal
    // low-pass keeps the bins below half the base rate.
    const auto power = [&] (int k)
    {
        std::complex<double> sum{};
        for (int i = 0; i < n; ++i)
        {
            const auto turn = static_cast<double> ((long long) k * i % n) / n; // reduced, for exact angles
            sum += y[(size_t) i] * std::polar (1.0, -2.0 * M_PI * turn);
        }
        return std::norm (sum);
    };
    double fundamental = 0.0, rest = 0.0;
    for (int k = 1; 2 * k < periodSamples; ++k)
    {
        if (k == cyclesPerPeriod)
            fundamental = power (k);
        else if (k % cyclesPerPeriod != 0)
            rest += power (k);
    }
    return analysis::powerDb (rest / fundamental);
}
