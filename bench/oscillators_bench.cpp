// "Velna-Oscillator" through its loaded file at 48 kHz in 64-frame blocks: each waveform at a
// steady 440 Hz, and the saw with a pitch that changes every sample (fastPow2 each time).
#include "BenchHost.h"

namespace {

constexpr int32_t pinWave = 1, pinPitch = 2, pinWidth = 3, pinReset = 4, pinMod = 5;

void runOscillator(benchmark::State& state, int32_t wave, bool movingPitch)
{
    const kvtest::ModuleInfo* info = kvtest::findModule(u"Velna-Oscillator");
    if (!info) {
        state.SkipWithError("Velna-Oscillator is not in the module table");
        return;
    }
    kvbench::BenchModule module(*info);
    module.setValue(pinWave, wave);
    module.setInput(pinPitch, 0.5f);
    module.setInput(pinWidth, 0.25f);
    module.setInput(pinReset, 0.0f);
    module.setInput(pinMod, 0.0f);
    if (movingPitch) {
        module.fillNoise(pinPitch, 7);
        for (int32_t i = 0; i < 64; ++i)
            module.buffer(pinPitch)[i] = 0.5f + 0.05f * module.buffer(pinPitch)[i];
    }
    module.run(state);
}

void sawSteady(benchmark::State& state) { runOscillator(state, 0, false); }
void pulseSteady(benchmark::State& state) { runOscillator(state, 1, false); }
void triangleSteady(benchmark::State& state) { runOscillator(state, 2, false); }
void sineSteady(benchmark::State& state) { runOscillator(state, 3, false); }
void sawMovingPitch(benchmark::State& state) { runOscillator(state, 0, true); }

} // namespace

BENCHMARK(sawSteady)->Name("Oscillator/saw");
BENCHMARK(pulseSteady)->Name("Oscillator/pulse");
BENCHMARK(triangleSteady)->Name("Oscillator/triangle");
BENCHMARK(sineSteady)->Name("Oscillator/sine");
BENCHMARK(sawMovingPitch)->Name("Oscillator/saw_moving_pitch");
