// The phase-modulation sine: a phase engine with a frequency multiplier, a phase offset, the
// product of two modulation inputs and feedback of its own previous sample.
#pragma once

#include "PhaseEngine.h"
#include "Chunks.h"
#include "Spans.h"

namespace osc {

// Frequency factor of a multiplier sample: ten times it, or one half unless that is above 0.
inline float frequencyFactor(float multiplier)
{
    const float k = multiplier * 10.0f;
    return k > 0.0f ? k : 0.5f;
}

// 0.5 sin(2 pi g) for a phase g in [0, 1]: 0 at g = 0, rising first.
inline float sineOfPhase(float g)
{
    return fastSin(((0.5f - g) * 3.1415927f) * 2.0f) * 0.5f;
}

// The sine of a wave phase c moved by the modulation d, wrapped once.
inline float modulatedSine(float c, float d)
{
    float g = floorFrac(d) + c;
    if (g > 1.0f)
        g = g - 1.0f;
    return sineOfPhase(g);
}

struct PmSine {
    PhaseEngine engine{lfoUnsetOctave};
    float lastMultiplier = 0.0f;
    float previousOutput = 0.0f;

    // Takes the pitch and multiplier samples. A non-finite octave or factor, or a product
    // beyond the float range, keeps the increment in use.
    void takePitch(float pitch, float multiplier, const SpanRate& rate)
    {
        float v = pitch * 10.0f;
        const float k = frequencyFactor(multiplier);
        const bool changed = v < engine.lastOctave || v > engine.lastOctave || k < lastMultiplier || k > lastMultiplier;
        if (changed && std::isfinite(v) && std::isfinite(k)) {
            if (v > rate.maxOctave)
                v = rate.maxOctave;
            const float increment = ((fastPow2(v) * k) * baseFrequency) * rate.inverseSampleRate;
            if (std::isfinite(increment)) {
                engine.increment = increment;
                engine.lastOctave = v;
                lastMultiplier = k;
            }
        }
    }

    // The engine's phase at each of n samples, every input read at every sample.
    void stepPhases(const float* pitch, const float* multiplier, const float* reset, float* phase, int32_t n, const SpanRate& rate)
    {
        for (int32_t i = 0; i < n; ++i) {
            takePitch(pitch[i], multiplier[i], rate);
            engine.step(reset[i]);
            phase[i] = engine.phase;
        }
    }

    // The sines of n samples without feedback: no sample waits for another, so the loop
    // vectorises. The phases are in a buffer of the generator's own: out may share the inputs'
    // memory.
    static void sinesWithoutFeedback(const float* phase, const float* offset, const float* depth, const float* mod, float* out, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            out[i] = modulatedSine(floorWavePhase(offset[i], phase[i]), depth[i] * mod[i]);
    }

    // Every input read at every sample.
    void render(const float* pitch, const float* multiplier, const float* reset, const float* offset, const float* depth, const float* mod,
                const float* feedback, float* out, int32_t frames, const SpanRate& rate)
    {
        PmSine s = *this; // a local, so that writes to out cannot make the state reload
        float previous = s.previousOutput;
        for (int32_t i = 0; i < frames; ++i) {
            s.takePitch(pitch[i], multiplier[i], rate);
            s.engine.step(reset[i]);
            const float y = modulatedSine(floorWavePhase(offset[i], s.engine.phase), feedback[i] * previous + depth[i] * mod[i]);
            // A non-finite sample (from non-finite inputs) is not fed back, so the feedback path
            // recovers as soon as the inputs are finite again.
            previous = std::isfinite(y) ? y : 0.0f;
            out[i] = y;
        }
        s.previousOutput = previous;
        *this = s;
    }

    // Every feedback sample +0 or -0. The fed-back sample is finite, so its product with the
    // feedback is a zero, and adding a zero to depth * mod changes nothing the phase's fraction
    // keeps (it turns -0 into +0): the sines need not wait for one another.
    void renderWithoutFeedback(const float* pitch, const float* multiplier, const float* reset, const float* offset, const float* depth,
                               const float* mod, float* out, int32_t frames, const SpanRate& rate)
    {
        float phase[chunkSize];
        walkChunks(
            frames,
            [&](const Chunk& c, const float* p, const float* k, const float* r, const float* o, const float* d, const float* m, float* y)
                __attribute__((always_inline)) {
                    stepPhases(p, k, r, phase, c.frames, rate);
                    sinesWithoutFeedback(phase, o, d, m, y, c.frames);
                },
            pitch, multiplier, reset, offset, depth, mod, out);
        keepLastOutput(out[frames - 1]);
    }

    // The same with pitch, multiplier and reset held over the span: they are taken at its first
    // sample, and the phases of a chunk are one chain of steps.
    void renderHeldWithoutFeedback(float pitch, float multiplier, float reset, const float* offset, const float* depth, const float* mod, float* out,
                                   int32_t frames, const SpanRate& rate)
    {
        takePitch(pitch, multiplier, rate);
        PhaseEngine e = engine;
        e.step(reset);
        float phase[chunkSize];
        // Not forced inline: inlined here, the compiler swaps the operands of the sines' sums,
        // and where both are NaN (a NaN offset with an infinite modulation) the other NaN, of
        // the other sign, would come out.
        walkChunks(
            frames,
            [&](const Chunk& c, const float* o, const float* d, const float* m, float* y) {
                phase[0] = e.phase;
                for (int32_t i = 1; i < c.frames; ++i)
                    phase[i] = e.phase = advancePhase(e.phase, e.increment);
                sinesWithoutFeedback(phase, o, d, m, y, c.frames);
                if (!c.last)
                    e.phase = advancePhase(e.phase, e.increment);
            },
            offset, depth, mod, out);
        engine = e;
        keepLastOutput(out[frames - 1]);
    }

    // The sample the next span's feedback starts from.
    void keepLastOutput(float y) { previousOutput = std::isfinite(y) ? y : 0.0f; }
};

} // namespace osc
