// Prints a fingerprint of every filter module's behaviour: one hash per module and case over the
// output samples and the streaming reports, for every mode and shape, the orders 0-8 and 32, block
// sizes of 1, 17 and 64 frames, three sample rates, control steps and events inside blocks,
// different left and right inputs, enable toggles, inputs going quiet and streaming again, and
// NaN, infinite and huge inputs and controls. Work that must not change the output compares this
// listing before and after (the Linux and Windows listings may differ from each other).
//
// Usage: filter_fingerprint [identifier-substring]   (KV_MODULE_DIR picks the module files)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/AudioObject.h"
#include "host/AudioTestHost.h"
#include "host/EventList.h"
#include "host/ModuleTable.h"

namespace {

struct Hash {
    uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void number(int64_t v) { bytes(&v, sizeof v); }
};

// Selector values and channel count of one filter, from its identifier.
struct Shape {
    std::vector<std::vector<int32_t>> selectorValues; // one list per selector pin
};

Shape shapeOf(const std::string& name)
{
    const std::vector<int32_t> orders{0, 1, 2, 3, 4, 5, 6, 7, 8, 32, 40, -1};
    if (name.find("1-Pole") != std::string::npos)
        return {{{0, 1, 2}}};
    if (name.find("Butterworth") != std::string::npos)
        return {{{0, 1, 2, 3, 4}, orders}};
    if (name.find("Crossover") != std::string::npos)
        return {{orders}};
    if (name.find("Diode") != std::string::npos || name.find("Ladder") != std::string::npos)
        return {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    if (name.find("EQ") != std::string::npos)
        return {{{0, 1, 2, 3}}};
    if (name.find("Phaser") != std::string::npos)
        return {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2}}};
    if (name.find("Sallen") != std::string::npos)
        return {{{0, 1, 2, 3, 4, 5, 6, 7}}};
    return {{{0, 1, 2, 3, 4, 5, 6, 7, 8}}}; // state-variable
}

// All combinations of the selector lists.
std::vector<std::vector<int32_t>> combinations(const Shape& shape)
{
    std::vector<std::vector<int32_t>> all{{}};
    for (const auto& list : shape.selectorValues) {
        std::vector<std::vector<int32_t>> next;
        for (const auto& prefix : all)
            for (int32_t v : list) {
                auto c = prefix;
                c.push_back(v);
                next.push_back(c);
            }
        all = next;
    }
    return all;
}

constexpr int32_t totalFrames = 1200;

// A control value by pin and step: a cycle of ordinary values with a few hostile ones.
float controlValue(int pin, int step)
{
    static const float values[] = {0.5f, 0.8f, 0.2f, 1.1f, 0.0f, 0.65f, -0.3f, 0.95f, 0.4f, 0.7f, 0.3f, 0.9f};
    constexpr int count = sizeof values / sizeof values[0];
    if (step == 17 + pin)
        return std::numeric_limits<float>::quiet_NaN();
    if (step == 23)
        return pin % 2 ? 1e30f : -1e30f;
    if (step == 29 && pin == 0)
        return std::numeric_limits<float>::infinity();
    return values[(step + 5 * pin) % count];
}

// A sine-like wave of period 1 from its phase: 4 p (1 - p) on each half, signed.
float parabola(float phase)
{
    const float p = phase - std::floor(phase);
    const float h = p < 0.5f ? 2.0f * p : 2.0f * p - 1.0f;
    const float v = 4.0f * h * (1.0f - h);
    return p < 0.5f ? v : -v;
}

uint64_t runCase(const kvtest::ModuleInfo& row, const std::vector<int32_t>& selectors, float rate, int32_t block)
{
    kvtest::AudioTestHost host;
    host.sampleRate = rate;
    kvtest::AudioObject object(row, host);
    Hash hash;
    if (!object.ok())
        return 0;
    object.setupBuffers(row.pins, block);

    std::vector<int32_t> selectorPins, inputPins, controlPins, outputPins;
    const int channels = [&] {
        int outs = 0;
        for (const auto& p : row.pins)
            outs += p.direction == kv::pinOut ? 1 : 0;
        return row.name().find("Crossover") != std::string::npos ? outs / 2 : outs;
    }();
    for (int32_t id = 1; id < static_cast<int32_t>(row.pins.size()); ++id) {
        const auto& p = row.pins[static_cast<size_t>(id)];
        if (p.direction == kv::pinOut)
            outputPins.push_back(id);
        else if (p.type != kv::pinTypeAudio)
            selectorPins.push_back(id);
        else if (static_cast<int>(inputPins.size()) < channels)
            inputPins.push_back(id);
        else
            controlPins.push_back(id);
    }

    // Left: noise; right: two parabolic waves (no library call, so both platforms feed the same
    // samples); with a NaN, an infinity and a burst of huge values.
    std::vector<std::vector<float>> signal(inputPins.size(), std::vector<float>(totalFrames));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (size_t c = 0; c < signal.size(); ++c)
        for (int32_t i = 0; i < totalFrames; ++i)
            signal[c][static_cast<size_t>(i)] =
                c == 0 ? noise(random) : 0.6f * parabola(0.005f * i) + 0.3f * parabola(0.075f * i + 0.16f);
    signal[0][300] = std::numeric_limits<float>::quiet_NaN();
    if (signal.size() > 1) {
        for (int32_t i = 400; i < 410; ++i)
            signal[1][static_cast<size_t>(i)] = 1e30f;
        signal[1][420] = -std::numeric_limits<float>::infinity();
    }

    object.prepare();
    bool enabled = true;
    bool streaming = true;
    int32_t eventBlock = 0;
    for (int32_t start = 0; start < totalFrames; start += block) {
        const int32_t frames = start + block <= totalFrames ? block : totalFrames - start;
        kvtest::EventList events;
        if (start == 0) {
            events.begin(0);
            events.boolValue(0, 0, true);
            for (size_t s = 0; s < selectorPins.size(); ++s)
                events.value(0, selectorPins[s], selectors[s]);
            for (int32_t id : inputPins)
                events.streamOn(0, id);
            for (int32_t id : controlPins)
                events.streamOn(0, id);
        }
        // An event inside the block now and then: a selector repeated (splits the span), the
        // enable switch toggled, and the inputs going quiet and streaming again.
        const int32_t mid = frames / 2;
        if (start >= 100 * eventBlock + 50 && !selectorPins.empty()) {
            ++eventBlock;
            events.value(mid, selectorPins.back(), selectors.back());
        }
        if ((start <= 500 && 500 < start + frames) || (start <= 560 && 560 < start + frames)) {
            enabled = !enabled;
            events.boolValue(mid, 0, enabled);
        }
        if ((start <= 700 && 700 < start + frames) || (start <= 1000 && 1000 < start + frames)) {
            streaming = !streaming;
            for (int32_t id : inputPins)
                streaming ? events.streamOn(mid, id) : events.streamOff(mid, id);
            for (int32_t id : controlPins)
                streaming ? events.streamOn(mid, id) : events.streamOff(mid, id);
        }
        for (size_t c = 0; c < inputPins.size(); ++c) {
            float* b = object.buffer(inputPins[c]);
            for (int32_t i = 0; i < frames; ++i)
                b[i] = streaming || start + i < 700 ? signal[c][static_cast<size_t>(start + i)] : 0.25f;
        }
        for (size_t k = 0; k < controlPins.size(); ++k) {
            float* b = object.buffer(controlPins[k]);
            for (int32_t i = 0; i < frames; ++i) {
                const int32_t frame = start + i;
                b[i] = streaming || frame < 700 ? controlValue(static_cast<int>(k), frame / 23) : 0.6f;
            }
        }
        object.process(frames, events);
        for (int32_t id : outputPins)
            hash.bytes(object.buffer(id), sizeof(float) * static_cast<size_t>(frames));
        for (const auto& call : host.log) {
            if (call.kind != kvtest::HostCall::ReportStreaming)
                continue;
            hash.number(start);
            hash.number(call.position);
            hash.number(call.pinId);
            hash.number(call.streaming);
        }
        host.clear();
    }
    return hash.value;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    const int32_t blocks[] = {1, 17, 64};
    for (const auto& row : kvtest::moduleTable()) {
        if (row.deliverable != "Velna-Filters" || row.kind != kv::kindAudio)
            continue;
        const std::string name = row.name();
        if (!only.empty() && name.find(only) == std::string::npos)
            continue;
        Hash total;
        for (const auto& selectors : combinations(shapeOf(name))) {
            std::string sel;
            for (int32_t v : selectors)
                sel += " " + std::to_string(v);
            for (float rate : rates)
                for (int32_t block : blocks) {
                    const uint64_t h = runCase(row, selectors, rate, block);
                    total.number(static_cast<int64_t>(h));
                    std::printf("%s |%s | %.0f | %d | %016llx\n", name.c_str(), sel.c_str(), rate, block,
                                static_cast<unsigned long long>(h));
                }
        }
        // A host with no usable sample rate.
        const uint64_t h = runCase(row, combinations(shapeOf(name)).front(), std::nanf(""), 17);
        std::printf("%s | no rate | %016llx\n", name.c_str(), static_cast<unsigned long long>(h));
        std::printf("%s | total | %016llx\n", name.c_str(), static_cast<unsigned long long>(total.value ^ h));
    }
    return 0;
}
