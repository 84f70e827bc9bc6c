// Magnitude spectrum of a block of samples: a Blackman-Harris window (side lobes near -92 dB)
// and a radix-2 FFT, levels in dB relative to a sine of amplitude 1.
#pragma once

#include <cstddef>
#include <vector>

namespace kvtest {

class Spectrum {
public:
    // samples.size() must be a power of two (at least 8).
    Spectrum(const std::vector<float>& samples, double sampleRate);

    struct Peak {
        double frequency = 0.0;
        double levelDb = -400.0;
    };

    double binWidth() const { return rate / static_cast<double>(size); }
    // dB of bin i (0 .. size / 2); a bin-centred sine of amplitude a reads 20 log10(a).
    double levelDb(size_t bin) const;
    // Level of a tone near frequencyHz from the energy of its main lobe (the bins within four
    // of the strongest one nearby), so that a tone between two bins reads its full level.
    double toneLevelDb(double frequencyHz) const;
    // The strongest bin from fromHz to toHz, skipping the bins within guardHz of each frequency
    // in skipHz (a tone's main lobe is four bins wide on either side).
    Peak strongest(double fromHz, double toHz, const std::vector<double>& skipHz = {}, double guardHz = 0.0) const;

private:
    size_t size;
    double rate;
    std::vector<double> magnitude; // bins 0 .. size / 2, scaled by the window's gain
    std::vector<double> power;     // |X|^2 of bins 0 .. size / 2
    double windowEnergy = 0.0;     // sum of the squared window
};

} // namespace kvtest
