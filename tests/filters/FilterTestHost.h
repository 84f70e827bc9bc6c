// A filter module of the module table, created through Velna-Filters with guarded buffers, its
// pins by role (read from the table), and the measurements the filter tests share: a sine run
// through the module, the fitted amplitude and phase of a sine, and the bilinear prototypes'
// frequency variable.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "host/AudioObject.h"

namespace kvtest {

constexpr double pi = 3.14159265358979323846;

inline const ModuleInfo& filterModule(const std::u16string& identifier)
{
    const ModuleInfo* row = findModule(identifier);
    if (row && row->deliverable == "Velna-Filters")
        return *row;
    static const ModuleInfo none{};
    ADD_FAILURE() << "no table row for a filter module";
    return none;
}

// Pin ids of a filter by role, in the order every filter declares them: `enable`, its integer
// selectors, one signal input per channel, its control inputs carried as audio, its outputs.
struct FilterLayout {
    const char16_t* identifier = nullptr;
    int32_t enable = 0;
    int32_t selector = -1; // the first selector
    std::vector<int32_t> selectors, inputs, controls, outputs;

    size_t channels() const { return inputs.size(); }
    // Output o of channel c (the crossover has two per channel: every channel's high, then low).
    int32_t output(size_t c, size_t o = 0) const { return outputs[o * channels() + c]; }
    size_t outputsPerChannel() const { return outputs.size() / channels(); }
    std::string name() const
    {
        std::string s;
        for (const char16_t* c = identifier; c && *c; ++c)
            s += static_cast<char>(*c);
        return s;
    }
};

// The layout of a filter from its table row; the crossover has two outputs per channel.
inline FilterLayout layoutOf(const char16_t* identifier)
{
    const ModuleInfo& row = filterModule(identifier);
    FilterLayout l;
    l.identifier = identifier;
    size_t outputs = 0;
    for (const PinInfo& p : row.pins)
        outputs += p.direction == kv::pinOut ? 1 : 0;
    const size_t channels = std::u16string(identifier).find(u"Crossover") != std::u16string::npos ? outputs / 2 : outputs;
    for (int32_t id = 1; id < static_cast<int32_t>(row.pins.size()); ++id) {
        const PinInfo& p = row.pins[static_cast<size_t>(id)];
        if (p.direction == kv::pinOut)
            l.outputs.push_back(id);
        else if (p.type != kv::pinTypeAudio)
            l.selectors.push_back(id);
        else if (l.inputs.size() < channels)
            l.inputs.push_back(id);
        else
            l.controls.push_back(id);
    }
    l.selector = l.selectors.empty() ? -1 : l.selectors[0];
    return l;
}

// Enable, the selector values (in pin order), and every audio input streaming, all at time 0.
inline EventList enableStreaming(const FilterLayout& l, const std::vector<int32_t>& selectors)
{
    EventList e;
    e.boolValue(0, l.enable, true);
    for (size_t i = 0; i < l.selectors.size() && i < selectors.size(); ++i)
        e.value(0, l.selectors[i], selectors[i]);
    for (int32_t in : l.inputs)
        e.streamOn(0, in);
    for (int32_t in : l.controls)
        e.streamOn(0, in);
    return e;
}
inline EventList enableStreaming(const FilterLayout& l, int32_t selector)
{
    return enableStreaming(l, std::vector<int32_t>{selector});
}

struct FilterRig {
    static constexpr int32_t maxFrames = 4096;

    explicit FilterRig(const std::u16string& identifier, float sampleRate = 48000.0f, bool prepare = true)
        : info(filterModule(identifier))
    {
        host.sampleRate = sampleRate;
        object = std::make_unique<AudioObject>(info, host);
        if (!object->ok())
            return;
        object->setupBuffers(info.pins, maxFrames);
        if (prepare)
            object->prepare();
    }

    bool ok() const { return object && object->ok(); }
    float* buffer(int32_t pin) { return object->buffer(pin); }
    void fill(int32_t pin, float value) { object->fill(pin, value); }
    void process(int32_t frames, const EventList& events = EventList()) { object->process(frames, events); }

    // Reports of output streaming since the log was last cleared, in call order.
    std::vector<HostCall> reports() const { return host.calls(HostCall::ReportStreaming); }

    AudioTestHost host;
    const ModuleInfo& info;
    std::unique_ptr<AudioObject> object;
};

// Expects exactly one streaming report per output of l, in pin order, all with the flag at
// position.
inline void expectReports(const std::vector<HostCall>& reports, const FilterLayout& l, bool streaming, int32_t position)
{
    ASSERT_EQ(l.outputs.size(), reports.size());
    for (size_t o = 0; o < reports.size(); ++o) {
        EXPECT_EQ(l.outputs[o], reports[o].pinId);
        EXPECT_EQ(streaming, reports[o].streaming);
        EXPECT_EQ(position, reports[o].position);
    }
}

// Amplitude of the component at cycles per sample of x (n whole periods long).
inline double amplitudeAt(const float* x, int32_t n, double cyclesPerSample)
{
    double s = 0.0, c = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double phase = 2.0 * pi * cyclesPerSample * i;
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    return 2.0 / n * std::sqrt(s * s + c * c);
}

// The component at cyclesPerSample in x as a phasor (x ~ |p| sin(phase + arg p), phase counted
// from x[0]), by a least-squares fit of a sine, a cosine and a constant: no whole number of
// periods needed.
inline std::complex<double> fittedPhasor(const std::vector<float>& x, double cyclesPerSample)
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
    return {m[0][3] / m[0][0], m[1][3] / m[1][1]};
}
inline double fittedAmplitude(const std::vector<float>& x, double cyclesPerSample)
{
    return std::abs(fittedPhasor(x, cyclesPerSample));
}

// Selector values and constant control inputs, in the layout's order.
struct Settings {
    std::vector<int32_t> selectors;
    std::vector<float> controls;
    float rate = 48000.0f;
};

// Runs the module on a sine of amplitude on every signal input in 64-frame blocks; after
// warmSeconds the outputs are recorded for measureSeconds. Returns each output's samples.
inline std::vector<std::vector<float>> sineRun(const FilterLayout& l, const Settings& s, double hz, double amplitude,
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

// Steady-state complex gain of every output at hz (in pin order): the output's phasor over the
// recorded frames divided by the input's over the same frames, so amplitude and phase.
inline std::vector<std::complex<double>> complexGains(const FilterLayout& l, const Settings& s, double hz,
                                                      double amplitude = 0.01, double warmSeconds = 0.4,
                                                      double measureSeconds = 0.2)
{
    const std::vector<std::vector<float>> out = sineRun(l, s, hz, amplitude, warmSeconds, measureSeconds);
    // Recording starts with the first 64-frame block at or past the warm-up.
    const int64_t first = (static_cast<int64_t>(warmSeconds * s.rate) + 63) / 64 * 64;
    std::vector<float> in(out.empty() ? 0 : out[0].size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(amplitude * std::sin(2.0 * pi * hz / s.rate * static_cast<double>(first + static_cast<int64_t>(i))));
    const std::complex<double> reference = fittedPhasor(in, hz / s.rate);
    std::vector<std::complex<double>> g;
    for (const std::vector<float>& o : out)
        g.push_back(fittedPhasor(o, hz / s.rate) / reference);
    return g;
}

// Steady-state gain of every output at hz (in pin order).
inline std::vector<double> gains(const FilterLayout& l, const Settings& s, double hz, double amplitude = 0.01)
{
    std::vector<double> g;
    for (const std::complex<double>& h : complexGains(l, s, hz, amplitude))
        g.push_back(std::abs(h));
    return g;
}

// Steady-state gain of the outputs at hz for one selector value and held controls, with the
// run's length and level adjustable.
struct SineRun {
    SineRun(FilterLayout p, int32_t s, std::vector<float> c) : pins(std::move(p)), selector(s), controls(std::move(c)) {}

    FilterLayout pins;
    int32_t selector;
    std::vector<float> controls;
    float rate = 48000.0f;
    double amplitude = 0.001; // keeps the saturators within 1e-5 of linear
    int32_t warmup = 19200, measure = 9600;

    std::vector<double> gains(double hz) const
    {
        std::vector<double> g;
        for (const std::vector<float>& out :
             sineRun(pins, {{selector}, controls, rate}, hz, amplitude, warmup / rate, measure / rate))
            g.push_back(fittedAmplitude(out, hz / rate) / amplitude);
        return g;
    }
    double gain(double hz) const { return gains(hz).at(0); }
    // The complex gains, amplitude and phase.
    std::vector<std::complex<double>> responses(double hz) const
    {
        return complexGains(pins, {{selector}, controls, rate}, hz, amplitude, warmup / rate, measure / rate);
    }
    std::complex<double> response(double hz) const { return responses(hz).at(0); }
};

// Passes when a measured complex gain lies within tolerance of the expected one, so that a wrong
// phase or sign fails as surely as a wrong level.
inline ::testing::AssertionResult gainNear(std::complex<double> expected, std::complex<double> measured, double tolerance)
{
    if (std::abs(measured - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "measured " << measured << " (|" << std::abs(measured) << "|, "
                                         << std::arg(measured) << " rad), expected " << expected << " (|"
                                         << std::abs(expected) << "|, " << std::arg(expected) << " rad)";
}

// The analog frequency variable s = j w / wc at hz for a bilinear design with cutoff cutoffHz.
inline std::complex<double> prewarped(double hz, double cutoffHz, double rate)
{
    return {0.0, std::tan(pi * hz / rate) / std::tan(pi * cutoffHz / rate)};
}
// Its size alone: the analog frequency in units of the cutoff (1 at the cutoff).
inline double warped(double hz, double cutoffHz, double rate) { return prewarped(hz, cutoffHz, rate).imag(); }

// Cutoffs of the pitch scale as the bit-pattern exponential gives them: pitch 0.5 is 427.39 Hz
// (2^5 read about 3% low), each 0.1 of pitch an octave.
inline double cutoffOfPitch(double pitch) { return 427.3914 * std::pow(2.0, (pitch - 0.5) * 10.0); }

inline double dB(double gain) { return 20.0 * std::log10(gain); }

} // namespace kvtest
