// Shared by the tests of the Sallen-Key, state-variable, EQ and phaser filters: where their pins
// are, a steady-state sine measurement, and the analog prototypes their designs map through the
// bilinear transform.
#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <utility>
#include <vector>

#include "FilterRig.h"

namespace kvtest {

// Pin ids of one filter: enable, its selector, signal inputs, control inputs, outputs.
struct FamilyPins {
    const char16_t* identifier;
    int32_t enable, selector;
    std::vector<int32_t> inputs, controls, outputs;
};

// The driven families (Sallen-Key, state-variable) and the EQ share this layout; controls are
// pitch, resonance, drive (EQ: pitch, sharpness, gain).
inline FamilyPins monoLayout(const char16_t* identifier) { return {identifier, 0, 1, {2}, {3, 4, 5}, {6}}; }
inline FamilyPins stereoLayout(const char16_t* identifier) { return {identifier, 0, 1, {2, 3}, {4, 5, 6}, {7, 8}}; }
// Phaser controls: pitch, feedback, mix (stereo: pitchLeft, pitchRight, feedback, mix).
inline FamilyPins phaserMono() { return {u"Velna-Phaser", 0, 1, {2}, {3, 4, 5}, {6}}; }
inline FamilyPins phaserStereo() { return {u"Velna-Phaser Stereo", 0, 1, {2, 3}, {4, 5, 6, 7}, {8, 9}}; }

// Enabled with the selector set and every audio input streaming.
inline EventList enableStreaming(const FamilyPins& p, int32_t selector)
{
    EventList e;
    e.boolValue(0, p.enable, true).value(0, p.selector, selector);
    for (int32_t in : p.inputs)
        e.streamOn(0, in);
    for (int32_t in : p.controls)
        e.streamOn(0, in);
    return e;
}

constexpr double pi = 3.14159265358979323846;

// Steady-state complex gain (level and phase) of the outputs at hz: a sine of the given amplitude
// into every signal input, controls held (control k at controls[k]), 64-frame blocks; measured
// after warm-up frames.
struct SineRun {
    SineRun(FamilyPins p, int32_t s, std::vector<float> c) : pins(std::move(p)), selector(s), controls(std::move(c)) {}

    FamilyPins pins;
    int32_t selector;
    std::vector<float> controls;
    float rate = 48000.0f;
    double amplitude = 0.001; // keeps the saturators within 1e-5 of linear
    int32_t warmup = 19200, measure = 9600; // warmup: whole 64-frame blocks

    // Complex gains of every output, in pin order.
    std::vector<std::complex<double>> responses(double hz) const
    {
        FilterRig rig(pins.identifier, rate);
        EXPECT_TRUE(rig.ok());
        if (!rig.ok())
            return {};
        for (size_t k = 0; k < controls.size(); ++k)
            rig.fill(pins.controls[k], controls[k]);
        std::vector<std::vector<float>> out(pins.outputs.size());
        const int32_t frames = 64;
        for (int32_t start = 0; start < warmup + measure; start += frames) {
            for (int32_t i = 0; i < frames; ++i) {
                const double x = amplitude * std::sin(2.0 * pi * hz / rate * (start + i));
                for (int32_t in : pins.inputs)
                    rig.buffer(in)[i] = static_cast<float>(x);
            }
            rig.process(frames, start == 0 ? enableStreaming(pins, selector) : EventList());
            if (start >= warmup)
                for (size_t o = 0; o < out.size(); ++o)
                    out[o].insert(out[o].end(), rig.buffer(pins.outputs[o]), rig.buffer(pins.outputs[o]) + frames);
        }
        std::vector<std::complex<double>> g;
        for (const auto& o : out)
            g.push_back(fittedGain(o, hz / rate, warmup) / amplitude);
        return g;
    }
    std::complex<double> response(double hz) const { return responses(hz).at(0); }

    // Levels alone.
    std::vector<double> gains(double hz) const
    {
        std::vector<double> g;
        for (const std::complex<double>& r : responses(hz))
            g.push_back(std::abs(r));
        return g;
    }
    double gain(double hz) const { return std::abs(response(hz)); }
};

// The analog frequency seen at hz by a bilinear design whose cutoff is cutoffHz, in units of
// that cutoff (1 at the cutoff).
inline double warped(double hz, double cutoffHz, double rate)
{
    return std::tan(pi * hz / rate) / std::tan(pi * cutoffHz / rate);
}

// Cutoffs of the pitch scale as the bit-pattern exponential gives them: pitch 0.5 is 427.39 Hz
// (2^5 read about 3% low), each 0.1 of pitch an octave.
inline double cutoffOfPitch(double pitch) { return 427.3914 * std::pow(2.0, (pitch - 0.5) * 10.0); }

} // namespace kvtest
