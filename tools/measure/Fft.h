#pragma once

#include <complex>
#include <vector>

/** A plain radix-2 FFT in double precision, for the measurement program's spectra. */
namespace fft
{
/** Forward transform in place; the size must be a power of two. */
void forward (std::vector<std::complex<double>>& data);

/** |X(k)|^2 for k = 0 to N/2 of N real samples (N a power of two), Hann-windowed if asked. */
std::vector<double> powerSpectrum (const std::vector<double>& samples, bool hannWindow);

/** The smallest power of two that is at least n. */
int sizeAtLeast (int n);
} // namespace fft
