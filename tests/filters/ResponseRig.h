// Frequency responses of a filter module measured through the loaded file: a sine in, the
// steady-state complex gain of each output fitted at the same frequency, and the analog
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

const int32_t blockFrames = 64;
const double settleSeconds = 0.4; // long enough for every response measured to reach its steady state

// The first sample recorded after warmSeconds: the start of the first whole block from there.
inline int64_t firstRecorded(double warmSeconds, float rate)
{
    const int64_t warm = static_cast<int64_t>(warmSeconds * rate);
    return (warm + blockFrames - 1) / blockFrames * blockFrames;
}

// Runs the module on a sine of amplitude on every signal input in 64-frame blocks; after
// warmSeconds the outputs are recorded for measureSeconds, from firstRecorded on. Returns each
// output's samples.
inline std::vector<std::vector<float>> sineRun(const Layout& l, const Settings& s, double hz, double amplitude,
                                               double warmSeconds = settleSeconds, double measureSeconds = 0.2)
{
    FilterRig rig(l.identifier, s.rate);
    EXPECT_TRUE(rig.ok());
    std::vector<std::vector<float>> out(l.outputs.size());
    if (!rig.ok())
        return out;
    for (size_t i = 0; i < l.controls.size() && i < s.controls.size(); ++i)
        rig.fill(l.controls[i], s.controls[i]);
    const int32_t frames = blockFrames;
    const int64_t warm = firstRecorded(warmSeconds, s.rate);
    const int64_t total = static_cast<int64_t>(warmSeconds * s.rate) + static_cast<int64_t>(measureSeconds * s.rate);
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

// Steady-state complex gain (level and phase) of every output at hz.
inline std::vector<std::complex<double>> responses(const Layout& l, const Settings& s, double hz, double amplitude = 0.01)
{
    std::vector<std::complex<double>> g;
    for (const std::vector<float>& out : sineRun(l, s, hz, amplitude))
        g.push_back(fittedGain(out, hz / s.rate, firstRecorded(settleSeconds, s.rate)) / amplitude);
    return g;
}

// Steady-state gain of every output at hz, for measurements of level alone.
inline std::vector<double> gains(const Layout& l, const Settings& s, double hz, double amplitude = 0.01)
{
    std::vector<double> g;
    for (const std::complex<double>& r : responses(l, s, hz, amplitude))
        g.push_back(std::abs(r));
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
