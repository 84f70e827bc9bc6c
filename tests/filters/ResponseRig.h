// Frequency responses of a filter module measured through the loaded file: a sine in, the
// steady-state amplitude of each output fitted at the same frequency, and the analog
// prototypes of the designs (bilinear, so frequencies are prewarped) to compare with.
#pragma once

#include "FilterRig.h"

#include <complex>
#include <vector>

namespace kvtest {
namespace response {

const double pi = 3.14159265358979323846;

// Pin ids of one filter module: enable, its integer selectors, signal inputs (one per channel),
// control inputs carried as audio, outputs.
struct Layout {
    const char16_t* identifier;
    std::vector<int32_t> selectors, inputs, controls, outputs;
};

inline Layout driven(const char16_t* identifier, bool stereo)
{
    return stereo ? Layout{identifier, {1}, {2, 3}, {4, 5, 6}, {7, 8}} : Layout{identifier, {1}, {2}, {3, 4, 5}, {6}};
}

// Selector values and constant control inputs, in the layout's order.
struct Settings {
    std::vector<int32_t> selectors;
    std::vector<float> controls;
    float rate = 48000.0f;
};

// Enable, the selector values, and every audio input streaming, all at time 0.
inline EventList enableStreaming(const Layout& l, const std::vector<int32_t>& selectors)
{
    EventList e;
    e.boolValue(0, 0, true);
    for (size_t i = 0; i < l.selectors.size() && i < selectors.size(); ++i)
        e.value(0, l.selectors[i], selectors[i]);
    for (int32_t in : l.inputs)
        e.streamOn(0, in);
    for (int32_t in : l.controls)
        e.streamOn(0, in);
    return e;
}

// Amplitude of the component at cyclesPerSample in x, by a least-squares fit of a sine, a
// cosine and a constant (no whole number of periods needed).
inline double fittedAmplitude(const std::vector<float>& x, double cyclesPerSample)
{
    double m[3][4] = {};
    for (size_t i = 0; i < x.size(); ++i) {
        const double phase = 2.0 * pi * cyclesPerSample * static_cast<double>(i);
        const double b[3] = {std::sin(phase), std::cos(phase), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m[r][c] += b[r] * b[c];
            m[r][3] += b[r] * x[i];
        }
    }
    for (int p = 0; p < 3; ++p) // Gauss-Jordan on the 3 x 3 normal equations
        for (int r = 0; r < 3; ++r)
            if (r != p) {
                const double f = m[r][p] / m[p][p];
                for (int c = p; c < 4; ++c)
                    m[r][c] -= f * m[p][c];
            }
    const double s = m[0][3] / m[0][0], c = m[1][3] / m[1][1];
    return std::sqrt(s * s + c * c);
}

// Runs the module on a sine of amplitude on every signal input in 64-frame blocks; after
// warmSeconds the outputs are recorded for measureSeconds. Returns each output's samples.
inline std::vector<std::vector<float>> sineRun(const Layout& l, const Settings& s, double hz, double amplitude,
                                               double warmSeconds = 0.4, double measureSeconds = 0.2)
{
    FilterRig rig(l.identifier, s.rate);
    EXPECT_TRUE(rig.ok());
    std::vector<std::vector<float>> out(l.outputs.size());
    if (!rig.ok())
        return out;
    for (size_t i = 0; i < l.controls.size() && i < s.controls.size(); ++i)
        rig.fill(l.controls[i], s.controls[i]);
    const int32_t frames = 64;
    const int64_t warm = static_cast<int64_t>(warmSeconds * s.rate), total = warm + static_cast<int64_t>(measureSeconds * s.rate);
    for (int64_t start = 0; start < total; start += frames) {
        for (int32_t in : l.inputs)
            for (int32_t i = 0; i < frames; ++i)
                rig.buffer(in)[i] = static_cast<float>(amplitude * std::sin(2.0 * pi * hz / s.rate * static_cast<double>(start + i)));
        rig.process(frames, start == 0 ? enableStreaming(l, s.selectors) : EventList());
        if (start >= warm)
            for (size_t o = 0; o < l.outputs.size(); ++o)
                out[o].insert(out[o].end(), rig.buffer(l.outputs[o]), rig.buffer(l.outputs[o]) + frames);
    }
    return out;
}

// Steady-state gain of every output at hz.
inline std::vector<double> gains(const Layout& l, const Settings& s, double hz, double amplitude = 0.01)
{
    std::vector<double> g;
    for (const std::vector<float>& out : sineRun(l, s, hz, amplitude))
        g.push_back(fittedAmplitude(out, hz / s.rate) / amplitude);
    return g;
}

// The analog frequency variable s = j w / wc at hz for a bilinear design with cutoff cutoffHz.
inline std::complex<double> prewarped(double hz, double cutoffHz, double rate)
{
    return {0.0, std::tan(pi * hz / rate) / std::tan(pi * cutoffHz / rate)};
}

inline double dB(double gain) { return 20.0 * std::log10(gain); }

} // namespace response
} // namespace kvtest
