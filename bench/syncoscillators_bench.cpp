// The synced, unison and DPW generators of "Velna-Oscillator" through the loaded file at 48 kHz
// in 64-frame blocks: steady pitches, and the cases that recompute every sample (a moving pitch,
// sync, pulse width or detune), or that hold every input but the reset.
#include <string>

#include "BenchHost.h"

namespace {

// One audio input of a case: the pin it feeds, and either the value held on every sample or the
// centre that the noise moves around when moving is set.
struct Setting {
    int32_t pin;
    float value;
    bool moving;                  // noise around value, so every sample differs
    bool equalNeighbours = false; // and moving, with two pairs of equal neighbours in each block
};

// Looks the module up by identifier, sets its integer control values, fills each listed input
// buffer, then hands the prepared module to run for timing; a benchmark function only has to name
// its identifier, values and inputs.
void runGenerator(benchmark::State& state, const std::u16string& identifier, std::initializer_list<std::pair<int32_t, int32_t>> values,
                  std::initializer_list<Setting> inputs)
{
    // A module missing from the table skips the benchmark with an error instead of timing nothing,
    // so a renamed identifier shows up as a skipped row.
    const kvtest::ModuleInfo* info = kvtest::findModule(identifier);
    if (!info) {
        state.SkipWithError("not in the module table");
        return;
    }
    kvbench::BenchModule module(*info);
    // Each pair is a pin id and the integer it is set to: {1, 0} picks wave 0, {1, 2} wave 2, and
    // {2, 9} the nine voices of the Unison polyBLEP cases.
    for (const auto& v : values)
        module.setValue(v.first, v.second);
    for (const Setting& s : inputs) {
        // Moving inputs are seeded with pin + 11 (seed 13 for pin 2, 14 for pin 3), so two moving
        // pins in one case draw different seeds.
        if (s.moving) {
            module.setMovingInput(s.pin, s.value, static_cast<uint32_t>(s.pin) + 11);
            // Copies sample 13 into 14 and sample 40 into 41, two pairs of equal neighbours in the
            // 64-sample block; equalNeighbours is read only inside this branch, so without moving
            // it does nothing.
            if (s.equalNeighbours) // as a slow or quantised modulation gives them
                for (int32_t i : {13, 40})
                    module.buffer(s.pin)[i + 1] = module.buffer(s.pin)[i];
        } else
            module.setInput(s.pin, s.value);
    }
    // Every setting is in place before run starts, so the timed loop sees only the filled buffers
    // and set values.
    module.run(state);
}

// Pin ids: DPW enable 0, wave 1, pitch 2, reset 3, phaseMod 4, pulseWidth 5.
void dpwSaw(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator DPW", {{1, 0}}, {{2, 0.5f, false}, {3, 0.0f, false}, {4, 0.0f, false}, {5, 0.0f, false}}); }
// DPW Sync and polyBLEP: enable 0, wave 1, pitch 2, sync 3, then reset/width/mod in their orders.
void dpwSyncSaw(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator DPW Sync", {{1, 0}}, {{2, 0.5f, false}, {3, 0.13f, false}, {4, 0.0f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
// Pin 3 is held at 0.13 and pin 4 at 0.3 through all the polyBLEP cases below; only the moving
// flags and the wave value change between them.
void blepSyncSaw(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f, false}, {3, 0.13f, false}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
void blepSyncTriangle(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 2}}, {{2, 0.5f, false}, {3, 0.13f, false}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
// Only pin 4 moves, around 0.3, with the pulse wave and a steady pitch.
void blepSyncPulseMovingWidth(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 1}}, {{2, 0.5f, false}, {3, 0.13f, false}, {4, 0.3f, true}, {5, 0.0f, false}, {6, 0.0f, false}}); }
// The saw, pulse and triangle cases below differ only in the wave value 0, 1 or 2, each with pin 2
// moving around 0.5.
void blepSyncSawMovingPitch(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f, true}, {3, 0.13f, false}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
void blepSyncPulseMovingPitch(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 1}}, {{2, 0.5f, true}, {3, 0.13f, false}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
void blepSyncTriangleMovingPitch(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 2}}, {{2, 0.5f, true}, {3, 0.13f, false}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
// Pin 3 itself moves around 0.13 while the pitch holds.
void blepSyncSawMovingSync(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f, false}, {3, 0.13f, true}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
// The moving pitch of blepSyncSawMovingPitch, with the repeated samples at 14 and 41 added.
void blepSyncSawMovingPitchEqualNeighbours(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f, true, true}, {3, 0.13f, false}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
// The slave clamped at half the sample rate, so that its ratio follows the pitch.
void blepSyncSawClampedMovingPitch(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f, true}, {3, 0.7644f, false}, {4, 0.3f, false}, {5, 0.0f, false}, {6, 0.0f, false}}); }
// Pin 5 moves around -0.5 while pitch, pin 3 and pin 4 hold.
void blepSyncSawMovingReset(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator polyBLEP", {{1, 0}}, {{2, 0.5f, false}, {3, 0.13f, false}, {4, 0.3f, false}, {5, -0.5f, true}, {6, 0.0f, false}}); }
// Alpha: enable 0, variant 1, pitch 2, sync 3, width 4.
void alphaGatedSaw(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Alpha", {{1, 0}}, {{2, 0.5f, false}, {3, 0.13f, false}, {4, 0.4f, false}}); }
// Unison polyBLEP: enable 0, wave 1, voices 2, pitch 3, detune 4, sync 5, width 6, reset 7, mod 8.
void unisonBlepNineSteady(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 9}}, {{3, 0.5f, false}, {4, 1.0f, false}, {5, 0.13f, false}, {6, 0.3f, false}, {7, 0.0f, false}, {8, 0.0f, false}}); }
// Nine voices with pin 4 moving around 1.0; the steady case above is the same setting without
// movement.
void unisonBlepNineMovingDetune(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 9}}, {{3, 0.5f, false}, {4, 1.0f, true}, {5, 0.13f, false}, {6, 0.3f, false}, {7, 0.0f, false}, {8, 0.0f, false}}); }
void unisonBlepNineMovingSync(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 9}}, {{3, 0.5f, false}, {4, 1.0f, false}, {5, 0.13f, true}, {6, 0.3f, false}, {7, 0.0f, false}, {8, 0.0f, false}}); }
void unisonBlepNinePulsesMovingWidth(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 1}, {2, 9}}, {{3, 0.5f, false}, {4, 1.0f, false}, {5, 0.13f, false}, {6, 0.3f, true}, {7, 0.0f, false}, {8, 0.0f, false}}); }
// Nine voices with a moving pitch; unisonBlepOneMovingPitch below sets the same inputs with one
// voice, so the two rows compare voice counts.
void unisonBlepNineMovingPitch(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 9}}, {{3, 0.5f, true}, {4, 1.0f, false}, {5, 0.13f, false}, {6, 0.3f, false}, {7, 0.0f, false}, {8, 0.0f, false}}); }
void unisonBlepNineTrianglesMovingPitch(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 2}, {2, 9}}, {{3, 0.5f, true}, {4, 1.0f, false}, {5, 0.13f, false}, {6, 0.3f, false}, {7, 0.0f, false}, {8, 0.0f, false}}); }
void unisonBlepOneMovingPitch(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 1}}, {{3, 0.5f, true}, {4, 1.0f, false}, {5, 0.13f, false}, {6, 0.3f, false}, {7, 0.0f, false}, {8, 0.0f, false}}); }
// Pin 8 moves around 0.0, so it spans both signs.
void unisonBlepNineMovingMod(benchmark::State& state) { runGenerator(state, u"Velna-Oscillator Unison polyBLEP", {{1, 0}, {2, 9}}, {{3, 0.5f, false}, {4, 1.0f, false}, {5, 0.13f, false}, {6, 0.3f, false}, {7, 0.0f, false}, {8, 0.0f, true}}); }
// Unison: pitch 0, voices 1, detune 2.
void unisonSteady(benchmark::State& state) { runGenerator(state, u"Velna-Unison", {{1, 128}}, {{0, 0.5f, false}, {2, 1.0f, false}}); }
// The 128 voices of unisonSteady with pin 2 moving around 1.0.
void unisonMovingDetune(benchmark::State& state) { runGenerator(state, u"Velna-Unison", {{1, 128}}, {{0, 0.5f, false}, {2, 1.0f, true}}); }

} // namespace

// Each registration names the row under which the case is reported.
BENCHMARK(dpwSaw)->Name("OscillatorDpw/saw");
// The 0.13 in these names is the value held on pin 3 of those cases.
BENCHMARK(dpwSyncSaw)->Name("OscillatorDpwSync/saw_sync_0.13");
BENCHMARK(blepSyncSaw)->Name("polyBlep/saw_sync_0.13");
BENCHMARK(blepSyncTriangle)->Name("polyBlep/triangle_sync_0.13");
BENCHMARK(blepSyncPulseMovingWidth)->Name("polyBlep/pulse_sync_0.13_moving_width");
BENCHMARK(blepSyncSawMovingPitch)->Name("polyBlep/saw_sync_0.13_moving_pitch");
BENCHMARK(blepSyncPulseMovingPitch)->Name("polyBlep/pulse_sync_0.13_moving_pitch");
BENCHMARK(blepSyncTriangleMovingPitch)->Name("polyBlep/triangle_sync_0.13_moving_pitch");
BENCHMARK(blepSyncSawMovingSync)->Name("polyBlep/saw_moving_sync");
BENCHMARK(blepSyncSawMovingPitchEqualNeighbours)->Name("polyBlep/saw_sync_0.13_moving_pitch_equal_neighbours");
// 0.7644 is the pin 3 value of blepSyncSawClampedMovingPitch.
BENCHMARK(blepSyncSawClampedMovingPitch)->Name("polyBlep/saw_sync_0.7644_clamped_moving_pitch");
BENCHMARK(blepSyncSawMovingReset)->Name("polyBlep/saw_moving_reset");
BENCHMARK(alphaGatedSaw)->Name("OscillatorAlpha/gated_saw");
// The voice count in these names is the value set on pin 2.
BENCHMARK(unisonBlepNineSteady)->Name("UnisonPolyBlep/nine_voices");
BENCHMARK(unisonBlepNineMovingDetune)->Name("UnisonPolyBlep/nine_voices_moving_detune");
BENCHMARK(unisonBlepNineMovingSync)->Name("UnisonPolyBlep/nine_voices_moving_sync");
BENCHMARK(unisonBlepNinePulsesMovingWidth)->Name("UnisonPolyBlep/nine_pulses_moving_width");
BENCHMARK(unisonBlepNineMovingPitch)->Name("UnisonPolyBlep/nine_voices_moving_pitch");
BENCHMARK(unisonBlepNineTrianglesMovingPitch)->Name("UnisonPolyBlep/nine_triangles_moving_pitch");
BENCHMARK(unisonBlepOneMovingPitch)->Name("UnisonPolyBlep/one_voice_moving_pitch");
BENCHMARK(unisonBlepNineMovingMod)->Name("UnisonPolyBlep/nine_voices_moving_phase_mod");
// The 128 is the value set on pin 1 of the Unison cases.
BENCHMARK(unisonSteady)->Name("Unison/128_voices");
BENCHMARK(unisonMovingDetune)->Name("Unison/128_voices_moving_detune");
