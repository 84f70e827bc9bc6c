// Waveforms of the polyBLEP oscillator: a saw and a pulse with polyBLEP-smoothed steps, a
// triangle with corners rounded over one increment, and a sine. Each takes the wave phase e in
// [0, 1] and the increment with its two derived values, and returns a sample in -0.5 .. +0.5.
#pragma once

#include <cmath>

#include "Lanes.h"
#include "Math.h"
#include "Chunks.h"
#include "Spans.h"

namespace osc {

// The increment and the two values derived from it once per pitch change.
struct BlepIncrement {
    static constexpr float smallestIncrement = 1.17549435e-38f;

    float increment = 0.0f;
    float oneMinusIncrement = 0.0f;
    float inverseIncrement = 0.0f;

    // Increments below the smallest normal float (pitches thousands of octaves down) are held
    // there: a subnormal increment has no finite reciprocal, and the corrections near the wrap
    // would turn infinite.
    void set(float inc)
    {
        inc = inc > smallestIncrement ? inc : smallestIncrement;
        increment = inc;
        inverseIncrement = 1.0f / inc;
        oneMinusIncrement = 1.0f - inc;
    }
};

// The increments of a chunk of a moving pitch (takeIncrements).
struct BlepIncrements : IncrementArrays<BlepIncrement, &BlepIncrement::increment, &BlepIncrement::oneMinusIncrement, &BlepIncrement::inverseIncrement> {
    // The values of octave value x at sample i, as takePitch forms them.
    void form(int32_t i, float x, const EnabledRate& rate)
    {
        BlepIncrement k;
        k.set(octaveIncrement(x, rate.maxOctave, rate.inverseSampleRate));
        put(i, k);
    }

    // The same for samples i .. i + 3.
    void form(int32_t i, __m128 x, const EnabledRate& rate)
    {
        const __m128 limited = lanes::limitAbove(x, _mm_set1_ps(rate.maxOctave));
        __m128 inc = _mm_mul_ps(_mm_mul_ps(lanes::fastPow2(limited), _mm_set1_ps(baseFrequency)), _mm_set1_ps(rate.inverseSampleRate));
        const __m128 smallest = _mm_set1_ps(BlepIncrement::smallestIncrement);
        inc = _mm_max_ps(inc, smallest); // inc > smallest ? inc : smallest
        _mm_store_ps(array(0) + i, inc);
        _mm_store_ps(array(1) + i, _mm_sub_ps(_mm_set1_ps(1.0f), inc));
        _mm_store_ps(array(2) + i, _mm_div_ps(_mm_set1_ps(1.0f), inc));
    }
};

// How far polyBLEP bends a rising ramp at wrapped phase t: 0.5 g |g| within one increment of
// the wrap, where g runs from -1 to 1 across the two samples beside the step, 0 elsewhere. The
// test before the wrap comes first, so it wins when both windows hold (increments above 0.5).
// Masked: both sides formed and one chosen without a branch, for loops meant to vectorise.
template <bool Masked = false>
inline float blepBend(float t, const BlepIncrement& k)
{
    const float gAfter = (t - k.oneMinusIncrement) * k.inverseIncrement;
    const float gBefore = (t - k.increment) * k.inverseIncrement;
    const float g = pick<Masked>(t > k.oneMinusIncrement, gAfter, gBefore);
    const float bend = 0.5f * g * std::fabs(g);
    return pick<Masked>((t < k.increment) | (t > k.oneMinusIncrement), bend, 0.0f);
}

// Rising ramp t whose step at the wrap is spread over the two samples beside it.
template <bool Masked = false>
inline float polyBlepSaw(float t, const BlepIncrement& k)
{
    return t - blepBend<Masked>(t, k);
}

template <bool Masked = false>
inline float blepSaw(float e, const BlepIncrement& k)
{
    return polyBlepSaw<Masked>(e, k) - 0.5f;
}

// Difference of two saws: high ((w + 1) / 2) for the first (1 - w) / 2 of the cycle, low
// ((w - 1) / 2) after, so the height is 1 and the mean 0 for any width w in -1 .. 1.
template <bool Masked = false>
inline float blepPulse(float e, float w, const BlepIncrement& k)
{
    const float e2 = floorFrac<Masked>(e + (w - 1.0f) * 0.5f);
    return (polyBlepSaw<Masked>(e2, k) - 0.5f) - (polyBlepSaw<Masked>(e, k) - 0.5f);
}

// Triangle in phase with the sine (0, +0.5 at 0.25, -0.5 at 0.75). The fold moves by twice the
// increment per sample; near each corner a parabola that meets the line with equal value and
// slope replaces the corner, which takes the sharpest of its harmonics away.
template <bool Masked = false>
inline float roundedTriangle(float e, const BlepIncrement& k)
{
    const float v = e + 0.75f;
    const float u = pick<Masked>(v > 1.0f, v - 1.0f, v);
    const float x = 2.0f * std::fabs(u - 0.5f);
    // Masked: the rounded corner formed everywhere and chosen near the corners, no branch.
    const float d = pick<Masked>(x > k.oneMinusIncrement, x - k.oneMinusIncrement, x - k.increment);
    const float g = d * k.inverseIncrement * 0.5f;
    const float rounded = x - 2.0f * k.increment * g * std::fabs(g);
    return pick<Masked>((x < k.increment) | (x > k.oneMinusIncrement), rounded, x) - 0.5f;
}

// 0.5 sin(2 pi e), rising from 0; the argument stays within -pi .. pi for e in 0 .. 1.
inline float halfSine(float e)
{
    return 0.5f * fastSin(2.0f * 3.1415927f * (0.5f - e));
}

// The wave phase of a phase p in [0, 1] with a phase modulation m: the fraction of p + m. With
// an m of +0 or -0 (ModZero) that is p itself below 1, which saves the truncation.
template <bool ModZero>
inline float modulatedPhase(float p, float m)
{
    if (ModZero && p >= 0.0f && p < 1.0f)
        return p;
    return floorFrac(p + m);
}

// The plain polyBLEP oscillator: saw, pulse, triangle and sine (Waveform 0..3) of one phase with
// audio-rate pitch, pulse width, reset and phase modulation.
struct BlepOscillator {
    BlepIncrement blep;
    float lastOctave = unsetOctave; // unclamped octave value of the last recomputation
    float lastReset = 0.0f;
    float phase = 0.0f;
    float wavePhase = 0.0f;

    void takePitch(float pitch, const EnabledRate& rate)
    {
        const float x = 10.0f * pitch;
        if (octaveChanged(x, lastOctave)) {
            lastOctave = x;
            blep.set(octaveIncrement(x, rate.maxOctave, rate.inverseSampleRate));
        }
    }

    // Masked: the forms without branches, for loops meant to vectorise.
    template <int Waveform, bool Masked = false>
    static float wave(float e, float width, const BlepIncrement& k)
    {
        if (Waveform == 0)
            return blepSaw<Masked>(e, k);
        if (Waveform == 1)
            return blepPulse<Masked>(e, width, k);
        if (Waveform == 2)
            return roundedTriangle<Masked>(e, k);
        return halfSine(e);
    }

    // The increments of a chunk of a moving pitch, before its samples.
    using Increments = BlepIncrements;
    void takeIncrements(Increments& k, const float* pitch, int32_t n, const EnabledRate& rate)
    {
        osc::takeIncrements(k, pitch, n, lastOctave, blep, rate);
    }

    // The samples of a chunk of a moving pitch after its increments: the phases first, the one
    // chain of the chunk, then the waves, where no sample waits for another, in a loop that
    // vectorises. Every wave phase is in [0, 1), where the forms without branches give the same
    // values.
    template <int Waveform>
    void renderChunk(const Increments& k, const float* reset, const float* mod, const float* width, float* out, int32_t n)
    {
        float e[chunkSize];
        float p = phase;
        for (int32_t i = 0; i < n; ++i) {
            if (resetEdge(reset[i], lastReset))
                p = 0.0f;
            p = advancePhase(p, k.values[0][i]);
            e[i] = floorFrac(p + mod[i]);
        }
        for (int32_t i = 0; i < n; ++i)
            out[i] = wave<Waveform, true>(e[i], width[i], k.at(i));
        phase = p;
        wavePhase = e[n - 1];
    }

    // Pitch and reset held at one value over the span: both are taken at its first sample and
    // can change nothing after it. ModZero: every mod sample is +0 or -0.
    template <int Waveform, bool ModZero>
    void renderHeld(float pitch, float reset, const float* mod, const float* width, float* out, int32_t frames, const EnabledRate& rate)
    {
        takePitch(pitch, rate);
        if (resetEdge(reset, lastReset))
            phase = 0.0f;
        const BlepIncrement k = blep;
        float p = phase;
        float e = wavePhase;
        if (!ModZero) {
            for (int32_t i = 0; i < frames; ++i) {
                p = advancePhase(p, k.increment);
                e = floorFrac(p + mod[i]);
                out[i] = wave<Waveform>(e, width[i], k);
            }
        } else if (p >= 0.0f && p <= 1.0f && k.increment < 1.0f) {
            // The phases of a chunk first (the one chain of the loop, nothing else in it), then
            // its samples in a loop where none waits for another, which vectorises. From a phase
            // in [0, 1] an increment below 1 keeps every phase there, and a phase of exactly 1
            // moved by a zero has the fraction +0.
            float phases[chunkSize];
            walkChunks(
                frames,
                [&](const Chunk& c, const float* w, float* o) __attribute__((always_inline)) {
                    for (int32_t i = 0; i < c.frames; ++i)
                        phases[i] = p = advancePhase(p, k.increment);
                    for (int32_t i = 0; i < c.frames; ++i)
                        o[i] = wave<Waveform, true>(choose(phases[i] < 1.0f, phases[i], 0.0f), w[i], k);
                    e = choose(p < 1.0f, p, 0.0f);
                },
                width, out);
        } else {
            for (int32_t i = 0; i < frames; ++i) {
                p = advancePhase(p, k.increment);
                e = modulatedPhase<true>(p, mod[i]);
                out[i] = wave<Waveform>(e, width[i], k);
            }
        }
        phase = p;
        wavePhase = e;
    }
};

} // namespace osc
