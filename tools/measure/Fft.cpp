/*
 * An iterative FFT that first reorders its input and then combines ever longer blocks in place,
 * plus a power spectrum built on it. The result is not scaled by the length, so callers work with
 * ratios or normalise themselves.
 */
#include "tools/measure/Fft.h"

#include <cmath>
#include <utility>

namespace fft
{
void forward (std::vector<std::complex<double>>& data)
{
    const auto n = data.size();
    // `j` is `i` with its bits reversed, counted up from the top bit: for n = 8, i = 1, 2, 3 gives
    // j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }
    std::vector<std::complex<double>> twiddles;
    for (size_t length = 2; length <= n; length <<= 1)
    {
        // Twiddles from sin and cos directly, not by recurrence, so that large transforms keep
        // their floor near double precision; once per stage, shared by all its butterflies.
        const auto angle = -2.0 * M_PI / static_cast<double> (length);
        twiddles.resize (length / 2);
        for (size_t k = 0; k < length / 2; ++k)
            twiddles[k] = {std::cos (angle * (double) k), std::sin (angle * (double) k)};
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto w = twiddles[k];
                const auto a = data[start + k], b = data[start + k + length / 2] * w;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
            }
    }
}

std::vector<double> powerSpectrum (const std::vector<double>& samples, bool hannWindow)
{
    const auto n = samples.size();
    std::vector<std::complex<double>> data (n);
    for (size_t i = 0; i < n; ++i)
    {
        // Dividing by n, not n - 1, makes the window periodic over the transform length.
        const auto window = hannWindow ? 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n) : 1.0;
        data[i] = samples[i] * window;
    }
    forward (data);
    std::vector<double> power (n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        power[k] = std::norm (data[k]);
    return power;
}

int sizeAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace fft
