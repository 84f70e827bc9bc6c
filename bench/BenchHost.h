// Runs one module of the module table through its loaded file for a benchmark: a host that
// logs nothing, unguarded buffers for the audio pins, chosen control values and inputs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "api/AudioHost.h"
#include "host/EventList.h"
#include "host/ModuleFile.h"
#include "host/ModuleTable.h"

namespace kvbench {

// ---- Old against new in one run ----
// With KV_BENCH_BASELINE_DIR naming a directory of module files from an older build, every
// benchmark is registered twice: "new/<name>" runs on this build's files, "old/<name>" on the
// baseline's, so that one run with --benchmark_enable_random_interleaving interleaves the two
// (scripts/bench-ab.sh). Without it each benchmark is registered once, under its own name.

enum class FileSet { Only, New, Old };

inline FileSet& activeFileSet()
{
    static FileSet set = FileSet::Only;
    return set;
}

inline const char* baselineDir()
{
    const char* dir = std::getenv("KV_BENCH_BASELINE_DIR");
    return dir && *dir ? dir : nullptr;
}

// The baseline's files, each copied under a name of its own before loading: a loader asked
// for a file of the same name (or soname) may hand back the image already loaded.
class BaselineFiles {
public:
    ~BaselineFiles()
    {
        files.clear(); // unload before the copies go
        std::error_code ignored;
        for (const auto& copy : copies)
            std::filesystem::remove(copy, ignored);
    }

    kvtest::ModuleFile* get(const std::string& deliverable, std::string& error)
    {
        auto& slot = files[deliverable];
        if (!slot) {
            namespace fs = std::filesystem;
            std::error_code failed;
#if defined(_WIN32)
            const int pid = _getpid();
#else
            const int pid = static_cast<int>(getpid());
#endif
            const fs::path copy =
                fs::temp_directory_path(failed) / ("kvbench-" + std::to_string(pid) + "-old-" + deliverable + ".kvm");
            const fs::path source = fs::path(baselineDir()) / (deliverable + ".kvm");
            if (failed || !fs::copy_file(source, copy, fs::copy_options::overwrite_existing, failed)) {
                error = "cannot copy " + source.string() + ": " + failed.message();
                files.erase(deliverable);
                return nullptr;
            }
            copies.push_back(copy);
            slot = std::make_unique<kvtest::ModuleFile>(kvtest::ModuleFile::AtPath{copy.string()});
        }
        if (!slot->loaded()) {
            error = slot->error();
            return nullptr;
        }
        if (slot->getFactoryFunction() == kvtest::sharedModule(deliverable).getFactoryFunction()) {
            error = "the baseline's " + deliverable + " is the image of this build";
            return nullptr;
        }
        return slot.get();
    }

private:
    std::map<std::string, std::unique_ptr<kvtest::ModuleFile>> files;
    std::vector<std::filesystem::path> copies;
};

// The factory of a deliverable in the file set of the running benchmark, or null and why.
inline kv::IMpFactory2* factoryOf(const std::string& deliverable, std::string& error)
{
    kvtest::ModuleFile* file = &kvtest::sharedModule(deliverable);
    if (activeFileSet() == FileSet::Old) {
        static BaselineFiles baseline;
        file = baseline.get(deliverable, error);
        if (!file)
            return nullptr;
    } else if (activeFileSet() == FileSet::Only && baselineDir()) {
        error = "registered without its old twin (use BENCHMARK or benchmark::RegisterBenchmark)";
        return nullptr;
    }
    kv::IMpFactory2* factory = file->factory();
    if (!factory)
        error = "cannot load " + deliverable + ": " + file->error();
    return factory;
}

// The registrations of one benchmark (one, or new and old); settings chained onto it apply
// to each.
class TwinBenchmark {
public:
    void add(std::string prefix, benchmark::internal::Benchmark* b) { twins.emplace_back(std::move(prefix), b); }

    TwinBenchmark* operator->() { return this; }
    TwinBenchmark* Name(const std::string& name)
    {
        for (auto& t : twins)
            t.second->Name(t.first + name);
        return this;
    }
    // The library's settings most used; one missing here fails to compile rather than reach
    // only one twin.
    TwinBenchmark* Arg(int64_t x) { return each([&](Benchmark* b) { b->Arg(x); }); }
    TwinBenchmark* Args(const std::vector<int64_t>& x) { return each([&](Benchmark* b) { b->Args(x); }); }
    TwinBenchmark* ArgName(const std::string& x) { return each([&](Benchmark* b) { b->ArgName(x); }); }
    TwinBenchmark* Range(int64_t lo, int64_t hi) { return each([&](Benchmark* b) { b->Range(lo, hi); }); }
    TwinBenchmark* DenseRange(int64_t lo, int64_t hi, int step = 1)
    {
        return each([&](Benchmark* b) { b->DenseRange(lo, hi, step); });
    }
    TwinBenchmark* Unit(benchmark::TimeUnit x) { return each([&](Benchmark* b) { b->Unit(x); }); }
    TwinBenchmark* Iterations(benchmark::IterationCount x) { return each([&](Benchmark* b) { b->Iterations(x); }); }
    TwinBenchmark* MinTime(double x) { return each([&](Benchmark* b) { b->MinTime(x); }); }
    TwinBenchmark* UseRealTime() { return each([](Benchmark* b) { b->UseRealTime(); }); }

private:
    using Benchmark = benchmark::internal::Benchmark;

    template <class Setting>
    TwinBenchmark* each(Setting setting)
    {
        for (auto& t : twins)
            setting(t.second);
        return this;
    }

    std::vector<std::pair<std::string, Benchmark*>> twins;
};

// benchmark::RegisterBenchmark(name, fn, args...) once, or as "new/" and "old/" twins that
// choose their file set while they run.
template <class Fn, class... Args>
TwinBenchmark* registerTwin(const std::string& name, Fn fn, Args... args)
{
    auto* twin = new TwinBenchmark; // kept, as the registrations are, for the whole program
    if (!baselineDir()) {
        twin->add("", benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { fn(state, args...); }));
        return twin;
    }
    for (FileSet set : {FileSet::New, FileSet::Old}) {
        const std::string prefix = set == FileSet::New ? "new/" : "old/";
        twin->add(prefix, benchmark::RegisterBenchmark((prefix + name).c_str(), [=](benchmark::State& state) {
            activeFileSet() = set;
            fn(state, args...);
            activeFileSet() = FileSet::Only;
        }));
    }
    return twin;
}

} // namespace kvbench

// Every program here registers through registerTwin: the library's registration macro and
// function are mapped onto it (after the library's own header, which keeps its definitions).
namespace benchmark {
template <class... A>
kvbench::TwinBenchmark* registerTwinBenchmark(const std::string& name, A&&... a)
{
    return kvbench::registerTwin(name, std::forward<A>(a)...);
}
} // namespace benchmark
#define RegisterBenchmark registerTwinBenchmark
#undef BENCHMARK
#define BENCHMARK(...)                                                                                 \
    static kvbench::TwinBenchmark* BENCHMARK_PRIVATE_NAME(_benchmark_) BENCHMARK_UNUSED =              \
        kvbench::registerTwin(#__VA_ARGS__, &__VA_ARGS__)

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
        // Defaults: bool pins on (an enable switch works), int and selector pins 0, inputs noise.
        // The buffers exist whether or not the object can be created, so that a benchmark may set
        // its inputs before it checks.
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
        kv::IMpFactory2* factory = factoryOf(info.deliverable, error);
        if (!factory)
            return;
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
    // Noise of amplitude 0.01 around value, so that every sample differs (an input that moves).
    void setMovingInput(int32_t pinId, float value, uint32_t seed)
    {
        fillNoise(pinId, seed);
        for (float& s : buffers.at(pinId))
            s = value + 0.01f * s;
    }
    // The same with two pairs of equal neighbours in every 64 frames, as a slow or quantised
    // modulation gives: samples that take no new value inside a chunk that moves.
    void setMovingInputWithRepeats(int32_t pinId, float value, uint32_t seed)
    {
        setMovingInput(pinId, value, seed);
        std::vector<float>& b = buffers.at(pinId);
        for (size_t i = 0; i < b.size(); ++i)
            if (i % 64 == 17 || i % 64 == 42)
                b[i] = b[i - 1];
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
