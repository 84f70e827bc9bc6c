// A filter module of the module table, created through Velna-Filters with guarded buffers,
// and the measurements the filter tests share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "host/AudioObject.h"

namespace kvtest {

inline const ModuleInfo& filterModule(const std::u16string& identifier)
{
    const ModuleInfo* row = findModule(identifier);
    if (row && row->deliverable == "Velna-Filters")
        return *row;
    static const ModuleInfo none{};
    ADD_FAILURE() << "no table row for a filter module";
    return none;
}

// Pin ids of the 1-pole pair.
struct OnePolePins {
    int32_t enable = 0, mode = 1;
    std::vector<int32_t> inputs;
    int32_t pitch;
    std::vector<int32_t> outputs;
};
inline const OnePolePins monoPins{0, 1, {2}, 3, {4}};
inline const OnePolePins stereoPins{0, 1, {2, 3}, 4, {5, 6}};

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

// Complex gain of a sine response: x holds samples first, first + 1, ... of a filter's output for
// the input sin(2 pi cyclesPerSample n) that started at n = 0. A least-squares fit of
// a sin + b cos + d (no whole number of periods needed) gives a + j b, the gain together with its
// phase shift, to compare with a design's complex response; a flipped sign turns it by half a turn.
inline std::complex<double> fittedGain(const std::vector<float>& x, double cyclesPerSample, int64_t first = 0)
{
    const double pi = 3.14159265358979323846;
    double m[3][4] = {};
    for (size_t i = 0; i < x.size(); ++i) {
        const double phase = 2.0 * pi * cyclesPerSample * static_cast<double>(first + static_cast<int64_t>(i));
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

} // namespace kvtest
