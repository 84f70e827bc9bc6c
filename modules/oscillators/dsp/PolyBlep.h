// Waveforms of the polyBLEP oscillator: a saw and a pulse with polyBLEP-smoothed steps, a
// triangle with corners rounded over one increment, and a sine. Each takes the wave phase e in
// [0, 1] and the increment with its two derived values. The saw, the triangle and the sine
// return a sample in -0.5 .. +0.5; the pulse, the difference of two saws, has a height of 1 and
// a mean of 0, so its levels (w + 1) / 2 and (w - 1) / 2 move with the width w, and it reaches
// +1 or -1 at widths of +1 or -1.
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

// The increments and their derived values of four samples, for their waves at once.
struct BlepIncrementLanes {
    __m128 increment;
    __m128 oneMinusIncrement;
    __m128 inverseIncrement;
};

// One increment in every lane.
inline BlepIncrementLanes everyLane(const BlepIncrement& k)
{
    return {_mm_set1_ps(k.increment), _mm_set1_ps(k.oneMinusIncrement), _mm_set1_ps(k.inverseIncrement)};
}

// The increments of a chunk of a moving pitch (takeIncrements).
struct BlepIncrements : FieldArrays<BlepIncrement, &BlepIncrement::increment, &BlepIncrement::oneMinusIncrement, &BlepIncrement::inverseIncrement> {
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
        _mm_store_ps(of<&BlepIncrement::increment>() + i, inc);
        _mm_store_ps(of<&BlepIncrement::oneMinusIncrement>() + i, _mm_sub_ps(_mm_set1_ps(1.0f), inc));
        _mm_store_ps(of<&BlepIncrement::inverseIncrement>() + i, _mm_div_ps(_mm_set1_ps(1.0f), inc));
    }

    // The values of samples i .. i + 3 (i a multiple of 4).
    BlepIncrementLanes lanesAt(int32_t i) const
    {
        return {_mm_load_ps(of<&BlepIncrement::increment>() + i), _mm_load_ps(of<&BlepIncrement::oneMinusIncrement>() + i),
                _mm_load_ps(of<&BlepIncrement::inverseIncrement>() + i)};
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


// The waves above for four wave phases at once, each lane the bits of the form without
// branches.
inline __m128 blepBend(__m128 t, const BlepIncrementLanes& k)
{
    const __m128 gAfter = _mm_mul_ps(_mm_sub_ps(t, k.oneMinusIncrement), k.inverseIncrement);
    const __m128 gBefore = _mm_mul_ps(_mm_sub_ps(t, k.increment), k.inverseIncrement);
    const __m128 after = _mm_cmpgt_ps(t, k.oneMinusIncrement);
    const __m128 g = lanes::select(after, gAfter, gBefore);
    const __m128 bend = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), g), lanes::magnitude(g));
    return _mm_and_ps(_mm_or_ps(_mm_cmplt_ps(t, k.increment), after), bend);
}

inline __m128 polyBlepSaw(__m128 t, const BlepIncrementLanes& k)
{
    return _mm_sub_ps(t, blepBend(t, k));
}

inline __m128 blepSaw(__m128 e, const BlepIncrementLanes& k)
{
    return _mm_sub_ps(polyBlepSaw(e, k), _mm_set1_ps(0.5f));
}

// The second ramp's wave phase, the fraction of e + (w - 1) / 2. UnitWidths: every width is in
// -1 .. 1, so that with every wave phase in [0, 1) the sum lies in [-1, 1), where its fraction
// takes the short form with the same bits (floorFracWithinOne).
template <bool UnitWidths>
inline __m128 secondRampPhase(__m128 e, __m128 w)
{
    const __m128 t = _mm_add_ps(e, _mm_mul_ps(_mm_sub_ps(w, _mm_set1_ps(1.0f)), _mm_set1_ps(0.5f)));
    return UnitWidths ? lanes::floorFracWithinOne(t) : lanes::floorFrac(t);
}

// The pulse of the two ramps' wave phases e and e2: the difference of their saws.
inline __m128 pulseOfRamps(__m128 e, __m128 e2, const BlepIncrementLanes& k)
{
    const __m128 half = _mm_set1_ps(0.5f);
    return _mm_sub_ps(_mm_sub_ps(polyBlepSaw(e2, k), half), _mm_sub_ps(polyBlepSaw(e, k), half));
}

template <bool UnitWidths = false>
inline __m128 blepPulse(__m128 e, __m128 w, const BlepIncrementLanes& k)
{
    return pulseOfRamps(e, secondRampPhase<UnitWidths>(e, w), k);
}

// blepPulse<true>, with a test first where steps are rare: when no wave phase of either ramp
// lies within one increment of its step, neither ramp bends, and each saw is its phase itself
// (the same bits as taking away the bend of +0 that the full form finds there). With at least
// 16 samples a cycle nearly every group is such a group and the branch goes the same way; at
// higher pitches it would guess wrong too often to pay, and the full form runs at once.
constexpr float rareStepIncrement = 1.0f / 16.0f;

inline __m128 unitWidthPulse(__m128 e, __m128 w, const BlepIncrementLanes& k, bool rareSteps)
{
    const __m128 e2 = secondRampPhase<true>(e, w);
    if (rareSteps) {
        const __m128 nearStep = _mm_or_ps(_mm_cmplt_ps(_mm_min_ps(e, e2), k.increment), _mm_cmpgt_ps(_mm_max_ps(e, e2), k.oneMinusIncrement));
        if (_mm_movemask_ps(nearStep) == 0) {
            const __m128 half = _mm_set1_ps(0.5f);
            return _mm_sub_ps(_mm_sub_ps(e2, half), _mm_sub_ps(e, half));
        }
    }
    return pulseOfRamps(e, e2, k);
}

inline __m128 roundedTriangle(__m128 e, const BlepIncrementLanes& k)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 v = _mm_add_ps(e, _mm_set1_ps(0.75f));
    const __m128 u = lanes::select(_mm_cmpgt_ps(v, one), _mm_sub_ps(v, one), v);
    const __m128 x = _mm_mul_ps(_mm_set1_ps(2.0f), lanes::magnitude(_mm_sub_ps(u, _mm_set1_ps(0.5f))));
    const __m128 high = _mm_cmpgt_ps(x, k.oneMinusIncrement);
    const __m128 d = lanes::select(high, _mm_sub_ps(x, k.oneMinusIncrement), _mm_sub_ps(x, k.increment));
    const __m128 g = _mm_mul_ps(_mm_mul_ps(d, k.inverseIncrement), _mm_set1_ps(0.5f));
    const __m128 rounded = _mm_sub_ps(x, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), k.increment), g), lanes::magnitude(g)));
    return _mm_sub_ps(lanes::select(_mm_or_ps(_mm_cmplt_ps(x, k.increment), high), rounded, x), _mm_set1_ps(0.5f));
}

inline __m128 halfSine(__m128 e)
{
    return _mm_mul_ps(_mm_set1_ps(0.5f), lanes::fastSin(_mm_mul_ps(_mm_set1_ps(2.0f * 3.1415927f), _mm_sub_ps(_mm_set1_ps(0.5f), e))));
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

// The wave phases of the next four samples of a phase chain from p in [0, 1] with a held
// increment below 1 and every mod sample a zero, where p moves on: each phase itself, since
// every phase stays in [0, 1], and a phase of exactly 1 as +0, its fraction in every float mode
// but rounding down, where floorFrac forms it as 1 - 1, -0. Forming that -0 as well (taking the
// mask's 1 away, or selecting a zero of the mode) measured 4 to 9 % slower on the held
// triangle and sine, for a sign that no wave's value shows.
inline __m128 nextHeldWavePhases(float& p, float increment)
{
    const float p0 = p = advancePhase(p, increment);
    const float p1 = p = advancePhase(p, increment);
    const float p2 = p = advancePhase(p, increment);
    const float p3 = p = advancePhase(p, increment);
    const __m128 phases = _mm_setr_ps(p0, p1, p2, p3);
    return lanes::select(_mm_cmplt_ps(phases, _mm_set1_ps(1.0f)), phases, _mm_setzero_ps());
}

// The plain polyBLEP oscillator: saw, pulse, triangle and sine (Waveform 0..3) of one phase with
// audio-rate pitch, pulse width, reset and phase modulation.
struct BlepOscillator {
    BlepIncrement blep;
    float lastOctave = unsetOctave; // unclamped octave value of the last recomputation
    float lastReset = 0.0f;
    float phase = 0.0f;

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

    // The same for four samples of one increment.
    template <int Waveform>
    static __m128 wave(__m128 e, __m128 width, const BlepIncrementLanes& k)
    {
        if (Waveform == 0)
            return blepSaw(e, k);
        if (Waveform == 1)
            return blepPulse(e, width, k);
        if (Waveform == 2)
            return roundedTriangle(e, k);
        return halfSine(e);
    }

    // The increments of a chunk of a moving pitch, before its samples.
    using Increments = BlepIncrements;
    void takeIncrements(Increments& k, const float* pitch, int32_t n, const EnabledRate& rate)
    {
        osc::takeIncrements(k, pitch, n, lastOctave, blep, rate);
    }

    // The samples of a chunk of a moving pitch after its increments. Every wave phase is in
    // [0, 1), where the forms without branches give the same values. The pulse and the
    // triangle take two passes: the wave phases first (the one chain of the chunk), then the
    // waves in a loop that vectorises; with their longer waves, the four-at-once form measured
    // slower than the passes. The saw and the sine take four phases of the chain, then the four
    // samples' waves at once, where no sample waits for another, so the waves of one group run
    // while the chain goes on to the next; the samples past the last group of four one by one.
    template <int Waveform>
    void renderChunk(const Increments& k, const float* reset, const float* mod, const float* width, float* out, int32_t n)
    {
        float p = phase;
        int32_t i = 0;
        if (Waveform == 1 || Waveform == 2) {
            float wavePhases[chunkSize];
            for (; i < n; ++i)
                wavePhases[i] = floorFrac((p = nextPhase(p, reset[i], k.of<&BlepIncrement::increment>()[i])) + mod[i]);
            for (i = 0; i < n; ++i)
                out[i] = wave<Waveform, true>(wavePhases[i], width[i], k.at(i));
            phase = p;
            return;
        }
        // The saw and the sine take no width.
        for (; i + 4 <= n; i += 4) {
            const float p0 = p = nextPhase(p, reset[i], k.of<&BlepIncrement::increment>()[i]);
            const float p1 = p = nextPhase(p, reset[i + 1], k.of<&BlepIncrement::increment>()[i + 1]);
            const float p2 = p = nextPhase(p, reset[i + 2], k.of<&BlepIncrement::increment>()[i + 2]);
            const float p3 = p = nextPhase(p, reset[i + 3], k.of<&BlepIncrement::increment>()[i + 3]);
            const __m128 wavePhases = lanes::floorFrac(_mm_add_ps(_mm_setr_ps(p0, p1, p2, p3), _mm_loadu_ps(mod + i)));
            _mm_storeu_ps(out + i, wave<Waveform>(wavePhases, _mm_setzero_ps(), k.lanesAt(i)));
        }
        for (; i < n; ++i) {
            p = nextPhase(p, reset[i], k.of<&BlepIncrement::increment>()[i]);
            out[i] = wave<Waveform, true>(floorFrac(p + mod[i]), width[i], k.at(i));
        }
        phase = p;
    }

    // The phase after p at a sample with reset r and increment inc.
    float nextPhase(float p, float r, float inc)
    {
        if (resetEdge(r, lastReset))
            p = 0.0f;
        return advancePhase(p, inc);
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
        if (!ModZero) {
            for (int32_t i = 0; i < frames; ++i) {
                p = advancePhase(p, k.increment);
                out[i] = wave<Waveform>(floorFrac(p + mod[i]), width[i], k);
            }
        } else if (p >= 0.0f && p <= 1.0f && k.increment < 1.0f) {
            // Four phases of the one chain, then their four samples at once, where no sample
            // waits for another: the waves of one group run while the chain goes on to the
            // next. A pulse group whose four widths all lie in -1 .. 1 wraps its second ramp's
            // phase by the short form, and below rareStepIncrement passes over the bends when
            // no step is near; any other width, NaN and infinities included, takes the general
            // form.
            const BlepIncrementLanes kl = everyLane(k);
            const bool rareSteps = k.increment < rareStepIncrement;
            int32_t i = 0;
            for (; i + 4 <= frames; i += 4) {
                const __m128 wavePhases = nextHeldWavePhases(p, k.increment);
                if (Waveform == 1) {
                    const __m128 w = _mm_loadu_ps(width + i);
                    _mm_storeu_ps(out + i, lanes::allWithinOne(w) ? unitWidthPulse(wavePhases, w, kl, rareSteps) : blepPulse(wavePhases, w, kl));
                } else {
                    _mm_storeu_ps(out + i, wave<Waveform>(wavePhases, _mm_setzero_ps(), kl));
                }
            }
            for (; i < frames; ++i) {
                p = advancePhase(p, k.increment);
                out[i] = wave<Waveform, true>(choose(p < 1.0f, p, 0.0f), width[i], k);
            }
        } else {
            for (int32_t i = 0; i < frames; ++i) {
                p = advancePhase(p, k.increment);
                out[i] = wave<Waveform>(modulatedPhase<true>(p, mod[i]), width[i], k);
            }
        }
        phase = p;
    }
};

} // namespace osc
