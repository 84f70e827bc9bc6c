// Runs one module of the module table through its loaded file for a benchmark: a host that
// logs nothing, unguarded buffers for the audio pins, chosen control values and inputs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "api/AudioHost.h"
#include "host/EventList.h"
#include "host/ModuleFile.h"
#include "host/ModuleTable.h"

namespace kvbench {

// The table row of an audio module; an empty row (no pins) when the table lacks it.
inline const kvtest::ModuleInfo& tableRow(const std::u16string& identifier)
{
    static const kvtest::ModuleInfo none{};
    const kvtest::ModuleInfo* row = kvtest::findModule(identifier);
    return row ? *row : none;
}

// AudioHost and AudioHostAux that answer like a real host but keep no log, so that long runs
// neither grow memory nor time the bookkeeping.
class QuietHost : public kv::AudioHost, public kv::AudioHostAux {
public:
    float sampleRate = 48000.0f;
    int32_t sleepCountdownValue = 0;

    int32_t queryInterface(const kv::Guid& iid, void** out) override
    {
        if (!out)
            return kv::MP_FAIL;
        *out = nullptr;
        if (iid == kv::AudioHost::guid || iid == kv::IMpUnknown::guid)
            *out = static_cast<kv::AudioHost*>(this);
        else if (iid == kv::AudioHostAux::guid)
            *out = static_cast<kv::AudioHostAux*>(this);
        else
            return kv::MP_NOSUPPORT;
        return kv::MP_OK;
    }
    int32_t addRef() override { return 1; }
    int32_t release() override { return 1; }
    int32_t setPinValue(int32_t, int32_t, int32_t, const void*) override { return kv::MP_OK; }
    int32_t reportPinStreaming(int32_t, int32_t, bool) override { return kv::MP_OK; }
    int32_t requestSleep() override { return kv::MP_OK; }
    int32_t reservedSlot6() override { return kv::MP_OK; }
    int32_t setSleepCountdown(int32_t* countdown) override
    {
        if (countdown)
            *countdown = sleepCountdownValue;
        return kv::MP_OK;
    }
    int32_t querySampleRate(float* rate) override
    {
        if (rate)
            *rate = sampleRate;
        return kv::MP_OK;
    }
};

// One audio object of the table. Usage: construct, optionally setValue/setInput/fillNoise,
// start() (prepare and a first block with the begin event, the values and the streaming
// inputs), then runBlock() in the timed loop, or run(state) for all of it.
class BenchModule {
public:
    explicit BenchModule(const kvtest::ModuleInfo& info, float sampleRate = 48000.0f, int32_t blockFrames = 64)
        : module(info), frames(blockFrames)
    {
        host.sampleRate = sampleRate;
        kv::IMpFactory2* factory = kvtest::sharedModule(info.deliverable).factory();
        if (!factory) {
            error = "cannot load " + info.deliverable + ": " + kvtest::sharedModule(info.deliverable).error();
            return;
        }
        void* out = nullptr;
        if (factory->createWithHost(info.identifier.c_str(), info.kind, static_cast<kv::AudioHost*>(&host), &out) !=
                kv::MP_OK ||
            !out) {
            error = "cannot create " + info.name();
            return;
        }
        // A create callback may hand out IMpPlugin rather than IMpPlugin2 (their slots differ).
        auto* object = static_cast<kv::IMpUnknown*>(out);
        void* plugin2 = nullptr;
        const bool reached = object->queryInterface(kv::IMpPlugin2::guid, &plugin2) == kv::MP_OK && plugin2;
        object->release();
        if (!reached) {
            error = info.name() + " offers no IMpPlugin2";
            return;
        }
        plugin = static_cast<kv::IMpPlugin2*>(plugin2);
        // Defaults: bool pins on (an enable switch works), int and selector pins 0, inputs noise.
        for (int32_t id = 0; id < static_cast<int32_t>(info.pins.size()); ++id) {
            const kvtest::PinInfo& pin = info.pins[static_cast<size_t>(id)];
            if (pin.direction != kv::pinIn)
                continue;
            if (pin.type == kv::pinTypeAudio) {
                buffers[id].assign(static_cast<size_t>(frames), 0.0f);
                fillNoise(id, static_cast<uint32_t>(id) + 1);
            } else if (pin.type == kv::pinTypeBool) {
                values[id] = 1;
            } else {
                values[id] = 0;
            }
        }
        for (int32_t id = 0; id < static_cast<int32_t>(info.pins.size()); ++id) {
            const kvtest::PinInfo& pin = info.pins[static_cast<size_t>(id)];
            if (pin.type == kv::pinTypeAudio && pin.direction == kv::pinOut)
                buffers[id].assign(static_cast<size_t>(frames), 0.0f);
        }
    }
    ~BenchModule()
    {
        if (plugin)
            plugin->release();
    }
    BenchModule(const BenchModule&) = delete;
    BenchModule& operator=(const BenchModule&) = delete;

    bool ok() const { return plugin != nullptr; }

    // A control value sent with the first block (bool pins: 0 or 1).
    void setValue(int32_t pinId, int32_t value) { values[pinId] = value; }
    // An input held at one value; streaming false sends the input static instead of streaming.
    void setInput(int32_t pinId, float value, bool streaming = true)
    {
        for (float& s : buffers.at(pinId))
            s = value;
        staticInputs[pinId] = !streaming;
    }
    // Uniform noise in [-1, 1), the same for every run with the same seed.
    void fillNoise(int32_t pinId, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (float& s : buffers.at(pinId))
            s = noise(random);
        staticInputs[pinId] = false;
    }
    float* buffer(int32_t pinId) { return buffers.at(pinId).data(); }

    void start()
    {
        plugin->prepare();
        for (auto& b : buffers)
            plugin->assignBuffer(b.first, b.second.data());
        kvtest::EventList events;
        events.begin(0);
        for (const auto& v : values) {
            if (module.pins[static_cast<size_t>(v.first)].type == kv::pinTypeBool)
                events.boolValue(0, v.first, v.second != 0);
            else
                events.value(0, v.first, v.second);
        }
        for (const auto& b : buffers) {
            if (module.pins[static_cast<size_t>(b.first)].direction != kv::pinIn)
                continue;
            if (staticInputs[b.first])
                events.streamOff(0, b.first);
            else
                events.streamOn(0, b.first);
        }
        plugin->process(frames, events.head());
    }

    void runBlock(const kv::HostEvent* events = nullptr) { plugin->process(frames, events); }

    // The whole benchmark: start, then one block per iteration, reported in ns per frame.
    void run(benchmark::State& state)
    {
        if (!ok()) {
            state.SkipWithError(error.c_str());
            return;
        }
        start();
        for (auto _ : state) {
            runBlock();
            if (!buffers.empty())
                benchmark::DoNotOptimize(buffers.begin()->second.data());
            benchmark::ClobberMemory();
        }
        reportPerFrame(state, frames);
    }

    static void reportPerFrame(benchmark::State& state, int32_t framesPerIteration)
    {
        state.SetItemsProcessed(state.iterations() * framesPerIteration);
        // Seconds per frame, printed with an SI prefix (for example "1.5ns").
        state.counters["per_frame"] = benchmark::Counter(
            framesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    QuietHost host;
    std::string error;

private:
    const kvtest::ModuleInfo module;
    const int32_t frames;
    kv::IMpPlugin2* plugin = nullptr;
    std::map<int32_t, std::vector<float>> buffers;
    std::map<int32_t, int32_t> values;
    std::map<int32_t, bool> staticInputs;
};

} // namespace kvbench
