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

// Amplitude of the component at cycles per sample of x (n whole periods long).
inline double amplitudeAt(const float* x, int32_t n, double cyclesPerSample)
{
    const double pi = 3.14159265358979323846;
    double s = 0.0, c = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double phase = 2.0 * pi * cyclesPerSample * i;
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    return 2.0 / n * std::sqrt(s * s + c * c);
}

} // namespace kvtest
