// Every filter module of Velna-Filters through its loaded file, 64-frame blocks at 48 kHz
// unless named: working cost per frame and channel on noise (by mode, order or stage count),
// static (settled) cost per block against a plain buffer fill, and whole ring-downs from an
// impulse at a low cutoff, where a state decays through the subnormal range; and the filters'
// per-sample loops alone, the least a working filter can cost for its order of operations.
// Old against new in one run: scripts/bench-ab.sh.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "modules/filters/dsp/Phaser.h"

namespace {

constexpr int32_t blockFrames = 64;

enum class Kind { Working, Static, ImpulseDecay, DecayTail };

struct Case {
    std::string name;
    const char16_t* identifier;
    Kind kind;
    std::vector<std::pair<int32_t, int32_t>> values; // selector pin, value
    std::vector<std::pair<int32_t, float>> controls; // control input pin, value
    float rate = 48000.0f;
};

struct Pins {
    std::vector<int32_t> inputs, controls, outputs;
};

// Signal inputs (one per output, half as many for the crossover), control inputs and outputs.
Pins pinsOf(const kvtest::ModuleInfo& row)
{
    Pins p;
    int32_t outputs = 0;
    for (const auto& pin : row.pins)
        outputs += pin.direction == kv::pinOut ? 1 : 0;
    const bool crossover = row.name().find("Crossover") != std::string::npos;
    const int32_t channels = crossover ? outputs / 2 : outputs;
    for (int32_t id = 0; id < static_cast<int32_t>(row.pins.size()); ++id) {
        const auto& pin = row.pins[static_cast<size_t>(id)];
        if (pin.direction == kv::pinOut)
            p.outputs.push_back(id);
        else if (pin.type != kv::pinTypeAudio)
            continue;
        else if (static_cast<int32_t>(p.inputs.size()) < channels)
            p.inputs.push_back(id);
        else
            p.controls.push_back(id);
    }
    return p;
}

void reportPerChannel(benchmark::State& state, int32_t framesPerIteration, size_t channels)
{
    kvbench::BenchModule::reportPerFrame(state, framesPerIteration);
    state.counters["per_frame_channel"] =
        benchmark::Counter(static_cast<double>(framesPerIteration) * static_cast<double>(channels),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run(benchmark::State& state, const Case& c, const std::string& deliverable)
{
    kvtest::ModuleInfo row = kvbench::tableRow(c.identifier);
    row.deliverable = deliverable;
    const Pins pins = pinsOf(row);
    kvbench::BenchModule module(row, c.rate, blockFrames);
    if (!module.ok()) {
        state.SkipWithError(module.error.c_str());
        return;
    }
    for (const auto& v : c.values)
        module.setValue(v.first, v.second);
    for (size_t k = 0; k < c.controls.size(); ++k)
        module.setInput(c.controls[k].first, c.controls[k].second, c.kind != Kind::Static);
    if (c.kind == Kind::Static) {
        for (int32_t in : pins.inputs)
            module.setInput(in, 0.5f, false);
    } else if (c.kind != Kind::Working) {
        for (int32_t in : pins.inputs)
            module.setInput(in, 0.0f);
    }
    module.start();
    auto impulse = [&](float value) {
        for (int32_t in : pins.inputs)
            module.buffer(in)[0] = value;
    };
    const int32_t ringBlocks = 512;
    if (c.kind == Kind::Static) {
        for (int block = 0; block < 4; ++block)
            module.runBlock();
    } else if (c.kind == Kind::DecayTail) {
        impulse(1.0f);
        module.runBlock();
        impulse(0.0f);
        for (int32_t block = 0; block < ringBlocks; ++block)
            module.runBlock();
    }
    if (c.kind == Kind::ImpulseDecay) {
        for (auto _ : state) {
            impulse(1.0f);
            module.runBlock();
            impulse(0.0f);
            for (int32_t block = 1; block < ringBlocks; ++block)
                module.runBlock();
            benchmark::DoNotOptimize(module.buffer(pins.outputs[0]));
            benchmark::ClobberMemory();
        }
        reportPerChannel(state, blockFrames * ringBlocks, pins.inputs.size());
        return;
    }
    for (auto _ : state) {
        module.runBlock();
        benchmark::DoNotOptimize(module.buffer(pins.outputs[0]));
        benchmark::ClobberMemory();
    }
    reportPerChannel(state, blockFrames, pins.inputs.size());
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
    reportPerChannel(state, blockFrames, static_cast<size_t>(outputs));
}

// A filter's per-sample loop alone, on noise: step(x, s) takes one input sample (in lane 0) and
// moves the state s on, with the coefficients held and nothing else around it (no ramp, output
// mix or module). Every sample must wait for the one before through this loop, so a working
// filter built on it costs at least this much per frame, in one lane or in all lanes at once.
template <class State, class Step>
void recurrence(benchmark::State& state, Step step)
{
    std::vector<float> input(blockFrames), output(blockFrames);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float& x : input)
        x = noise(random);
    filters::FloatMode mode;
    mode.enter();
    State s{};
    for (auto _ : state) {
        for (size_t i = 0; i < input.size(); ++i)
            _mm_store_ss(&output[i], step(filters::Lanes(_mm_load_ss(&input[i])), s).v);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    mode.leave();
    reportPerChannel(state, blockFrames, 1);
}

struct CoreState {
    filters::Lanes s1, s2;
};
struct PhaserState {
    filters::Lanes s[filters::PhaserKernel<1>::maxStages + 1];
};

// The loops of the working cases below: the linear two-integrator core (EQ, and each section of
// the Butterworth and crossover chains), the saturated one of the state-variable filter with its
// low-pass argument within limits, and the phaser's stages with their feedback.
void registerRecurrences()
{
    using filters::Lanes;
    const float g = filters::SampleRateConstants::common(48000.0f).gainOfPitch(0.7f);
    const float kg = 1.0f + g, norm = kg * g + 1.0f;
    benchmark::RegisterBenchmark("Recurrence/LinearCore", [=](benchmark::State& state) {
        recurrence<CoreState>(state, [=](Lanes x, CoreState& c) {
            return filters::twoIntegratorStep<false>(x, Lanes(kg), Lanes(g), Lanes(norm), c.s1, c.s2).lp;
        });
    });
    benchmark::RegisterBenchmark("Recurrence/SaturatedCore", [=](benchmark::State& state) {
        recurrence<CoreState>(state, [=](Lanes x, CoreState& c) {
            return filters::twoIntegratorStep<true, true>(x, Lanes(kg), Lanes(g), Lanes(1.0f / norm), c.s1, c.s2).lp;
        });
    });
    using Phaser = filters::PhaserKernel<1>;
    const auto phaser = [g](auto stages) {
        return [g](benchmark::State& state) {
            const Lanes G = g / (g + 1.0f), F = 0.5f;
            recurrence<PhaserState>(state, [=](Lanes x, PhaserState& p) {
                return Phaser::allPassChain<decltype(stages)::value>(F * p.s[Phaser::maxStages] + x, G, p.s);
            });
        };
    };
    benchmark::RegisterBenchmark("Recurrence/PhaserStages2", phaser(std::integral_constant<int, 2>{}));
    benchmark::RegisterBenchmark("Recurrence/PhaserStages4", phaser(std::integral_constant<int, 4>{}));
    benchmark::RegisterBenchmark("Recurrence/PhaserStages8", phaser(std::integral_constant<int, 8>{}));
}

// Pitch 0.7 (about 1.7 kHz), moderate resonance, drive 0.8 or 1; EQ gain x 1.9 at sharpness 0.1.
std::vector<Case> cases()
{
    using Controls = std::vector<std::pair<int32_t, float>>;
    const Controls driven = {{3, 0.7f}, {4, 0.5f}, {5, 0.8f}}, drivenStereo = {{4, 0.7f}, {5, 0.5f}, {6, 0.8f}};
    const Controls ladder = {{3, 0.7f}, {4, 0.5f}, {5, 1.0f}}, ladderStereo = {{4, 0.7f}, {5, 0.5f}, {6, 1.0f}};
    const Controls eq = {{3, 0.7f}, {4, 0.1f}, {5, 0.1f}}, eqStereo = {{4, 0.7f}, {5, 0.1f}, {6, 0.1f}};
    const Kind W = Kind::Working;
    std::vector<Case> all = {
        {"OnePoleEco/LowPass", u"Velna-1-Pole Eco", W, {{1, 0}}, {{3, 0.75f}}},
        {"OnePoleEco/HighPass", u"Velna-1-Pole Eco", W, {{1, 1}}, {{3, 0.75f}}},
        {"OnePoleEcoStereo/LowPass", u"Velna-1-Pole Eco Stereo", W, {{1, 0}}, {{4, 0.75f}}},
        {"OnePoleEcoStereo/HighPass", u"Velna-1-Pole Eco Stereo", W, {{1, 1}}, {{4, 0.75f}}},
        {"Ladder/LowPass", u"Velna-Ladder Filter", W, {{1, 0}}, ladder},
        {"LadderStereo/LowPass", u"Velna-Ladder Filter Stereo", W, {{1, 0}}, ladderStereo},
        {"Diode/Doubled44k", u"Velna-Diode Filter", W, {{1, 0}}, ladder, 44100.0f},
        {"Diode/Host96k", u"Velna-Diode Filter", W, {{1, 0}}, ladder, 96000.0f},
        {"DiodeStereo/Doubled44k", u"Velna-Diode Filter Stereo", W, {{1, 0}}, ladderStereo, 44100.0f},
        {"SallenKey/LowPass", u"Velna-Sallen-Key Filter", W, {{1, 0}}, driven},
        {"SallenKeyStereo/LowPass", u"Velna-Sallen-Key Filter Stereo", W, {{1, 0}}, drivenStereo},
        {"StateVariable/LowPass", u"Velna-SV Filter", W, {{1, 0}}, driven},
        {"StateVariableStereo/LowPass", u"Velna-SV Filter Stereo", W, {{1, 0}}, drivenStereo},
        {"Eq/Bell", u"Velna-EQ Filter", W, {{1, 1}}, eq},
        {"Eq/HighShelf", u"Velna-EQ Filter", W, {{1, 2}}, eq},
        {"EqStereo/Bell", u"Velna-EQ Filter Stereo", W, {{1, 1}}, eqStereo},
    };
    for (int32_t order : {2, 4, 8}) {
        const std::string o = "/Order" + std::to_string(order);
        all.push_back({"Butterworth" + o, u"Velna-Butterworth Filter", W, {{1, 0}, {2, order}}, {{4, 0.7f}, {5, 0.3f}}});
        all.push_back({"ButterworthStereo" + o, u"Velna-Butterworth Filter Stereo", W, {{1, 0}, {2, order}}, {{5, 0.7f}, {6, 0.3f}}});
        all.push_back({"Crossover" + o, u"Velna-Crossover Filter", W, {{1, order}}, {{3, 0.7f}}});
        all.push_back({"CrossoverStereo" + o, u"Velna-Crossover Filter Stereo", W, {{1, order}}, {{4, 0.7f}}});
    }
    for (int32_t stages : {2, 4, 8}) {
        const std::string s = "/Stages" + std::to_string(stages);
        all.push_back({"Phaser" + s, u"Velna-Phaser", W, {{1, stages}}, {{3, 0.7f}, {4, 0.3f}, {5, 0.5f}}});
        all.push_back({"PhaserStereo" + s, u"Velna-Phaser Stereo", W, {{1, stages}}, {{4, 0.7f}, {5, 0.6f}, {6, 0.3f}, {7, 0.5f}}});
    }
    // Settled: inputs held and not streaming, so after 32 unmoving samples only the outputs fill.
    for (const auto& row : kvtest::moduleTable())
        if (row.deliverable == "Velna-Filters" && row.kind == kv::kindAudio) {
            Case c{"Static/" + row.name().substr(6), nullptr, Kind::Static, {{1, 1}}, {}};
            c.identifier = kvtest::findModule(row.identifier)->identifier.c_str();
            for (int32_t k : pinsOf(row).controls)
                c.controls.push_back({k, 0.6f});
            all.push_back(c);
        }
    // Ring-downs at low cutoffs (pitch 0.2, about 53 Hz; 1-pole about 44 Hz).
    const Controls low = {{3, 0.2f}, {4, 0.0f}, {5, 0.8f}};
    const Kind D = Kind::ImpulseDecay;
    for (const Case& c : std::vector<Case>{
             {"OnePoleEco/ImpulseDecay", u"Velna-1-Pole Eco", D, {{1, 0}}, {{3, 0.2f}}},
             {"OnePoleEcoStereo/ImpulseDecay", u"Velna-1-Pole Eco Stereo", D, {{1, 0}}, {{4, 0.2f}}},
             {"OnePoleEco/DecayTail", u"Velna-1-Pole Eco", Kind::DecayTail, {{1, 0}}, {{3, 0.2f}}},
             {"OnePoleEcoStereo/DecayTail", u"Velna-1-Pole Eco Stereo", Kind::DecayTail, {{1, 0}}, {{4, 0.2f}}},
             {"StateVariable/ImpulseDecay", u"Velna-SV Filter", D, {{1, 0}}, low},
             {"SallenKey/ImpulseDecay", u"Velna-Sallen-Key Filter", D, {{1, 0}}, low},
             {"Eq/ImpulseDecay", u"Velna-EQ Filter", D, {{1, 1}}, {{3, 0.2f}, {4, 0.1f}, {5, 0.1f}}},
             {"Phaser/ImpulseDecay", u"Velna-Phaser", D, {{1, 4}}, {{3, 0.2f}, {4, 0.3f}, {5, 0.5f}}},
             // The same settings as Ladder/LowPass and LadderStereo/LowPass etc., decaying.
             {"Ladder/ImpulseDecay", u"Velna-Ladder Filter", D, {{1, 0}}, ladder},
             {"LadderStereo/ImpulseDecay", u"Velna-Ladder Filter Stereo", D, {{1, 0}}, ladderStereo},
             {"Diode/ImpulseDecay44k", u"Velna-Diode Filter", D, {{1, 0}}, ladder, 44100.0f},
             {"DiodeStereo/ImpulseDecay44k", u"Velna-Diode Filter Stereo", D, {{1, 0}}, ladderStereo, 44100.0f},
         })
        all.push_back(c);
    return all;
}

const int registeredBenchmarks = [] {
    static const std::vector<Case> all = cases();
    for (const Case& c : all)
        benchmark::RegisterBenchmark(c.name.c_str(), run, c, std::string("Velna-Filters"));
    for (int32_t outputs : {1, 2, 4})
        benchmark::RegisterBenchmark(("BufferFill/" + std::to_string(outputs)).c_str(), bufferFill, outputs);
    registerRecurrences();
    return 0;
}();

} // namespace
