// DPW kernels: saw and pulse from differentiated parabolic waves, and a folded triangle.
#pragma once

#include "PolyBlep.h"
#include "Chunks.h"
#include "Spans.h"

namespace osc {

// The parabola a DPW ramp differentiates: (2t - 1)^2, 1 at both ends of the cycle.
inline float dpwSquare(float t)
{
    const float a = 2.0f * t - 1.0f;
    return a * a;
}

// The same for four phases.
inline __m128 dpwSquare(__m128 t)
{
    const __m128 a = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), t), _mm_set1_ps(1.0f));
    return _mm_mul_ps(a, a);
}

// Increment and DPW gain 0.125 / increment for one frequency.
struct DpwIncrement {
    static constexpr float smallestIncrement = 1.17549435e-38f;

    float increment = 0.0f;
    float dpwScale = 0.0f;

    // Increments below the smallest normal float (pitches many octaves below hearing, or
    // absurd rates) are held there: the gain of a smaller one leaves the float range.
    void set(float frequency, const EnabledRate& rate)
    {
        increment = frequency * rate.inverseSampleRate;
        if (increment < smallestIncrement) {
            increment = smallestIncrement;
            dpwScale = 0.125f / smallestIncrement;
        } else {
            dpwScale = (0.125f / frequency) * rate.sampleRate;
        }
    }
};

// The increments of a chunk of a moving pitch (takeIncrements).
struct DpwIncrements : FieldArrays<DpwIncrement, &DpwIncrement::increment, &DpwIncrement::dpwScale> {
    // The values of octave value x at sample i, as takePitch forms them.
    void form(int32_t i, float x, const EnabledRate& rate);

    // The same for samples i .. i + 3.
    void form(int32_t i, __m128 x, const EnabledRate& rate)
    {
        const __m128 frequency = _mm_mul_ps(lanes::fastPow2(lanes::limitAbove(x, _mm_set1_ps(rate.maxOctave))), _mm_set1_ps(baseFrequency));
        setLanes(frequency, rate, of<&DpwIncrement::increment>() + i, of<&DpwIncrement::dpwScale>() + i);
    }

    // DpwIncrement::set for four frequencies, into increment[0..3] and scale[0..3].
    static void setLanes(__m128 frequency, const EnabledRate& rate, float* increment, float* scale)
    {
        const __m128 inc = _mm_mul_ps(frequency, _mm_set1_ps(rate.inverseSampleRate));
        const __m128 smallest = _mm_set1_ps(DpwIncrement::smallestIncrement);
        const __m128 small = _mm_cmplt_ps(inc, smallest);
        const __m128 gain = _mm_mul_ps(_mm_div_ps(_mm_set1_ps(0.125f), frequency), _mm_set1_ps(rate.sampleRate));
        _mm_store_ps(increment, lanes::select(small, smallest, inc));
        _mm_store_ps(scale, lanes::select(small, _mm_set1_ps(0.125f / DpwIncrement::smallestIncrement), gain));
    }
};

// What the DPW sync oscillator derives from its two octave values: the master's increment and
// gain, the ratio of the slave's frequency to the master's, the slave's gain, and 1 when the
// sync is on (the slave above the master), otherwise 0.
struct DpwSyncStep {
    float increment = 0.0f;
    float dpwScale = 0.0f;
    float syncRatio = 1.0f;
    float slaveScale = 0.0f;
    float active = 0.0f;
};

// The steps of a chunk of moving pitch or sync samples, one array per value.
struct DpwSyncSteps : FieldArrays<DpwSyncStep, &DpwSyncStep::increment, &DpwSyncStep::dpwScale, &DpwSyncStep::syncRatio, &DpwSyncStep::slaveScale,
                                      &DpwSyncStep::active> {
    // The steps of samples i .. i + 3 from their octave values x (the master's pitch) and y
    // (the slave's distance above it), each the last finite one taken: the master's frequency
    // held at the octave limit, the slave held at the limit as well.
    void form(int32_t i, __m128 x, __m128 y, const EnabledRate& rate)
    {
        const __m128 limit = _mm_set1_ps(rate.maxOctave);
        x = lanes::limitAbove(x, limit);
        DpwIncrements::setLanes(_mm_mul_ps(lanes::fastPow2(x), _mm_set1_ps(baseFrequency)), rate, of<&DpwSyncStep::increment>() + i, of<&DpwSyncStep::dpwScale>() + i);
        y = lanes::select(_mm_cmpgt_ps(_mm_add_ps(x, y), limit), _mm_sub_ps(limit, x), y);
        const __m128 ratio = lanes::fastPow2(y);
        _mm_store_ps(of<&DpwSyncStep::syncRatio>() + i, ratio);
        _mm_store_ps(of<&DpwSyncStep::slaveScale>() + i, _mm_div_ps(_mm_load_ps(of<&DpwSyncStep::dpwScale>() + i), ratio));
        _mm_store_ps(of<&DpwSyncStep::active>() + i, _mm_and_ps(_mm_cmpgt_ps(y, _mm_setzero_ps()), _mm_set1_ps(1.0f)));
    }
};

// The differentiator memories of one DPW saw or pulse: the squares one sample earlier. After
// construction, a restart or a change of waveform they are taken from the phase one increment
// before the first new sample, as a ramp that had been running would hold them. Fixed start
// values would be right only for phase 0 without modulation; anywhere else the first
// difference, times a gain that grows as the pitch falls, is a spike of hundreds.
struct DpwRamp {
    float previousSquare = 1.0f;
    float previousSquare2 = 0.0f;
    bool primed = false;

    void restart() { primed = false; }

    // ePrevious: the ramp's phase one sample back; v: the pulse's second ramp's lead.
    void prime(float ePrevious, float v)
    {
        previousSquare = dpwSquare(ePrevious);
        previousSquare2 = dpwSquare(floorFrac(v + ePrevious));
        primed = true;
    }

    // Rising ramp -0.5 .. +0.5, half a sample late; the wrap shows only in one difference.
    float saw(float e, float scale)
    {
        const float s = dpwSquare(e);
        const float value = (s - previousSquare) * scale;
        previousSquare = s;
        return value;
    }

    // Lead of the pulse's second ramp for a pulse width.
    static float lead(float width) { return 0.5f - 0.5f * width; }

    // Difference of two ramps, the second (1 - width) / 2 ahead: low first, then high for the
    // last (1 - width) / 2 of the cycle, a height of 1 and a mean of 0.
    float pulse(float e, float width, float scale)
    {
        const float e2 = floorFrac(lead(width) + e);
        const float s1 = dpwSquare(e);
        const float s2 = dpwSquare(e2);
        const float value = (s1 - previousSquare) * scale - (s2 - previousSquare2) * scale;
        previousSquare = s1;
        previousSquare2 = s2;
        return value;
    }
};

// Frequency in Hz of an octave value, held at the octave limit.
inline float limitedFrequency(float x, float maxOctave)
{
    return fastPow2(x > maxOctave ? maxOctave : x) * baseFrequency;
}

inline void DpwIncrements::form(int32_t i, float x, const EnabledRate& rate)
{
    DpwIncrement k;
    k.set(limitedFrequency(x, rate.maxOctave), rate);
    put(i, k);
}

// The free-running DPW oscillator: saw, pulse, triangle and sine (Waveform 0..3).
struct DpwOscillator {
    float phase = 0.0f;
    float lastReset = 0.0f;
    float lastOctave = unsetOctave;
    DpwIncrement step;
    DpwRamp ramp;
    float lastMod = 0.0f;   // last finite phaseMod sample
    float lastWidth = 0.0f; // last finite pulseWidth sample

    template <int Waveform>
    float wave(float e, float width)
    {
        if (Waveform <= 1 && !ramp.primed)
            ramp.prime(floorFrac(e - step.increment), DpwRamp::lead(width));
        if (Waveform == 0)
            return ramp.saw(e, step.dpwScale);
        if (Waveform == 1)
            return ramp.pulse(e, width, step.dpwScale);
        if (Waveform == 2)
            return foldedTriangle(e);
        return 0.5f * fastSin(e * 6.2831855f - 3.1415927f);
    }

    void takePitch(float pitch, const EnabledRate& rate)
    {
        const float x = 10.0f * pitch;
        if (octaveChanged(x, lastOctave)) {
            lastOctave = x;
            step.set(limitedFrequency(x, rate.maxOctave), rate);
        }
    }

    // The increments of a chunk of a moving pitch, before its samples.
    using Increments = DpwIncrements;
    void takeIncrements(Increments& k, const float* pitch, int32_t n, const EnabledRate& rate)
    {
        osc::takeIncrements(k, pitch, n, lastOctave, step, rate);
    }

    // The samples of a chunk of a moving pitch after its increments: the phases first, the one
    // chain of the chunk, then the wave phases, then the waves, or the squares and their
    // differences, in loops where no sample waits for another, which vectorise. A ramp primed
    // at a sample (after a restart) differs from the square one sample back: those samples are
    // formed again after the loops.
    template <int Waveform>
    void renderChunk(const Increments& k, const float* reset, const float* mod, const float* width, float* out, int32_t n)
    {
        if (n < 1)
            return; // a chunk has a frame at least: its last sample is read below
        alignas(16) float e[chunkSize];
        float w[chunkSize];
        int32_t primedAt[chunkSize];
        int32_t primes = 0;
        float p = phase;
        for (int32_t i = 0; i < n; ++i) {
            if (resetEdge(reset[i], lastReset)) {
                p = 0.0f;
                ramp.restart();
            }
            e[i] = p = advancePhase(p, k.of<&DpwIncrement::increment>()[i]);
            if (Waveform <= 1 && !ramp.primed) {
                primedAt[primes++] = i;
                ramp.primed = true;
            }
        }
        // The wave phases over the phases: where every mod sample (and width) of the chunk is
        // finite, each sample's own, four at a time; otherwise the last finite ones carried.
        if (holdsFinite(mod, n) && (Waveform != 1 || holdsFinite(width, n))) {
            int32_t i = 0;
            for (; i + 4 <= n; i += 4)
                _mm_store_ps(e + i, lanes::floorFrac(_mm_add_ps(_mm_load_ps(e + i), _mm_loadu_ps(mod + i))));
            for (; i < n; ++i)
                e[i] = floorFrac(e[i] + mod[i]);
            for (i = 0; i < n; ++i)
                w[i] = Waveform == 1 ? width[i] : 0.0f;
            lastMod = mod[n - 1];
            if (Waveform == 1)
                lastWidth = width[n - 1];
        } else {
            for (int32_t i = 0; i < n; ++i) {
                e[i] = floorFrac(e[i] + keepFinite(mod[i], lastMod));
                w[i] = Waveform == 1 ? keepFinite(width[i], lastWidth) : 0.0f;
            }
        }
        phase = p;
        step = k.at(n - 1);
        if (Waveform >= 2) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = Waveform == 2 ? foldedTriangle(e[i]) : 0.5f * fastSin(e[i] * 6.2831855f - 3.1415927f);
            return;
        }
        const float* scale = k.of<&DpwIncrement::dpwScale>();
        float square[chunkSize + 1], square2[chunkSize + 1];
        square[0] = ramp.previousSquare;
        square2[0] = ramp.previousSquare2;
        for (int32_t i = 0; i < n; ++i) {
            square[i + 1] = dpwSquare(e[i]);
            if (Waveform == 1)
                square2[i + 1] = dpwSquare(floorFrac<true>(DpwRamp::lead(w[i]) + e[i]));
        }
        for (int32_t i = 0; i < n; ++i) {
            if (Waveform == 0)
                out[i] = (square[i + 1] - square[i]) * scale[i];
            else
                out[i] = (square[i + 1] - square[i]) * scale[i] - (square2[i + 1] - square2[i]) * scale[i];
        }
        ramp.previousSquare = square[n];
        if (Waveform == 1)
            ramp.previousSquare2 = square2[n];
        for (int32_t j = 0; j < primes; ++j) {
            const int32_t i = primedAt[j];
            DpwRamp primed;
            primed.prime(floorFrac(e[i] - k.of<&DpwIncrement::increment>()[i]), DpwRamp::lead(w[i]));
            if (Waveform == 0)
                out[i] = (square[i + 1] - primed.previousSquare) * scale[i];
            else
                out[i] = (square[i + 1] - primed.previousSquare) * scale[i] - (square2[i + 1] - primed.previousSquare2) * scale[i];
        }
    }

    // One sample after the pitch is taken.
    template <int Waveform>
    float advance(float reset, float mod, float width)
    {
        if (resetEdge(reset, lastReset)) {
            phase = 0.0f;
            ramp.restart();
        }
        phase = advancePhase(phase, step.increment);
        const float e = floorFrac(phase + keepFinite(mod, lastMod));
        return wave<Waveform>(e, Waveform == 1 ? keepFinite(width, lastWidth) : 0.0f);
    }

    template <int Waveform>
    float next(float pitch, float reset, float mod, float width, const EnabledRate& rate)
    {
        takePitch(pitch, rate);
        return advance<Waveform>(reset, mod, width);
    }

    // The saw or the pulse after a held span's first sample, with every mod sample a zero and
    // the width held (its last finite value, taken by the first sample): four phases of the
    // chain, then the four samples' squares and their differences at once, where no sample
    // waits for another, so that these run while the chain goes on to the next four.
    template <int Waveform>
    void renderRamps(const float* mod, float* out, int32_t frames)
    {
        const float scale = step.dpwScale;
        const float lead = DpwRamp::lead(lastWidth);
        float p = phase;
        float before = ramp.previousSquare;
        float before2 = ramp.previousSquare2;
        int32_t i = 0;
        if (frames >= 4 && p >= 0.0f && p <= 1.0f && step.increment < 1.0f) {
            const __m128 scales = _mm_set1_ps(scale);
            const __m128 leads = _mm_set1_ps(lead);
            __m128 squares = _mm_set1_ps(before);
            __m128 squares2 = _mm_set1_ps(before2);
            for (; i + 4 <= frames; i += 4) {
                const __m128 wavePhases = nextHeldWavePhases(p, step.increment);
                const __m128 s = dpwSquare(wavePhases);
                __m128 value = _mm_mul_ps(_mm_sub_ps(s, lanes::previous(s, squares)), scales);
                squares = s;
                if (Waveform == 1) {
                    const __m128 s2 = dpwSquare(lanes::floorFrac(_mm_add_ps(leads, wavePhases)));
                    value = _mm_sub_ps(value, _mm_mul_ps(_mm_sub_ps(s2, lanes::previous(s2, squares2)), scales));
                    squares2 = s2;
                }
                _mm_storeu_ps(out + i, value);
            }
            before = lanes::lastLane(squares);
            before2 = lanes::lastLane(squares2);
        }
        for (; i < frames; ++i) {
            const float e = modulatedPhase<true>(p = advancePhase(p, step.increment), mod[i]);
            const float s = dpwSquare(e);
            float value = (s - before) * scale;
            before = s;
            if (Waveform == 1) {
                const float s2 = dpwSquare(floorFrac<true>(lead + e));
                value = value - (s2 - before2) * scale;
                before2 = s2;
            }
            out[i] = value;
        }
        phase = p;
        ramp.previousSquare = before;
        if (Waveform == 1)
            ramp.previousSquare2 = before2;
    }

    // Pitch and reset held at one value over the span: the first sample takes them (and primes
    // the ramp after a restart), and the others need no test. ModZero: every mod sample is +0
    // or -0.
    template <int Waveform, bool ModZero>
    void renderHeld(float pitch, float reset, const float* mod, const float* width, float* out, int32_t frames, const EnabledRate& rate)
    {
        DpwOscillator s = *this;
        out[0] = s.next<Waveform>(pitch, reset, mod[0], width[0], rate);
        if (ModZero && Waveform <= 1 && (Waveform == 0 || holdsOneValue(frames, width))) {
            s.renderRamps<Waveform>(mod + 1, out + 1, frames - 1);
            s.lastMod = mod[frames - 1];
            *this = s;
            return;
        }
        for (int32_t i = 1; i < frames; ++i) {
            s.phase = advancePhase(s.phase, s.step.increment);
            const float e = ModZero ? modulatedPhase<true>(s.phase, mod[i]) : floorFrac(s.phase + keepFinite(mod[i], s.lastMod));
            out[i] = s.wave<Waveform>(e, Waveform == 1 ? keepFinite(width[i], s.lastWidth) : 0.0f);
        }
        if (ModZero)
            s.lastMod = mod[frames - 1];
        *this = s;
    }
};

} // namespace osc
