// Ladder, diode, Butterworth and crossover filters through Velna-Filters in 64-frame blocks of
// noise: working cost per frame and channel, by order for the section chains and with and
// without the diode's doubled chain rate.
#include "BenchHost.h"

namespace {

// Every timed iteration runs one block of this many frames, and the per-frame counters divide by
// it.
constexpr int32_t blockFrames = 64;

// One benchmark: the module row to load, the host rate, the selector values and held control
// inputs, and the output kept alive.
struct Case {
    std::string name;
    const char16_t* identifier;
    int32_t channels;
    // Host sample rate handed to the module; the diode cases compare 44.1 kHz with 96 kHz.
    float rate;
    std::vector<std::pair<int32_t, int32_t>> values; // selector pin, value
    std::vector<std::pair<int32_t, float>> controls;  // control input pin, value
    // Pin id whose buffer goes to DoNotOptimize so the block's work is not discarded.
    int32_t output;
};

void working(benchmark::State& state, const Case& c)
{
    kvbench::BenchModule module(kvbench::tableRow(c.identifier), c.rate, blockFrames);
    // A module that fails to load skips the benchmark with its error instead of timing nothing.
    if (!module.ok()) {
        state.SkipWithError(module.error.c_str());
        return;
    }
    // Selectors and controls are set before start, so the timed loop runs blocks only.
    for (const auto& v : c.values)
        module.setValue(v.first, v.second);
    for (const auto& k : c.controls)
        module.setInput(k.first, k.second);
    module.start();
    for (auto _ : state) {
        module.runBlock();
        benchmark::DoNotOptimize(module.buffer(c.output));
        benchmark::ClobberMemory();
    }
    kvbench::BenchModule::reportPerFrame(state, blockFrames);
    // An inverted iteration-invariant rate gives time per frame and channel: a stereo case divides
    // each iteration's time by 64 × 2 = 128.
    state.counters["per_frame_channel"] =
        benchmark::Counter(static_cast<double>(blockFrames) * c.channels,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<Case> cases()
{
    std::vector<Case> all = {
        {"Ladder/LowPass", u"Velna-Ladder Filter", 1, 48000.0f, {{1, 0}}, {{3, 0.7f}, {4, 0.5f}, {5, 1.0f}}, 6},
        {"LadderStereo/LowPass", u"Velna-Ladder Filter Stereo", 2, 48000.0f, {{1, 0}}, {{4, 0.7f}, {5, 0.5f}, {6, 1.0f}}, 7},
        {"Diode/Doubled44k", u"Velna-Diode Filter", 1, 44100.0f, {{1, 0}}, {{3, 0.7f}, {4, 0.5f}, {5, 1.0f}}, 6},
        {"Diode/Host96k", u"Velna-Diode Filter", 1, 96000.0f, {{1, 0}}, {{3, 0.7f}, {4, 0.5f}, {5, 1.0f}}, 6},
        {"DiodeStereo/Doubled44k", u"Velna-Diode Filter Stereo", 2, 44100.0f, {{1, 0}}, {{4, 0.7f}, {5, 0.5f}, {6, 1.0f}}, 7},
    };
    // Butterworth takes the order on selector pin 2 with mode 0 on pin 1; the crossover takes it
    // on pin 1 and has a single control.
    for (int32_t order : {2, 4, 8}) {
        const std::string o = "/Order" + std::to_string(order);
        all.push_back({"Butterworth" + o, u"Velna-Butterworth Filter", 1, 48000.0f, {{1, 0}, {2, order}}, {{4, 0.7f}, {5, 0.3f}}, 6});
        all.push_back({"ButterworthStereo" + o, u"Velna-Butterworth Filter Stereo", 2, 48000.0f, {{1, 0}, {2, order}}, {{5, 0.7f}, {6, 0.3f}}, 7});
        all.push_back({"Crossover" + o, u"Velna-Crossover Filter", 1, 48000.0f, {{1, order}}, {{3, 0.7f}}, 4});
        all.push_back({"CrossoverStereo" + o, u"Velna-Crossover Filter Stereo", 2, 48000.0f, {{1, order}}, {{4, 0.7f}}, 5});
    }
    return all;
}

// Registers every case during static initialization, before the benchmark main runs; the value 0
// only gives the lambda something to initialize.
const int registeredBenchmarks = [] {
    static const std::vector<Case> all = cases();
    for (const Case& c : all)
        benchmark::RegisterBenchmark(c.name.c_str(), working, c);
    return 0;
}();

} // namespace
