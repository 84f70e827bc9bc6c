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
    std::vector<int32_t> blocks; // block sizes taken in turn, over again; empty: block every time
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

    // The samples of outputPin.
    std::vector<float> render() { return renderOutputs()[outputPin]; }

    // The samples of every output pin, by pin (none when the object cannot be created).
    std::map<int32_t, std::vector<float>> renderOutputs()
    {
        host.sampleRate = sampleRate;
        AudioObject object("Velna-Oscillator", id, host);
        EXPECT_TRUE(object.ok());
        if (!object.ok())
            return {};
        const std::vector<int32_t> sizes = blocks.empty() ? std::vector<int32_t>{block} : blocks;
        object.setupBuffers(pins, *std::max_element(sizes.begin(), sizes.end()));
        object.prepare();
        // The buffers stay where they are from block to block: their places are looked up once,
        // since one-frame blocks would otherwise spend most of their time in the look-ups.
        std::vector<std::pair<const float*, float*>> feeds; // each input's samples, its buffer
        for (auto& input : inputs)
            feeds.push_back({input.second.data(), object.buffer(input.first)});
        std::map<int32_t, std::vector<float>> out;
        std::vector<std::pair<const float*, float*>> taps; // each output's buffer, its samples
        for (int32_t pin = 0; pin < static_cast<int32_t>(pins.size()); ++pin)
            if (pins[static_cast<size_t>(pin)].direction == kv::pinOut) {
                out[pin].resize(static_cast<size_t>(frames));
                taps.push_back({object.buffer(pin), out[pin].data()});
            }
        size_t next = 0;
        for (int32_t start = 0; start < frames;) {
            const int32_t n = std::min(sizes[next++ % sizes.size()], frames - start);
            for (const auto& feed : feeds)
                std::memcpy(feed.second, feed.first + start, sizeof(float) * static_cast<size_t>(n));
            const auto inBlock = [&](const Value& v) { return v.time >= start && v.time < start + n; };
            // A block without values takes one empty list: a list made for every block costs
            // more than rendering a one-frame block, under the sanitizers.
            static const EventList none;
            if (std::none_of(values.begin(), values.end(), inBlock)) {
                object.process(n, none);
            } else {
                EventList events;
                for (const Value& v : values) {
                    if (!inBlock(v))
                        continue;
                    if (pins[static_cast<size_t>(v.pin)].type == kv::pinTypeBool)
                        events.boolValue(v.time - start, v.pin, v.value != 0);
                    else
                        events.value(v.time - start, v.pin, v.value);
                }
                object.process(n, events);
            }
            for (const auto& tap : taps)
                std::memcpy(tap.second + start, tap.first, sizeof(float) * static_cast<size_t>(n));
            start += n;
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
