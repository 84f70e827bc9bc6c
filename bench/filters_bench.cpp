// The filters through Velna-Filters at 48 kHz in 64-frame blocks: working cost per frame and
// channel, static (settled) cost against a plain buffer fill, and no slowdown while a state
// decays through the subnormal range after an impulse.
#include <algorithm>
#include <memory>

#include "BenchHost.h"

namespace {

constexpr int32_t blockFrames = 64;

// The 1-pole pair and where their pins are.
struct OnePole {
    const char16_t* identifier;
    int32_t channels, mode, pitch;
    std::vector<int32_t> inputs, outputs;
};
const OnePole mono{u"Velna-1-Pole Eco", 1, 1, 3, {2}, {4}};
const OnePole stereo{u"Velna-1-Pole Eco Stereo", 2, 1, 4, {2, 3}, {5, 6}};

void reportPerChannel(benchmark::State& state, int32_t framesPerIteration, int32_t channels)
{
    kvbench::BenchModule::reportPerFrame(state, framesPerIteration);
    state.counters["per_frame_channel"] =
        benchmark::Counter(static_cast<double>(framesPerIteration) * channels,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool created(benchmark::State& state, kvbench::BenchModule& module)
{
    if (!module.ok())
        state.SkipWithError(module.error.c_str());
    return module.ok();
}

// One block per iteration, reported per frame and channel.
void timeBlocks(benchmark::State& state, kvbench::BenchModule& module, const OnePole& filter)
{
    for (auto _ : state) {
        module.runBlock();
        benchmark::DoNotOptimize(module.buffer(filter.outputs[0]));
        benchmark::ClobberMemory();
    }
    reportPerChannel(state, blockFrames, filter.channels);
}

// Noise streaming in, cutoff about 1.1 kHz; mode 0 low-pass, 1 high-pass.
void working(benchmark::State& state, const OnePole& filter, int32_t mode)
{
    kvbench::BenchModule module(kvbench::tableRow(filter.identifier));
    if (!created(state, module))
        return;
    module.setValue(filter.mode, mode);
    module.setInput(filter.pitch, 0.75f);
    module.start();
    timeBlocks(state, module, filter);
}

// Inputs held and not streaming: after 32 unmoving samples the filter only fills its outputs.
void settled(benchmark::State& state, const OnePole& filter)
{
    kvbench::BenchModule module(kvbench::tableRow(filter.identifier));
    if (!created(state, module))
        return;
    for (int32_t in : filter.inputs)
        module.setInput(in, 0.5f, false);
    module.setInput(filter.pitch, 2.0f, false);
    module.start();
    for (int block = 0; block < 4; ++block)
        module.runBlock();
    timeBlocks(state, module, filter);
}

// What a static output cannot beat: one constant written into each output buffer.
void bufferFill(benchmark::State& state, int32_t outputs)
{
    std::vector<std::vector<float>> buffers(static_cast<size_t>(outputs), std::vector<float>(blockFrames));
    float value = 0.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        for (auto& b : buffers) {
            std::fill(b.begin(), b.end(), value);
            benchmark::DoNotOptimize(b.data());
        }
        benchmark::ClobberMemory();
    }
    reportPerChannel(state, blockFrames, outputs);
}

// A low cutoff (about 44 Hz, pole 0.994) rings down slowly: after an impulse the state takes
// some 14000 samples to reach the subnormal range and, were subnormals kept, would stay there
// (the smallest subnormal times 0.994 rounds back to itself). `tail` times blocks of zeros
// long after the impulse; `impulse` times whole 32768-frame ring-downs from an impulse.
void decay(benchmark::State& state, const OnePole& filter, bool tail)
{
    kvbench::BenchModule module(kvbench::tableRow(filter.identifier));
    if (!created(state, module))
        return;
    module.setValue(filter.mode, 0);
    module.setInput(filter.pitch, 0.2f);
    for (int32_t in : filter.inputs)
        module.setInput(in, 0.0f);
    module.start();
    auto impulse = [&](float value) {
        for (int32_t in : filter.inputs)
            module.buffer(in)[0] = value;
    };
    const int32_t ringBlocks = 512;
    if (tail) {
        impulse(1.0f);
        module.runBlock();
        impulse(0.0f);
        for (int32_t block = 0; block < ringBlocks; ++block)
            module.runBlock();
        timeBlocks(state, module, filter);
        return;
    }
    for (auto _ : state) {
        impulse(1.0f);
        module.runBlock();
        impulse(0.0f);
        for (int32_t block = 1; block < ringBlocks; ++block)
            module.runBlock();
        benchmark::DoNotOptimize(module.buffer(filter.outputs[0]));
        benchmark::ClobberMemory();
    }
    reportPerChannel(state, blockFrames * ringBlocks, filter.channels);
}

const int registeredBenchmarks = [] {
    for (const OnePole* filter : {&mono, &stereo}) {
        const std::string name = filter->channels == 1 ? "OnePoleEco" : "OnePoleEcoStereo";
        benchmark::RegisterBenchmark((name + "/LowPass").c_str(), working, *filter, 0);
        benchmark::RegisterBenchmark((name + "/HighPass").c_str(), working, *filter, 1);
        benchmark::RegisterBenchmark((name + "/Static").c_str(), settled, *filter);
        benchmark::RegisterBenchmark((name + "/DecayTail").c_str(), decay, *filter, true);
        benchmark::RegisterBenchmark((name + "/ImpulseDecay").c_str(), decay, *filter, false);
        benchmark::RegisterBenchmark(("BufferFill/" + std::to_string(filter->channels)).c_str(), bufferFill,
                                     filter->channels);
    }
    return 0;
}();

} // namespace
