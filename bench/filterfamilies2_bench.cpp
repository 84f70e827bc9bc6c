// Sallen-Key, state-variable, EQ and phaser filters through Velna-Filters in 64-frame blocks:
// working cost per frame and channel on noise, with the phaser by stage count, and the cost of
// a long ring-down after an impulse, where a state decays through the subnormal range.
#include "BenchHost.h"

namespace {

constexpr int32_t blockFrames = 64;

struct Case {
    std::string name;
    const char16_t* identifier;
    int32_t channels;
    int32_t selector;                                // value of pin 1
    std::vector<std::pair<int32_t, float>> controls; // control input pin, value
    std::vector<int32_t> inputs, outputs;
};

void reportPerChannel(benchmark::State& state, int32_t framesPerIteration, int32_t channels)
{
    kvbench::BenchModule::reportPerFrame(state, framesPerIteration);
    state.counters["per_frame_channel"] =
        benchmark::Counter(static_cast<double>(framesPerIteration) * channels,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool begin(benchmark::State& state, kvbench::BenchModule& module, const Case& c)
{
    if (!module.ok()) {
        state.SkipWithError(module.error.c_str());
        return false;
    }
    module.setValue(1, c.selector);
    for (const auto& k : c.controls)
        module.setInput(k.first, k.second);
    return true;
}

void working(benchmark::State& state, const Case& c)
{
    kvbench::BenchModule module(kvbench::tableRow(c.identifier), 48000.0f, blockFrames);
    if (!begin(state, module, c))
        return;
    module.start();
    for (auto _ : state) {
        module.runBlock();
        benchmark::DoNotOptimize(module.buffer(c.outputs[0]));
        benchmark::ClobberMemory();
    }
    reportPerChannel(state, blockFrames, c.channels);
}

// Whole ring-downs of 32768 frames from an impulse at a low cutoff: with subnormals kept, the
// tail would run many times slower than the start.
void impulseDecay(benchmark::State& state, const Case& c)
{
    kvbench::BenchModule module(kvbench::tableRow(c.identifier), 48000.0f, blockFrames);
    if (!begin(state, module, c))
        return;
    for (int32_t in : c.inputs)
        module.setInput(in, 0.0f);
    module.start();
    const int32_t ringBlocks = 512;
    for (auto _ : state) {
        for (int32_t in : c.inputs)
            module.buffer(in)[0] = 1.0f;
        module.runBlock();
        for (int32_t in : c.inputs)
            module.buffer(in)[0] = 0.0f;
        for (int32_t block = 1; block < ringBlocks; ++block)
            module.runBlock();
        benchmark::DoNotOptimize(module.buffer(c.outputs[0]));
        benchmark::ClobberMemory();
    }
    reportPerChannel(state, blockFrames * ringBlocks, c.channels);
}

// Pitch 0.7 (about 1.7 kHz), moderate resonance, drive 0.8; EQ gain x 1.9 at sharpness 0.1.
std::vector<Case> cases()
{
    const std::vector<std::pair<int32_t, float>> driven = {{3, 0.7f}, {4, 0.5f}, {5, 0.8f}};
    const std::vector<std::pair<int32_t, float>> drivenStereo = {{4, 0.7f}, {5, 0.5f}, {6, 0.8f}};
    const std::vector<std::pair<int32_t, float>> eq = {{3, 0.7f}, {4, 0.1f}, {5, 0.1f}};
    const std::vector<std::pair<int32_t, float>> eqStereo = {{4, 0.7f}, {5, 0.1f}, {6, 0.1f}};
    std::vector<Case> all = {
        {"SallenKey/LowPass", u"Velna-Sallen-Key Filter", 1, 0, driven, {2}, {6}},
        {"SallenKeyStereo/LowPass", u"Velna-Sallen-Key Filter Stereo", 2, 0, drivenStereo, {2, 3}, {7, 8}},
        {"StateVariable/LowPass", u"Velna-SV Filter", 1, 0, driven, {2}, {6}},
        {"SvFilterStereo/LowPass", u"Velna-SV Filter Stereo", 2, 0, drivenStereo, {2, 3}, {7, 8}},
        {"EqFilter/Bell", u"Velna-EQ Filter", 1, 1, eq, {2}, {6}},
        {"EqFilter/HighShelf", u"Velna-EQ Filter", 1, 2, eq, {2}, {6}},
        {"EqFilterStereo/Bell", u"Velna-EQ Filter Stereo", 2, 1, eqStereo, {2, 3}, {7, 8}},
    };
    for (int32_t stages : {2, 4, 8}) {
        all.push_back({"Phaser/Stages" + std::to_string(stages), u"Velna-Phaser", 1, stages,
                       {{3, 0.7f}, {4, 0.3f}, {5, 0.5f}}, {2}, {6}});
        all.push_back({"PhaserSt/Stages" + std::to_string(stages), u"Velna-Phaser Stereo", 2, stages,
                       {{4, 0.7f}, {5, 0.6f}, {6, 0.3f}, {7, 0.5f}}, {2, 3}, {8, 9}});
    }
    return all;
}

// Low cutoffs (pitch 0.2, about 53 Hz) for the ring-downs.
std::vector<Case> decayCases()
{
    return {
        {"StateVariable/ImpulseDecay", u"Velna-SV Filter", 1, 0, {{3, 0.2f}, {4, 0.0f}, {5, 0.8f}}, {2}, {6}},
        {"SallenKey/ImpulseDecay", u"Velna-Sallen-Key Filter", 1, 0, {{3, 0.2f}, {4, 0.0f}, {5, 0.8f}}, {2}, {6}},
        {"EqFilter/ImpulseDecay", u"Velna-EQ Filter", 1, 1, {{3, 0.2f}, {4, 0.1f}, {5, 0.1f}}, {2}, {6}},
        {"Phaser/ImpulseDecay", u"Velna-Phaser", 1, 4, {{3, 0.2f}, {4, 0.3f}, {5, 0.5f}}, {2}, {6}},
    };
}

const int registeredBenchmarks = [] {
    for (const Case& c : cases())
        benchmark::RegisterBenchmark(c.name.c_str(), working, c);
    for (const Case& c : decayCases())
        benchmark::RegisterBenchmark(c.name.c_str(), impulseDecay, c);
    return 0;
}();

} // namespace
