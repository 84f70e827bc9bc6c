// Hard-sync polyBLEP voice computed in closed form from one master phase: the slave waveform
// at r times the master's phase, with a polyBLEP correction at every slave step inside the
// master cycle and at the restart, and rounded triangle corners.
#pragma once

#include <cmath>

#include "Chunks.h"
#include "Lanes.h"
#include "PolyBlep.h"
#include "Spans.h"

namespace osc {

// Triangle of the slave: 0 at 0, -1 at 0.25, 0 at 0.5, +1 at 0.75, 0 at 1 (twice the folded
// triangle, which scales exactly).
inline float slaveTriangle(float t)
{
    return 2.0f * foldedTriangle(t);
}

// True for an even whole number k, as fmod(k, 2) == 0 tells: half of it is whole. Every double
// of 2^53 or more is even; NaN and infinities are not.
inline bool isEvenWhole(double k)
{
    const double half = k * 0.5;
    if (std::fabs(half) < 4503599627370496.0)
        return static_cast<double>(static_cast<int64_t>(half)) == half;
    return std::isfinite(half);
}

// What a hard-sync voice derives from its pitch, sync and width at a recomputation, and the
// waveform formed from it at a wave phase. The output value spans -1 .. +1; the modules halve it.
struct SyncShape {
    BlepIncrement blep;
    float syncRatio = 0.0f;      // r, the slave's frequency over the master's
    float inverseRatio = 0.0f;   // 1 / r
    float wrapCount = 0.0f;      // n: floor(r) slave wraps, round(2r) triangle corners
    float pulseWrapCount = 0.0f; // m = floor(r + 1 - p)
    float syncFraction = 0.0f;   // fr = r - floor(r), where the slave stands at the restart
    float pulseWidth = 0.0f;     // p in use: the last finite width, as it came
    float dcOffset = 0.0f;       // minus the mean of the naive slave saw over a master cycle
    float masterReach = 0.0f;    // beyond this from the master's wrap no restart term is non-zero
    float slaveReach = 0.0f;     // the same in slave phase, from each slave step and corner
    // 1 / r in double: the correction positions are products with it, and the float 1 / r
    // would move them.
    double toMaster = 0.0;

    // polyBLEP residual with the master increment at the wrapped master phase t.
    float residual(float t) const
    {
        return polyBlepResidual(t, blep.increment, blep.oneMinusIncrement, blep.inverseIncrement);
    }

    // The same residual at a signed distance d past a step, in master phase (negative before
    // it). The distance keeps every bit near the step, where a wrapped phase just below 1 would
    // round onto the step itself, and its sign is the side the naive waveform is on.
    float residualAt(double d) const
    {
        const double g = d * blep.inverseIncrement;
        return static_cast<float>(d >= 0.0 ? -((g - 1.0) * (g - 1.0)) : (g + 1.0) * (g + 1.0));
    }

    // Rounding of a triangle corner at a signed distance d from it, in master phase: non-zero
    // within about half an increment of the corner, where it reaches increment * r.
    float cornerAt(float d) const
    {
        const float a = 1.0f - 2.0f * std::fabs(d);
        const float q = a * a;
        if (!(q > 1.0f - 2.0f * blep.increment))
            return 0.0f;
        const float g = (q - 1.0f) * 0.5f * blep.inverseIncrement + 1.0f;
        return g * g * blep.increment * syncRatio;
    }

    // Sum of f(d, k) over the slave's steps (or corners) at slave phase k * spacing past v, for
    // the whole numbers k from first to last; v is the sample's slave phase less the steps'
    // offset. d is the sample's signed distance past the step in master phase, and f is called
    // only within one master increment of it, the window of the two-sample correction (the
    // window after a step taking precedence when two overlap). A step counts when its position
    // lies at most one master cycle from the sample (the master-phase whole number it falls
    // next to is -1, 0 or 1). Every step of the saw and the triangle lies there, and of the
    // pulse down to a width of about -r; a width further below would gather one more
    // correction for every master cycle of distance, without bound. Only the k near those
    // positions are visited, so the work stays bounded however many terms the sum has (slave
    // ratios of millions at very low pitches). The naive waveform takes its slave phase from
    // the same v, so a step and its correction always agree about the side the sample is on.
    template <class F>
    float stepSum(double v, double spacing, double first, double last, F f) const
    {
        if (!(last >= first))
            return 0.0f;
        const double r = syncRatio;
        const double toStep = 1.0 / spacing; // 1 or 2: exact, and folded where spacing is a constant
        const double reach = blep.increment;
        const double window = reach * r; // the correction window in slave phase
        // The whole numbers of master phase the steps' positions can come near: -1 .. 1 within
        // the span of positions from k = first (the highest) to k = last.
        double whole = std::floor((v - first * spacing) * toMaster + reach);
        whole = whole < 1.0 ? whole : 1.0;
        double lowest = std::ceil((v - last * spacing) * toMaster - reach);
        lowest = lowest > -1.0 ? lowest : -1.0;
        double next = first; // k below this were visited
        float sum = 0.0f;
        for (; whole >= lowest; whole -= 1.0) {
            const double centre = v - whole * r;
            double from = std::ceil((centre - window) * toStep) - 1.0;
            double to = std::floor((centre + window) * toStep) + 1.0;
            from = from > next ? from : next;
            to = to < last ? to : last;
            if (!(to >= from))
                continue;
            const double span = to - from + 1.0;
            const int count = span < 8.0 ? static_cast<int>(span) : 8;
            for (int c = 0; c < count; ++c) {
                const double k = from + c;
                const double x = (v - k * spacing) * toMaster; // master phase past step k
                const double below = std::floor(x);
                const double after = x - below;
                if (after < reach) {
                    if (below >= -1.0 && below <= 1.0)
                        sum += f(after, k);
                } else {
                    const double before = x - (below + 1.0);
                    if (before > -reach && below >= -2.0 && below <= 0.0)
                        sum += f(before, k);
                }
            }
            next = from + count;
            if (!(next > from))
                break; // k beyond 2^53: the positions no longer resolve a step
        }
        return sum;
    }

    // True when slave phase q lies farther than the reach from c.
    bool farFrom(float q, float c) const { return std::fabs(q - c) > slaveReach; }

    // True when the master is away from its wrap: the restart's terms are 0, and only steps (or
    // corners) of this master cycle can reach the sample.
    bool masterClear(float e) const { return e > masterReach && e < 1.0f - masterReach; }

    // True when the slave phase q lies away from every step (Waveform 2: every corner) of this
    // master cycle, so that with the master clear every term of their sum is 0.
    template <int Waveform>
    bool slaveClear(float q) const
    {
        if (Waveform == 2)
            return farFrom(q, 0.25f) && farFrom(q, 0.75f);
        return farFrom(q, 0.0f) && farFrom(q, 1.0f);
    }

    // The same for the pulse's rising edges at slave phase q2. They may come from the cycles on
    // either side too (a width below 0 puts them there), whose steps lie the restart's fraction
    // fr further on or back.
    bool risingClear(float q2) const
    {
        const float fr = syncFraction;
        return farFrom(q2, 0.0f) && farFrom(q2, 1.0f) && farFrom(q2, fr) && farFrom(q2, fr - 1.0f) && farFrom(q2, fr + 1.0f);
    }

    // The voice's value at wave phase e in [0, 1), -1 .. +1. withDcOffset removes the saw's
    // mean. Where every term of a sum is 0 the sum is not formed (Skip): a sum of zeros is +0,
    // and the residual outside its window is +0, so the same expressions with those zeros give
    // the same bits. The pulse's two sums are skipped each on its own.
    template <int Waveform, bool Skip = true>
    float value(float e, bool withDcOffset) const
    {
        const float fr = syncFraction;
        // The slave's phase unwrapped over the master cycle. A float times a float is exact in
        // double, so the naive waveform and every correction position below come from this one
        // number.
        const double u = static_cast<double>(e) * syncRatio;
        const float slavePhase = static_cast<float>(u - std::floor(u));
        const bool master = Skip && masterClear(e);
        const bool clear = master && slaveClear<Waveform>(slavePhase);
        const float restart = master ? 0.0f : residual(e);
        auto stepResidual = [this](double d, double) { return residualAt(d); };
        if (Waveform == 0) {
            const float sum = clear ? 0.0f : stepSum(u, 1.0, 1.0, wrapCount, stepResidual);
            const float v = 2.0f * slavePhase - 1.0f - fr * restart - sum;
            return withDcOffset ? v + dcOffset : v;
        }
        if (Waveform == 1) {
            const double shifted = u - pulseWidth; // the rising edges' ramp
            const float shiftedPhase = static_cast<float>(shifted - std::floor(shifted));
            const float sum1 = clear ? 0.0f : stepSum(u, 1.0, 1.0, wrapCount, stepResidual);
            const float sum2 = master && risingClear(shiftedPhase) ? 0.0f : stepSum(shifted, 1.0, 0.0, pulseWrapCount - 1.0f, stepResidual);
            const float s1 = 2.0f * slavePhase - 1.0f - (pulseWrapCount > wrapCount ? restart : 0.0f) - sum1;
            const float s2 = 2.0f * shiftedPhase - 1.0f - sum2;
            return s1 - s2;
        }
        if (Waveform == 2) {
            float v = slaveTriangle(slavePhase) - restart * slaveTriangle(fr) * 0.5f;
            if (fr > 0.25f && fr < 0.75f)
                v -= master ? 0.0f : cornerAt(e < 0.5f ? e : e - 1.0f); // the restart is a peak too
            // Corners at slave phases 0.25 + k / 2: troughs (even k) raised, peaks lowered.
            if (clear)
                return v + 0.0f;
            return v + stepSum(u - 0.25, 0.5, 0.0, wrapCount - 1.0f, [this](double d, double k) {
                       const float c = cornerAt(static_cast<float>(d));
                       return isEvenWhole(k) ? c : -c;
                   });
        }
        return phaseSin(slavePhase) - restart * 0.5f * phaseSin(fr);
    }
};

// A chunk of recomputations, one array per derived value: formed four samples at a time before
// the samples' serial phase loop, since none of them waits for a phase. The last three arrays
// are the inputs each sample recomputes from.
struct SyncShapeChunk {
    alignas(16) float increment[chunkSize];
    alignas(16) float oneMinusIncrement[chunkSize];
    alignas(16) float inverseIncrement[chunkSize];
    alignas(16) float syncRatio[chunkSize];
    alignas(16) float inverseRatio[chunkSize];
    alignas(16) float wrapCount[chunkSize];
    alignas(16) float pulseWrapCount[chunkSize];
    alignas(16) float syncFraction[chunkSize];
    alignas(16) float dcOffset[chunkSize];
    alignas(16) float masterReach[chunkSize];
    alignas(16) float slaveReach[chunkSize];
    alignas(16) double toMaster[chunkSize];
    alignas(16) float octave[chunkSize];     // the octave value in use, before the clamp
    alignas(16) float syncOctave[chunkSize]; // the sync's octave value in use
    alignas(16) float pulseWidth[chunkSize]; // the width in use

    // The recomputation of samples i .. i + 3 from their inputs.
    void form(int32_t i, int32_t waveform, const EnabledRate& rate)
    {
        const __m128 maxOctave = _mm_set1_ps(rate.maxOctave);
        __m128 x = _mm_load_ps(octave + i);
        x = lanes::select(_mm_cmpgt_ps(x, maxOctave), maxOctave, x);
        __m128 inc = _mm_mul_ps(_mm_mul_ps(lanes::fastPow2(x), _mm_set1_ps(baseFrequency)), _mm_set1_ps(rate.inverseSampleRate));
        inc = _mm_max_ps(inc, _mm_set1_ps(BlepIncrement::smallestIncrement)); // as BlepIncrement::set holds it
        _mm_store_ps(increment + i, inc);
        _mm_store_ps(inverseIncrement + i, _mm_div_ps(_mm_set1_ps(1.0f), inc));
        _mm_store_ps(oneMinusIncrement + i, _mm_sub_ps(_mm_set1_ps(1.0f), inc));
        // The slave stays at or below half the sample rate.
        __m128 y = _mm_load_ps(syncOctave + i);
        y = lanes::select(_mm_cmpgt_ps(_mm_add_ps(x, y), maxOctave), _mm_sub_ps(maxOctave, x), y);
        const __m128 r = lanes::fastPow2(y);
        const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), r);
        const __m128 n = lanes::floorWhole(r);
        const __m128 fr = _mm_sub_ps(r, n);
        _mm_store_ps(syncRatio + i, r);
        const __m128d one2 = _mm_set1_pd(1.0);
        _mm_store_pd(toMaster + i, _mm_div_pd(one2, _mm_cvtps_pd(r)));
        _mm_store_pd(toMaster + i + 2, _mm_div_pd(one2, _mm_cvtps_pd(_mm_movehl_ps(r, r))));
        _mm_store_ps(inverseRatio + i, inverse);
        _mm_store_ps(syncFraction + i, fr);
        _mm_store_ps(dcOffset + i, _mm_mul_ps(_mm_sub_ps(fr, _mm_mul_ps(fr, fr)), inverse));
        const __m128 one = _mm_set1_ps(1.0f);
        _mm_store_ps(pulseWrapCount + i, lanes::floorWhole(_mm_sub_ps(_mm_add_ps(r, one), _mm_load_ps(pulseWidth + i))));
        const __m128 corners = lanes::floorWhole(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.0f), r), _mm_set1_ps(0.5f)));
        _mm_store_ps(wrapCount + i, waveform == 2 ? corners : n);
        // A correction reaches one master increment from its step. Twice that, and a margin
        // far above the rounding of the positions, tells where every term is certainly 0.
        const __m128 reach = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.0f), inc), _mm_set1_ps(1e-6f));
        _mm_store_ps(masterReach + i, reach);
        _mm_store_ps(slaveReach + i, _mm_add_ps(_mm_mul_ps(reach, r), _mm_set1_ps(1e-6f)));
    }

    // Sample i's derived values into s.
    void load(int32_t i, SyncShape& s) const
    {
        s.blep.increment = increment[i];
        s.blep.oneMinusIncrement = oneMinusIncrement[i];
        s.blep.inverseIncrement = inverseIncrement[i];
        s.syncRatio = syncRatio[i];
        s.inverseRatio = inverseRatio[i];
        s.wrapCount = wrapCount[i];
        s.pulseWrapCount = pulseWrapCount[i];
        s.syncFraction = syncFraction[i];
        s.pulseWidth = pulseWidth[i];
        s.dcOffset = dcOffset[i];
        s.masterReach = masterReach[i];
        s.slaveReach = slaveReach[i];
        s.toMaster = toMaster[i];
    }
};

// One hard-sync voice: phase, the cached inputs of its last recomputation and what was derived
// from them.
struct SyncBlepVoice : SyncShape {
    int32_t lastWaveform = 0;
    float lastOctave = unsetOctave;
    float lastSyncOctave = unsetOctave;
    float lastPulseWidth = unsetOctave;
    float phase = 0.0f;
    float wavePhase = 0.0f;
    float lastReset = 0.0f;

    // Takes this sample's inputs; recomputes when one differs from the last (NaN and infinite
    // pitches, syncs and widths count as no change and are never stored).
    void update(int32_t waveform, float x, float y, float p, const EnabledRate& rate)
    {
        if (takeInputs(waveform, x, y, p, lastWaveform, lastOctave, lastSyncOctave, lastPulseWidth, pulseWidth))
            recompute(waveform, rate);
    }

    // The inputs' step of update on the given copies of the voice's fields: true when the
    // voice recomputes.
    static bool takeInputs(int32_t waveform, float x, float y, float p, int32_t& waveformUsed, float& octave, float& syncOctave, float& lastWidth,
                           float& width)
    {
        const bool octavesChanged = takeOctaves(x, y, octave, syncOctave);
        const bool widthChanged = (p < lastWidth || p > lastWidth) && std::isfinite(p);
        if (widthChanged)
            lastWidth = width = p;
        const bool changed = octavesChanged || waveform != waveformUsed || widthChanged;
        waveformUsed = waveform;
        return changed;
    }

    // One recomputation, the chunk's four-lane form on one sample.
    void recompute(int32_t waveform, const EnabledRate& rate)
    {
        SyncShapeChunk one;
        for (int32_t i = 0; i < 4; ++i) {
            one.octave[i] = lastOctave;
            one.syncOctave[i] = lastSyncOctave;
            one.pulseWidth[i] = pulseWidth;
        }
        one.form(0, waveform, rate);
        one.load(0, *this);
    }

    // Steps the phase and returns the value at the phase moved by mod (ModZero: mod is +0 or -0).
    template <int Waveform, bool ModZero = false>
    float advance(float mod, bool withDcOffset)
    {
        phase = advancePhase(phase, blep.increment);
        wavePhase = modulatedPhase<ModZero>(phase, mod);
        return value<Waveform>(wavePhase, withDcOffset);
    }

    // Takes this sample's octave values x and y, width p and reset r, then advances.
    template <int Waveform>
    float next(float x, float y, float p, float r, float mod, bool withDcOffset, const EnabledRate& rate)
    {
        update(Waveform, x, y, p, rate);
        if (resetEdge(r, lastReset))
            phase = 0.0f;
        return advance<Waveform>(mod, withDcOffset);
    }

    // Half the voice's value into out[i] (Accumulate: added to it).
    template <bool Accumulate>
    static void put(float* out, int32_t i, float value)
    {
        out[i] = Accumulate ? out[i] + 0.5f * value : 0.5f * value;
    }

    // The inputs' step of n moving samples at once, where it can be taken without a chain from
    // sample to sample: every x, y and p finite, and no sample equal to the one before it (or
    // to the last value taken) in value but not in bits (zeros of either sign). Then a sample
    // recomputes exactly where an input differs from the sample before, and the values in use
    // are the inputs themselves, bit for bit. The width in use must also be the last width
    // taken, which holds from the first width taken on. False, with nothing taken, otherwise.
    template <int Waveform>
    bool takeFiniteInputs(const float* x, const float* y, const float* p, int32_t n, SyncShapeChunk& chunk, bool* changed)
    {
        if (bitsOf(pulseWidth) != bitsOf(lastPulseWidth))
            return false;
        uint32_t unusable = unusableStep(x[0], lastOctave) | unusableStep(y[0], lastSyncOctave) | unusableStep(p[0], lastPulseWidth);
        for (int32_t i = 1; i < n; ++i)
            unusable |= unusableStep(x[i], x[i - 1]) | unusableStep(y[i], y[i - 1]) | unusableStep(p[i], p[i - 1]);
        if (unusable)
            return false;
        changed[0] = (x[0] != lastOctave) | (y[0] != lastSyncOctave) | (p[0] != lastPulseWidth);
        for (int32_t i = 1; i < n; ++i)
            changed[i] = (x[i] != x[i - 1]) | (y[i] != y[i - 1]) | (p[i] != p[i - 1]);
        for (int32_t i = 0; i < n; ++i) {
            chunk.octave[i] = x[i];
            chunk.syncOctave[i] = y[i];
            chunk.pulseWidth[i] = p[i];
        }
        changed[0] = changed[0] || Waveform != lastWaveform;
        lastWaveform = Waveform;
        lastOctave = x[n - 1];
        lastSyncOctave = y[n - 1];
        lastPulseWidth = p[n - 1];
        return true;
    }

    // Non-zero when v is not finite, or equals the previous value without the same bits.
    static uint32_t unusableStep(float v, float previous)
    {
        const uint32_t notFinite = (bitsOf(v) & 0x7F800000u) == 0x7F800000u;
        const uint32_t sameValueOtherBits = (v == previous) & (bitsOf(v) != bitsOf(previous));
        return notFinite | sameValueOtherBits;
    }

    // n (at most a chunk) samples whose octave values x and y, width p and reset move: the
    // inputs are taken first, in one pass without a chain when they are all finite and no zero
    // changes sign (takeFiniteInputs), otherwise sample by sample (a comparison and a select
    // each); then every group of four that recomputes forms its values in one pass, then the
    // samples run with the values of their last recomputation, the voice's state in locals.
    template <int Waveform, bool Accumulate>
    void renderMoving(const float* x, const float* y, const float* p, const float* reset, const float* mod, float* out, int32_t n, bool withDcOffset,
                      const EnabledRate& rate)
    {
        if (n < 1)
            return;
        SyncShapeChunk chunk;
        bool changed[chunkSize];
        if (!takeFiniteInputs<Waveform>(x, y, p, n, chunk, changed)) {
            int32_t waveformUsed = lastWaveform;
            float octave = lastOctave, syncOctave = lastSyncOctave, lastWidth = lastPulseWidth, width = pulseWidth;
            for (int32_t i = 0; i < n; ++i) {
                changed[i] = takeInputs(Waveform, x[i], y[i], p[i], waveformUsed, octave, syncOctave, lastWidth, width);
                chunk.octave[i] = octave;
                chunk.syncOctave[i] = syncOctave;
                chunk.pulseWidth[i] = width;
            }
            lastWaveform = waveformUsed;
            lastOctave = octave;
            lastSyncOctave = syncOctave;
            lastPulseWidth = lastWidth;
        }
        const float octave = lastOctave, syncOctave = lastSyncOctave, width = chunk.pulseWidth[n - 1];
        for (int32_t i = n; i % 4; ++i) { // the last group's spare lanes: values in use, never loaded
            chunk.octave[i] = octave;
            chunk.syncOctave[i] = syncOctave;
            chunk.pulseWidth[i] = width;
            changed[i] = false;
        }
        for (int32_t i = 0; i < n; i += 4)
            if (changed[i] | changed[i + 1] | changed[i + 2] | changed[i + 3])
                chunk.form(i, Waveform, rate);
        float ph = phase;
        float e = wavePhase;
        float lastR = lastReset;
        for (int32_t i = 0; i < n; ++i) {
            if (changed[i])
                chunk.load(i, *this);
            if (resetEdge(reset[i], lastR))
                ph = 0.0f;
            ph = advancePhase(ph, blep.increment);
            e = modulatedPhase<false>(ph, mod[i]);
            put<Accumulate>(out, i, value<Waveform>(e, withDcOffset));
        }
        phase = ph;
        wavePhase = e;
        lastReset = lastR;
    }

    // n samples of a span whose octave values x and y and width p hold one value: taken at the
    // span's first sample (first), after which they change nothing. reset holds the chunk's
    // reset samples; unless resetMoves, it holds one value too and only its first sample of the
    // span is read. ModZero: every mod sample of the span is +0 or -0 (the reset held).
    template <int Waveform, bool Accumulate, bool ModZero>
    void renderHeld(bool first, float x, float y, float p, const float* reset, bool resetMoves, const float* mod, float* out, int32_t n,
                    bool withDcOffset, const EnabledRate& rate)
    {
        int32_t i = 0;
        if (first && n > 0) {
            put<Accumulate>(out, 0, next<Waveform>(x, y, p, reset[0], mod[0], withDcOffset, rate));
            i = 1;
        }
        float ph = phase;
        float e = wavePhase;
        float lastR = lastReset;
        for (; i < n; ++i) {
            if (resetMoves && resetEdge(reset[i], lastR))
                ph = 0.0f;
            ph = advancePhase(ph, blep.increment);
            e = modulatedPhase<ModZero>(ph, mod[i]);
            put<Accumulate>(out, i, value<Waveform>(e, withDcOffset));
        }
        phase = ph;
        wavePhase = e;
        lastReset = lastR;
    }
};

} // namespace osc
