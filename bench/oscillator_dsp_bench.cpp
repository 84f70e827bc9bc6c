// The oscillator generators' speed cases through the loaded file at 48 kHz in 64-frame blocks:
// steady inputs (constant buffers, streaming, so the constant-span check is part of the cost;
// the held pulse also at about 1, 2.5, 5 and 10 kHz, on either side of where it stops passing
// over groups that no step reaches), hard sync at a ratio of about 2.5, phase modulation with
// and without feedback, and a pitch that moves every sample. Old against new in one run:
// scripts/bench-ab.sh.
// The _floor cases run a generator's per-sample maths alone, straight from its headers, over the
// same 64-frame blocks: what the module would cost without host, pins, events and spans (the
// same code in the new and the old twin).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "modules/oscillators/dsp/CrossModTriangle.h"
#include "modules/oscillators/dsp/Noise.h"
#include "modules/oscillators/dsp/PolyBlep.h"

namespace {

struct Input {
    int32_t pin;
    float value;
    bool moving = false;  // noise around value, so every sample differs
    bool repeats = false; // moving, with two pairs of equal neighbours in each block
};

struct Case {
    const char* name;
    const char16_t* identifier;
    std::vector<std::pair<int32_t, int32_t>> values;
    std::vector<Input> inputs;
};

constexpr float sync2_5 = 0.13219281f; // 2^(10 y) = 2.5

// Pin ids. Oscillator: wave 1, pitch 2, width 3, reset 4, mod 5. DPW: wave 1, pitch 2, reset 3,
// mod 4, width 5. DPW Sync: wave 1, pitch 2, sync 3, reset 4, mod 5, width 6. polyBLEP: wave 1,
// pitch 2, sync 3, width 4, reset 5, mod 6. Unison polyBLEP: wave 1, voices 2, pitch 3,
// detune 4, sync 5, width 6, reset 7, mod 8. Unison: pitch 0, voices 1, detune 2. Sine: pitch 1,
// multiplier 2, reset 3, offset 4, depth 5, mod 6, feedback 7. X-Mod: frequency 1, reset 2,
// offset 3 (its moving frequency, 0.005 +- 0.01, runs through zero).
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"polyBlep/saw", u"Velna-Oscillator", {{1, 0}}, {{2, 0.5f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse", u"Velna-Oscillator", {{1, 1}}, {{2, 0.5f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/triangle", u"Velna-Oscillator", {{1, 2}}, {{2, 0.5f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_1k", u"Velna-Oscillator", {{1, 1}}, {{2, 0.62f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_2k5", u"Velna-Oscillator", {{1, 1}}, {{2, 0.75f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_5k", u"Velna-Oscillator", {{1, 1}}, {{2, 0.85f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_10k", u"Velna-Oscillator", {{1, 1}}, {{2, 0.95f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_moving_width", u"Velna-Oscillator", {{1, 1}}, {{2, 0.5f}, {3, 0.25f, true}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_width_outside", u"Velna-Oscillator", {{1, 1}}, {{2, 0.5f}, {3, 1.5f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_width_moving_across_1", u"Velna-Oscillator", {{1, 1}}, {{2, 0.5f}, {3, 1.0f, true}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/sine", u"Velna-Oscillator", {{1, 3}}, {{2, 0.5f}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/saw_moving_pitch", u"Velna-Oscillator", {{1, 0}}, {{2, 0.5f, true}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/pulse_moving_pitch", u"Velna-Oscillator", {{1, 1}}, {{2, 0.5f, true}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/triangle_moving_pitch", u"Velna-Oscillator", {{1, 2}}, {{2, 0.5f, true}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/sine_moving_pitch", u"Velna-Oscillator", {{1, 3}}, {{2, 0.5f, true}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"polyBlep/saw_moving_pitch_equal_neighbours", u"Velna-Oscillator", {{1, 0}}, {{2, 0.5f, true, true}, {3, 0.25f}, {4, 0.0f}, {5, 0.0f}}},
        {"dpw/saw", u"Velna-Oscillator DPW", {{1, 0}}, {{2, 0.5f}, {3, 0.0f}, {4, 0.0f}, {5, 0.25f}}},
        {"dpw/pulse", u"Velna-Oscillator DPW", {{1, 1}}, {{2, 0.5f}, {3, 0.0f}, {4, 0.0f}, {5, 0.25f}}},
        {"dpw/saw_moving_pitch", u"Velna-Oscillator DPW", {{1, 0}}, {{2, 0.5f, true}, {3, 0.0f}, {4, 0.0f}, {5, 0.25f}}},
        {"dpw/pulse_moving_pitch", u"Velna-Oscillator DPW", {{1, 1}}, {{2, 0.5f, true}, {3, 0.0f}, {4, 0.0f}, {5, 0.25f}}},
        {"dpw/triangle_moving_pitch", u"Velna-Oscillator DPW", {{1, 2}}, {{2, 0.5f, true}, {3, 0.0f}, {4, 0.0f}, {5, 0.25f}}},
        {"dpw/saw_moving_pitch_equal_neighbours", u"Velna-Oscillator DPW", {{1, 0}}, {{2, 0.5f, true, true}, {3, 0.0f}, {4, 0.0f}, {5, 0.25f}}},
        {"dpwSync/saw", u"Velna-Oscillator DPW Sync", {{1, 0}}, {{2, 0.5f}, {3, sync2_5}, {4, 0.0f}, {5, 0.0f}, {6, 0.25f}}},
        {"dpwSync/saw_moving_pitch", u"Velna-Oscillator DPW Sync", {{1, 0}}, {{2, 0.5f, true}, {3, sync2_5}, {4, 0.0f}, {5, 0.0f}, {6, 0.25f}}},
        {"sync/saw", u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f}, {3, sync2_5}, {4, 0.3f}, {5, 0.0f}, {6, 0.0f}}},
        {"sync/pulse", u"Velna-Oscillator polyBLEP", {{1, 1}}, {{2, 0.5f}, {3, sync2_5}, {4, 0.3f}, {5, 0.0f}, {6, 0.0f}}},
        {"sync/triangle", u"Velna-Oscillator polyBLEP", {{1, 2}}, {{2, 0.5f}, {3, sync2_5}, {4, 0.3f}, {5, 0.0f}, {6, 0.0f}}},
        {"sync/saw_moving_pitch", u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f, true}, {3, sync2_5}, {4, 0.3f}, {5, 0.0f}, {6, 0.0f}}},
        {"unisonBlep/nine_saws", u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 9}},
         {{3, 0.5f}, {4, 1.0f}, {5, sync2_5}, {6, 0.3f}, {7, 0.0f}, {8, 0.0f}}},
        {"unisonBlep/nine_saws_moving_pitch", u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 9}},
         {{3, 0.5f, true}, {4, 1.0f}, {5, sync2_5}, {6, 0.3f}, {7, 0.0f}, {8, 0.0f}}},
        {"sine/phase_mod_feedback_0", u"Velna-Sine", {}, {{1, 0.5f}, {2, 0.1f}, {3, 0.0f}, {4, 0.0f}, {5, 0.5f}, {6, 0.0f, true}, {7, 0.0f}}},
        {"sine/phase_mod_feedback_0.5", u"Velna-Sine", {}, {{1, 0.5f}, {2, 0.1f}, {3, 0.0f}, {4, 0.0f}, {5, 0.5f}, {6, 0.0f, true}, {7, 0.5f}}},
        {"sine/moving_pitch", u"Velna-Sine", {}, {{1, 0.5f, true}, {2, 0.1f}, {3, 0.0f}, {4, 0.0f}, {5, 0.5f}, {6, 0.0f, true}, {7, 0.0f}}},
        {"stack/128_saws", u"Velna-Unison", {{1, 128}}, {{0, 0.5f}, {2, 1.0f}}},
        {"stack/128_saws_moving_pitch", u"Velna-Unison", {{1, 128}}, {{0, 0.5f, true}, {2, 1.0f}}},
        {"crossMod/triangle", u"Velna-X-Mod", {}, {{1, 0.0441f}, {2, 0.0f}, {3, 0.0f}}},
        {"crossMod/triangle_moving_frequency", u"Velna-X-Mod", {}, {{1, 0.005f, true}, {2, 0.0f}, {3, 0.0f}}},
        {"noise", u"Velna-Noise", {{0, 1}}, {}},
    };
    return all;
}

void setUp(kvbench::BenchModule& module, const Case& c)
{
    for (const auto& v : c.values)
        module.setValue(v.first, v.second);
    for (const Input& in : c.inputs) {
        if (in.repeats)
            module.setMovingInputWithRepeats(in.pin, in.value, static_cast<uint32_t>(in.pin) + 11);
        else if (in.moving)
            module.setMovingInput(in.pin, in.value, static_cast<uint32_t>(in.pin) + 11);
        else
            module.setInput(in.pin, in.value);
    }
}

void runCase(benchmark::State& state, const Case& c, const std::string& deliverable)
{
    const kvtest::ModuleInfo* row = kvtest::findModule(c.identifier);
    if (!row) {
        state.SkipWithError("not in the module table");
        return;
    }
    kvtest::ModuleInfo info = *row;
    info.deliverable = deliverable;
    kvbench::BenchModule module(info);
    setUp(module, c);
    module.run(state);
}

// The floor of an X-Mod case: its per-sample maths straight from the headers on the case's own
// inputs, without host, pins, events, spans or chunk walk: the increments four at a time, the
// phase chain sample by sample, then the folded triangles and their rounded corners four at a
// time. Before timing it checks that its second block has the bits of the module's second block.
void runCrossModFloor(benchmark::State& state, const Case& c)
{
    constexpr int32_t pinFrequency = 1, pinReset = 2, pinOffset = 3, pinOutput = 4, frames = 64;
    kvbench::BenchModule module(kvbench::tableRow(c.identifier));
    setUp(module, c);
    if (!module.ok()) {
        state.SkipWithError(module.error.c_str());
        return;
    }
    module.start();
    module.runBlock();
    const float* frequency = module.buffer(pinFrequency);
    const float* reset = module.buffer(pinReset);
    const float* offset = module.buffer(pinOffset);
    const float nyquist = 48000.0f * 0.5f, inverseSampleRate = 1.0f / 48000.0f;
    float b = 0.0f, lastReset = 0.0f, p = 0.0f;
    alignas(16) float out[frames];
    auto block = [&] {
        alignas(16) float increments[frames];
        alignas(16) float waves[frames];
        for (int32_t i = 0; i < frames; i += 4) {
            const __m128 hz = _mm_mul_ps(_mm_loadu_ps(frequency + i), _mm_set1_ps(10000.0f));
            _mm_store_ps(increments + i, _mm_mul_ps(_mm_min_ps(hz, _mm_set1_ps(nyquist)), _mm_set1_ps(inverseSampleRate)));
        }
        b = increments[frames - 1];
        for (int32_t i = 0; i < frames; ++i)
            waves[i] = p = osc::advanceCrossModPhase(p, increments[i], reset[i], lastReset);
        for (int32_t i = 0; i < frames; i += 4)
            _mm_store_ps(waves + i, osc::lanes::crossModTriangle(_mm_load_ps(waves + i), _mm_loadu_ps(offset + i)));
        for (int32_t i = 0; i < frames; i += 4)
            _mm_store_ps(out + i, osc::lanes::roundCrossModCorners(_mm_load_ps(waves + i), _mm_load_ps(increments + i)));
    };
    block();
    block();
    if (std::memcmp(out, module.buffer(pinOutput), sizeof out) != 0) {
        state.SkipWithError("the floor's samples differ from the module's");
        return;
    }
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(b);
    kvbench::BenchModule::reportPerFrame(state, frames);
}

// The floor of the noise case: the sequence's chains over a block.
void noiseFloor(benchmark::State& state)
{
    alignas(16) float out[64];
    uint32_t noiseState = 0;
    for (auto _ : state) {
        osc::renderNoise(noiseState, out, 64);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    kvbench::BenchModule::reportPerFrame(state, 64);
}

// The held pulse of polyBlep/pulse (pitch 0.5, width 0.25, reset and mod 0) at 48 kHz in
// 64-frame blocks, as plainly as its output bits allow: the increment taken once, four phases
// of the chain, then their four samples at once, the second ramp's phase wrapped by its short
// form, which is exact for widths in -1 .. 1. The width is read at every sample, as the input
// it is. Before timing, its samples are checked bit for bit against the module's. Below about
// 3 kHz the module passes over the bends of groups that no step reaches, which the floor, as
// plainly written, does not: the kernel case times the module's loop itself.
constexpr int32_t pulseOutput = 6; // the Oscillator's output pin

struct PulseFloor {
    static constexpr int32_t frames = 64;
    osc::BlepIncrement k;
    float phase = 0.0f;
    alignas(16) float width[frames];
    alignas(16) float out[frames];

    explicit PulseFloor(float sampleRate)
    {
        k.set(osc::octaveIncrement(10.0f * 0.5f, osc::octaveLimit(sampleRate), 1.0f / sampleRate));
        for (float& w : width)
            w = 0.25f;
    }

    void block()
    {
        const osc::BlepIncrementLanes kl = osc::everyLane(k);
        const __m128 half = _mm_set1_ps(0.5f);
        for (int32_t i = 0; i < frames; i += 4) {
            const __m128 e = osc::nextHeldWavePhases(phase, k.increment);
            const __m128 shift = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(width + i), _mm_set1_ps(1.0f)), half);
            const __m128 e2 = osc::lanes::floorFracWithinOne(_mm_add_ps(e, shift));
            _mm_store_ps(out + i, _mm_sub_ps(_mm_sub_ps(osc::polyBlepSaw(e2, kl), half), _mm_sub_ps(osc::polyBlepSaw(e, kl), half)));
        }
    }
};

void pulseFloor(benchmark::State& state)
{
    const Case& c = *std::find_if(cases().begin(), cases().end(), [](const Case& x) { return std::string(x.name) == "polyBlep/pulse"; });
    kvbench::BenchModule module(kvbench::tableRow(c.identifier));
    for (const auto& v : c.values)
        module.setValue(v.first, v.second);
    for (const Input& in : c.inputs)
        module.setInput(in.pin, in.value);
    if (!module.ok()) {
        state.SkipWithError(module.error.c_str());
        return;
    }
    PulseFloor floor(48000.0f);
    module.start();
    for (int32_t b = 0; b < 400; ++b) {
        if (b > 0)
            module.runBlock();
        floor.block();
        if (std::memcmp(floor.out, module.buffer(pulseOutput), sizeof floor.out) != 0) {
            state.SkipWithError("the floor's samples differ from the module's");
            return;
        }
    }
    for (auto _ : state) {
        floor.block();
        benchmark::DoNotOptimize(floor.out);
        benchmark::ClobberMemory();
    }
    kvbench::BenchModule::reportPerFrame(state, PulseFloor::frames);
}

// The module's kernel alone on the same held inputs, called from the headers: between the
// floor and the module, what the kernel adds (its width test) and what the span routing adds.
void pulseKernel(benchmark::State& state)
{
    osc::EnabledRate rate;
    rate.sampleRate = 48000.0f;
    rate.inverseSampleRate = 1.0f / rate.sampleRate;
    rate.maxOctave = osc::octaveLimit(rate.sampleRate);
    osc::BlepOscillator kernel;
    alignas(16) float mod[PulseFloor::frames] = {};
    alignas(16) float width[PulseFloor::frames];
    alignas(16) float out[PulseFloor::frames];
    for (float& w : width)
        w = 0.25f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mod);
        benchmark::DoNotOptimize(width);
        kernel.renderHeld<1, true>(0.5f, 0.0f, mod, width, out, PulseFloor::frames, rate);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    kvbench::BenchModule::reportPerFrame(state, PulseFloor::frames);
}

const int registered = [] {
    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) { runCase(s, c, "Velna-Oscillator"); });
        if (std::u16string(c.identifier) == u"Velna-X-Mod")
            benchmark::RegisterBenchmark(std::string(c.name) + "_floor", [&c](benchmark::State& s) { runCrossModFloor(s, c); });
        if (std::string(c.name) == "polyBlep/pulse") {
            benchmark::RegisterBenchmark("polyBlep/pulse_floor", pulseFloor);
            benchmark::RegisterBenchmark("polyBlep/pulse_kernel", pulseKernel);
        }
    }
    benchmark::RegisterBenchmark("noise_floor", noiseFloor);
    return 0;
}();

} // namespace
