/*
 * Turns a block of float samples into a one-sided spectrum for the tests. The constructor windows
 * the block with a four-term cosine window, runs the in-place FFT below, and keeps per-bin
 * amplitude and raw power for bins 0 to size / 2. levelDb reads one bin. toneLevelDb sums the
 * power around a nearby peak so that tones between bins read their full level. strongest scans a
 * frequency range for its loudest bin outside guard bands.
 */
#include "Spectrum.h"

#include <cmath>
#include <complex>
#include <stdexcept>
#include <utility>

namespace kvtest {

namespace {

constexpr double pi = 3.14159265358979323846;

// In-place iterative radix-2 FFT.
void fft(std::vector<std::complex<double>>& x)
{
    const size_t n = x.size();
    // Bit-reversal reordering: j tracks i with its bits reversed. For n = 8, i = 1 gives j = 4, so
    // x[1] and x[4] swap, and the i < j test swaps each pair only once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Butterflies over blocks of 2, 4, ... n, with w stepping through the twiddle factors e^(-2 pi
    // i k / length).
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * pi / static_cast<double>(length));
        for (size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = x[start + k];
                const std::complex<double> b = x[start + k + length / 2] * w;
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

} // namespace

Spectrum::Spectrum(const std::vector<float>& samples, double sampleRate)
    : size(samples.size()), rate(sampleRate)
{
    // Rejects sizes below 8 and any size with more than one bit set; 12 & 11 is 8, so a size of 12
    // throws.
    if (size < 8 || (size & (size - 1)) != 0)
        throw std::invalid_argument("spectrum size must be a power of two");
    std::vector<std::complex<double>> x(size);
    double windowSum = 0.0;
    for (size_t i = 0; i < size; ++i) {
        const double t = 2.0 * pi * static_cast<double>(i) / static_cast<double>(size);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
        windowSum += w;
        windowEnergy += w * w;
        x[i] = static_cast<double>(samples[i]) * w;
    }
    fft(x);
    magnitude.resize(size / 2 + 1);
    power.resize(size / 2 + 1);
    for (size_t i = 0; i <= size / 2; ++i) {
        // Dividing by windowSum / 2 undoes the window's gain and the split into negative
        // frequencies, so a bin-centred sine of amplitude a reads a.
        magnitude[i] = std::abs(x[i]) * 2.0 / windowSum;
        power[i] = std::norm(x[i]);
    }
}

double Spectrum::levelDb(size_t bin) const
{
    return 20.0 * std::log10(magnitude.at(bin) + 1e-30);
}

double Spectrum::toneLevelDb(double frequencyHz) const
{
    // With rate 48000 and size 1024, bins are 46.875 Hz wide, so 1000 Hz gives centre 21. The peak
    // is then sought in bins 19 to 23, and power is summed over four bins either side of it;
    // clampBin keeps each index within 0 .. size / 2.
    const double centre = std::round(frequencyHz / binWidth());
    const size_t last = magnitude.size() - 1;
    auto clampBin = [last](double b) { return static_cast<size_t>(std::fmin(std::fmax(b, 0.0), static_cast<double>(last))); };
    size_t peak = clampBin(centre);
    for (size_t i = clampBin(centre - 2.0); i <= clampBin(centre + 2.0); ++i)
        peak = magnitude[i] > magnitude[peak] ? i : peak;
    double energy = 0.0;
    for (size_t i = clampBin(static_cast<double>(peak) - 4.0); i <= clampBin(static_cast<double>(peak) + 4.0); ++i)
        energy += power[i];
    // A sine of amplitude a puts a^2 / 4 times size times the window energy into its lobe.
    const double amplitude = 2.0 * std::sqrt(energy / (static_cast<double>(size) * windowEnergy));
    return 20.0 * std::log10(amplitude + 1e-30);
}

Spectrum::Peak Spectrum::strongest(double fromHz, double toHz, const std::vector<double>& skipHz, double guardHz) const
{
    Peak peak;
    for (size_t i = 0; i < magnitude.size(); ++i) {
        const double f = static_cast<double>(i) * binWidth();
        if (f < fromHz || f > toHz)
            continue;
        bool skipped = false;
        for (double s : skipHz)
            skipped = skipped || std::fabs(f - s) <= guardHz;
        // Bounds are inclusive, and the strict > keeps the lowest of equal bins. If no bin
        // qualifies, the default Peak of 0 Hz at -400 dB is returned.
        if (!skipped && levelDb(i) > peak.levelDb)
            peak = {f, levelDb(i)};
    }
    return peak;
}

} // namespace kvtest
