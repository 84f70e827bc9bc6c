// A generator created through the loaded Velna-Oscillator file and run in blocks: per-sample
// inputs for every audio input pin, control values sent at time 0, the output collected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/AudioObject.h"
#include "host/ModuleTable.h"

namespace kvtest {

// The pins of a generator as the module table holds them (none when the table lacks it).
inline const std::vector<PinInfo>& tablePins(const std::u16string& identifier)
{
    static const std::vector<PinInfo> none;
    const ModuleInfo* row = findModule(identifier);
    return row ? row->pins : none;
}

struct GeneratorRun {
    GeneratorRun(std::u16string identifier, std::vector<PinInfo> pinList, int32_t frameCount)
        : id(std::move(identifier)), pins(std::move(pinList)), frames(frameCount)
    {
        for (int32_t pin = 0; pin < static_cast<int32_t>(pins.size()); ++pin) {
            if (pins[static_cast<size_t>(pin)].type == kv::pinTypeAudio && pins[static_cast<size_t>(pin)].direction == kv::pinIn)
                inputs[pin].assign(static_cast<size_t>(frames), 0.0f);
            if (pins[static_cast<size_t>(pin)].direction == kv::pinOut)
                outputPin = pin;
        }
    }

    std::u16string id;
    std::vector<PinInfo> pins;
    int32_t frames;
    int32_t outputPin = -1;
    std::map<int32_t, std::vector<float>> inputs; // per audio input pin, one value per frame
    struct Value {
        int32_t time, pin, value;
    };
    std::vector<Value> values; // control values, sent at their frame
    float sampleRate = 48000.0f;
    int32_t block = 64;
    AudioTestHost host;

    GeneratorRun& fill(int32_t pin, float value)
    {
        std::fill(inputs.at(pin).begin(), inputs.at(pin).end(), value);
        return *this;
    }
    GeneratorRun& set(int32_t pin, int32_t value, int32_t time = 0)
    {
        values.push_back({time, pin, value});
        return *this;
    }

    std::vector<float> render()
    {
        host.sampleRate = sampleRate;
        AudioObject object("Velna-Oscillator", id, host);
        EXPECT_TRUE(object.ok());
        if (!object.ok())
            return {};
        object.setupBuffers(pins, block);
        object.prepare();
        std::vector<float> out;
        for (int32_t start = 0; start < frames; start += block) {
            const int32_t n = std::min(block, frames - start);
            for (auto& input : inputs)
                std::memcpy(object.buffer(input.first), input.second.data() + start, sizeof(float) * static_cast<size_t>(n));
            EventList events;
            for (const Value& v : values) {
                if (v.time < start || v.time >= start + n)
                    continue;
                if (pins[static_cast<size_t>(v.pin)].type == kv::pinTypeBool)
                    events.boolValue(v.time - start, v.pin, v.value != 0);
                else
                    events.value(v.time - start, v.pin, v.value);
            }
            object.process(n, events);
            out.insert(out.end(), object.buffer(outputPin), object.buffer(outputPin) + n);
        }
        EXPECT_EQ("", object.guardDamage());
        return out;
    }
};

inline double fraction(double p) { return p - std::floor(p); }

// Samples from edge on of a run whose reset input rises at edge that differ, in bits, from a
// fresh object fed the same inputs from edge on: a reset edge restarts the phase as if from
// construction, and what the samples derive from their inputs does not depend on the past.
// Control values must all be sent at time 0.
inline int restartMismatches(GeneratorRun run, int32_t edge)
{
    GeneratorRun fresh = run;
    fresh.frames = run.frames - edge;
    for (auto& input : fresh.inputs)
        input.second.erase(input.second.begin(), input.second.begin() + edge);
    const std::vector<float> full = run.render();
    const std::vector<float> restarted = fresh.render();
    int bad = 0;
    for (size_t i = 0; i < restarted.size(); ++i) {
        float a = full[i + static_cast<size_t>(edge)], b = restarted[i];
        bad += std::memcmp(&a, &b, 4) != 0;
    }
    return bad;
}

inline bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

inline double mean(const std::vector<float>& v, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += v[i];
    return sum / static_cast<double>(v.size() - from);
}

} // namespace kvtest
