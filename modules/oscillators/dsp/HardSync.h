// Hard-sync polyBLEP voice computed in closed form from one master phase: the slave waveform
// at r times the master's phase, with a polyBLEP correction at every slave step inside the
// master cycle and at the restart, and rounded triangle corners.
#pragma once

#include <cmath>
#include <cstring>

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

// x - floor(x) of each lane of x, for every |x| below 2^31 (the lanes that use it): x less its
// truncation t, plus 1 where t is above x. The scalar form takes floor(x) = t - 1 away there
// instead; x - t and t - 1 are exact, so both round the one sum x - t + 1 once, to the same
// bits. Elsewhere +0 is added to x - t, which gives the zero that x less its floor gives in every
// rounding mode (x - t is the floor's own difference, and -0 + +0 is the +0 that -0 - -0 is, -0
// rounding down).
inline __m128d fractionBelow2To31(__m128d x)
{
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
    return _mm_add_pd(_mm_sub_pd(x, t), _mm_and_pd(_mm_cmpgt_pd(t, x), _mm_set1_pd(1.0)));
}

// The fraction x - floor(x) of four doubles (two lanes each, low and high), each rounded to a
// float, with the bits of the scalar form.
inline __m128 fractionsOf(__m128d low, __m128d high)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(fractionBelow2To31(low)), _mm_cvtpd_ps(fractionBelow2To31(high)));
}

// slaveTriangle of each lane.
inline __m128 slaveTriangle(__m128 t)
{
    return _mm_mul_ps(_mm_set1_ps(2.0f), lanes::foldedTriangle(t));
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

// What a hard-sync voice derives from its slave ratio and width alone. While the sync and the
// width hold and the slave clamp does not bite, these keep their bits whatever the pitch does,
// so a chunk (and every voice of a unison) forms them once. Each field is named once more, in
// SyncRatioArrays' list, and formed in SyncRatioArrays::form; the rest goes by that list or
// copies the whole. The build fails for a field declared here and left out of the list, and
// for one formed but not listed.
struct SyncRatio {
    float syncRatio = 0.0f;      // r, the slave's frequency over the master's
    float wrapCount = 0.0f;      // n: floor(r) slave wraps, round(2r) triangle corners
    float pulseWrapCount = 0.0f; // m = floor(r + 1 - p)
    float syncFraction = 0.0f;   // fr = r - floor(r), where the slave stands at the restart
    float pulseWidth = 0.0f;     // p in use: the last finite width, as it came
    float dcOffset = 0.0f;       // minus the mean of the naive slave saw over a master cycle
    // 1 / r in double: the correction positions are products with it, and the float 1 / r
    // would move them.
    double toMaster = 0.0;
};

// SyncRatio's values of a chunk, the width array holding the inputs in use.
struct SyncRatioArrays : FieldArrays<SyncRatio, &SyncRatio::syncRatio, &SyncRatio::wrapCount, &SyncRatio::pulseWrapCount,
                                     &SyncRatio::syncFraction, &SyncRatio::pulseWidth, &SyncRatio::dcOffset, &SyncRatio::toMaster> {
    // The values of samples i .. i + 3 from their slave ratios r and their widths, already in
    // place (waveform chooses what the wrap count counts).
    void form(int32_t i, __m128 r, int32_t waveform)
    {
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 p = _mm_load_ps(of<&SyncRatio::pulseWidth>() + i);
        const __m128 inverse = _mm_div_ps(one, r);
        const __m128 n = lanes::floorWhole(r);
        const __m128 fraction = _mm_sub_ps(r, n);
        const __m128d one2 = _mm_set1_pd(1.0);
        _mm_store_ps(of<&SyncRatio::syncRatio>() + i, r);
        _mm_store_ps(of<&SyncRatio::syncFraction>() + i, fraction);
        _mm_store_pd(of<&SyncRatio::toMaster>() + i, _mm_div_pd(one2, _mm_cvtps_pd(r)));
        _mm_store_pd(of<&SyncRatio::toMaster>() + i + 2, _mm_div_pd(one2, _mm_cvtps_pd(_mm_movehl_ps(r, r))));
        _mm_store_ps(of<&SyncRatio::dcOffset>() + i, _mm_mul_ps(_mm_sub_ps(fraction, _mm_mul_ps(fraction, fraction)), inverse));
        _mm_store_ps(of<&SyncRatio::pulseWrapCount>() + i, lanes::floorWhole(_mm_sub_ps(_mm_add_ps(r, one), p)));
        const __m128 corners = lanes::floorWhole(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.0f), r), _mm_set1_ps(0.5f)));
        _mm_store_ps(of<&SyncRatio::wrapCount>() + i, waveform == 2 ? corners : n);
    }
};

// What a hard-sync voice derives from its pitch, sync and width at a recomputation: the ratio
// values, and those that follow the pitch; and the waveform formed from it at a wave phase. The
// output value spans -1 .. +1; the modules halve it.
struct SyncShape : SyncRatio {
    BlepIncrement blep;
    float masterReach = 0.0f; // beyond this from the master's wrap no restart term is non-zero
    float slaveReach = 0.0f;  // the same in slave phase, from each slave step and corner

    // Takes the values that follow the ratio and width alone.
    void takeRatio(const SyncRatio& v) { static_cast<SyncRatio&>(*this) = v; }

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

    // The same for the pulse's rising edges at slave phase q2 in [0, 1]: those of this master
    // cycle lie at 0 or 1, and those that a width below 0 puts before the cycle's start, a master
    // cycle from the sample, at the restart's fraction fr in [0, 1). Far from 0 and 1, q2 is far
    // from fr - 1 and fr + 1 too: |q2 - (fr - 1)| >= q2 and |q2 - (fr + 1)| >= 1 - q2, rounded alike.
    bool risingClear(float q2) const
    {
        return farFrom(q2, 0.0f) && farFrom(q2, 1.0f) && farFrom(q2, syncFraction);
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

    // True when four samples' values can be formed in lanes (values): the saw, the pulse and
    // the triangle, with every slave phase of ratio r and its shift by width p below 2^31.
    template <int Waveform>
    static bool formsInLanes(float r, float p)
    {
        return Waveform <= 2 && r > 0.0f && r < 1073741824.0f && std::fabs(p) < 1073741824.0f;
    }

    template <int Waveform>
    bool formsInLanes() const
    {
        return formsInLanes<Waveform>(syncRatio, pulseWidth);
    }

    // The values of four samples at wave phases e in [0, 1) (formsInLanes), with the bits value
    // gives, for samples that share this shape's ratio values and have their own master and
    // slave reaches: where the master is away from its wrap and the slave away from every step
    // (or corner), the restart and every sum are +0 and the lanes form the rest; the other
    // samples take alone(lane, e), their value one by one.
    template <int Waveform, class Alone>
    __m128 values(__m128 e, bool withDcOffset, __m128 masterReaches, __m128 slaveReaches, Alone alone) const
    {
        const __m128d r = _mm_set1_pd(syncRatio);
        const __m128d uLow = _mm_mul_pd(_mm_cvtps_pd(e), r);
        const __m128d uHigh = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(e, e)), r);
        const __m128 slavePhase = fractionsOf(uLow, uHigh);
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        auto farFrom = [&](__m128 q, float c) { return _mm_cmpgt_ps(lanes::magnitude(_mm_sub_ps(q, _mm_set1_ps(c))), slaveReaches); };
        __m128 clear = _mm_and_ps(_mm_cmpgt_ps(e, masterReaches), _mm_cmplt_ps(e, _mm_sub_ps(one, masterReaches)));
        __m128 v;
        if (Waveform == 0) {
            clear = _mm_and_ps(clear, _mm_and_ps(farFrom(slavePhase, 0.0f), farFrom(slavePhase, 1.0f)));
            const __m128 restart = _mm_mul_ps(_mm_set1_ps(syncFraction), zero);
            v = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), slavePhase), one), restart), zero);
            if (withDcOffset)
                v = _mm_add_ps(v, _mm_set1_ps(dcOffset));
        } else if (Waveform == 1) {
            const __m128d w = _mm_set1_pd(pulseWidth);
            const __m128 shiftedPhase = fractionsOf(_mm_sub_pd(uLow, w), _mm_sub_pd(uHigh, w));
            clear = _mm_and_ps(clear, _mm_and_ps(farFrom(slavePhase, 0.0f), farFrom(slavePhase, 1.0f)));
            // The rising edges, as risingClear tests them.
            clear = _mm_and_ps(clear, _mm_and_ps(_mm_and_ps(farFrom(shiftedPhase, 0.0f), farFrom(shiftedPhase, 1.0f)), farFrom(shiftedPhase, syncFraction)));
            const __m128 s1 = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), slavePhase), one), zero), zero);
            const __m128 s2 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), shiftedPhase), one), zero);
            v = _mm_sub_ps(s1, s2);
        } else {
            clear = _mm_and_ps(clear, _mm_and_ps(farFrom(slavePhase, 0.25f), farFrom(slavePhase, 0.75f)));
            const float fr = syncFraction;
            v = _mm_sub_ps(osc::slaveTriangle(slavePhase), _mm_set1_ps(0.0f * osc::slaveTriangle(fr) * 0.5f));
            if (fr > 0.25f && fr < 0.75f)
                v = _mm_sub_ps(v, zero);
            v = _mm_add_ps(v, zero);
        }
        const int32_t clearLanes = _mm_movemask_ps(clear);
        if (clearLanes == 15)
            return v;
        alignas(16) float phases[4], result[4];
        _mm_store_ps(phases, e);
        _mm_store_ps(result, v);
        for (int32_t l = 0; l < 4; ++l)
            if (!(clearLanes >> l & 1))
                result[l] = alone(l, phases[l]);
        return _mm_load_ps(result);
    }

    // The same for four samples of this shape alone.
    template <int Waveform>
    __m128 values(__m128 e, bool withDcOffset) const
    {
        return values<Waveform>(e, withDcOffset, _mm_set1_ps(masterReach), _mm_set1_ps(slaveReach),
                                [&](int32_t, float x) { return value<Waveform>(x, withDcOffset); });
    }
};

// The ratio values of one sync octave value, width and waveform, formed once and kept while
// they hold: every chunk of a voice whose sync and width hold takes them from here, and so do
// all the voices of a unison, which share their sync and width.
struct HeldSyncRatio {
    SyncRatio values;
    float syncOctave = 0.0f;
    int32_t waveform = -1; // nothing formed yet

    // The values of sync octave value y (unclamped), width p and waveform w.
    const HeldSyncRatio& take(float y, float p, int32_t w)
    {
        if (w == waveform && bitsOf(y) == bitsOf(syncOctave) && bitsOf(p) == bitsOf(values.pulseWidth))
            return *this;
        SyncRatioArrays four; // only the first four samples formed
        _mm_store_ps(four.of<&SyncRatio::pulseWidth>(), _mm_set1_ps(p));
        four.form(0, lanes::fastPow2(_mm_set1_ps(y)), w);
        values = four.at(0);
        syncOctave = y;
        waveform = w;
        return *this;
    }
};

// A chunk of recomputations, one array per derived value: formed four samples at a time before
// the samples' serial phase loop, since none of them waits for a phase. The octave, sync and
// width arrays are the inputs each sample recomputes from, the values in use.
struct SyncShapeChunk {
    // What a sample loads before it runs: nothing (it does not recompute), the values that
    // follow the pitch, those and the held ratio values, or every value from the arrays.
    enum class Load : uint8_t { none, pitch, pitchAndHeld, every };

    alignas(16) float increment[chunkSize];
    alignas(16) float oneMinusIncrement[chunkSize];
    alignas(16) float inverseIncrement[chunkSize];
    alignas(16) float masterReach[chunkSize];
    alignas(16) float slaveReach[chunkSize];
    SyncRatioArrays ratio;                   // its width array: the width in use
    alignas(16) float octave[chunkSize];     // the octave value in use, before the clamp
    alignas(16) float syncOctave[chunkSize]; // the sync's octave value in use
    uint8_t changes[chunkSize / 4];          // per group of four, bit j: sample i + j recomputes
    alignas(4) Load loads[chunkSize];        // what each sample loads
    bool formedEvery = false;                // some group formed every value (no held ratio values)

    // The width in use of each sample.
    float* pulseWidth() { return ratio.of<&SyncRatio::pulseWidth>(); }

    // Samples i .. i + 3's master octave values, held at the octave limit.
    __m128 masterOctave(int32_t i, const EnabledRate& rate) const
    {
        const __m128 maxOctave = _mm_set1_ps(rate.maxOctave);
        const __m128 x = _mm_load_ps(octave + i);
        return lanes::select(_mm_cmpgt_ps(x, maxOctave), maxOctave, x);
    }

    // The values of samples i .. i + 3 that follow their held master octave values x alone;
    // returns the master's reach.
    __m128 formIncrement(int32_t i, __m128 x, const EnabledRate& rate)
    {
        __m128 inc = _mm_mul_ps(_mm_mul_ps(lanes::fastPow2(x), _mm_set1_ps(baseFrequency)), _mm_set1_ps(rate.inverseSampleRate));
        inc = _mm_max_ps(inc, _mm_set1_ps(BlepIncrement::smallestIncrement)); // as BlepIncrement::set holds it
        _mm_store_ps(increment + i, inc);
        _mm_store_ps(inverseIncrement + i, _mm_div_ps(_mm_set1_ps(1.0f), inc));
        _mm_store_ps(oneMinusIncrement + i, _mm_sub_ps(_mm_set1_ps(1.0f), inc));
        // A correction reaches one master increment from its step (a corner's rounding half of
        // one): a reach of one increment, and a margin far above the rounding of the positions,
        // tells where every term is certainly 0. Twice that leaves room over the float rounding
        // of the wave and slave phases and of the reaches themselves, and costs no bits: a
        // reach beyond the need only sends the few samples between one and two increments from
        // a step to the full value, whose terms there are the +0 the skipped sums give.
        const __m128 reach = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.0f), inc), _mm_set1_ps(1e-6f));
        _mm_store_ps(masterReach + i, reach);
        return reach;
    }

    // The slave's reach of samples i .. i + 3 from the master's and the ratio r.
    void formSlaveReach(int32_t i, __m128 reach, __m128 r)
    {
        _mm_store_ps(slaveReach + i, _mm_add_ps(_mm_mul_ps(reach, r), _mm_set1_ps(1e-6f)));
    }

    // The recomputation of samples i .. i + 3 from their inputs.
    void form(int32_t i, int32_t waveform, const EnabledRate& rate)
    {
        const __m128 maxOctave = _mm_set1_ps(rate.maxOctave);
        const __m128 x = masterOctave(i, rate);
        const __m128 reach = formIncrement(i, x, rate);
        // The slave stays at or below half the sample rate.
        __m128 y = _mm_load_ps(syncOctave + i);
        y = lanes::select(_mm_cmpgt_ps(_mm_add_ps(x, y), maxOctave), _mm_sub_ps(maxOctave, x), y);
        const __m128 r = lanes::fastPow2(y);
        ratio.form(i, r, waveform);
        formSlaveReach(i, reach, r);
    }

    // The recomputation of samples i .. i + 3 whose sync and width are held's: only the values
    // that follow the pitch, since the rest are held's. False, with nothing formed, where the
    // slave clamp bites in a lane (the slave's ratio then follows the pitch too).
    bool formPitch(int32_t i, const HeldSyncRatio& held, const EnabledRate& rate)
    {
        const __m128 x = masterOctave(i, rate);
        if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_add_ps(x, _mm_set1_ps(held.syncOctave)), _mm_set1_ps(rate.maxOctave))))
            return false;
        formSlaveReach(i, formIncrement(i, x, rate), _mm_set1_ps(held.values.syncRatio));
        return true;
    }

    // Forms the groups of four of n samples that recompute, and sets what each sample loads.
    // held: the ratio values of the chunk's sync and width when those hold over it, or null.
    void formChanges(int32_t n, int32_t waveform, const HeldSyncRatio* held, const EnabledRate& rate)
    {
        // The bytes of a group's loads: 1 in each lane whose bit is set, times the Load.
        static constexpr uint32_t lanesOf[16] = {0x0u, 0x1u, 0x100u, 0x101u, 0x10000u, 0x10001u, 0x10100u, 0x10101u,
                                                 0x1000000u, 0x1000001u, 0x1000100u, 0x1000101u, 0x1010000u, 0x1010001u, 0x1010100u, 0x1010101u};
        bool heldInUse = false; // the voice holds held's ratio values from the last sample loaded
        formedEvery = false;
        for (int32_t i = 0; i < n; i += 4) {
            const uint32_t mask = changes[i / 4];
            Load load = Load::none;
            if (mask != 0) {
                if (held && formPitch(i, *held, rate)) {
                    load = Load::pitch;
                } else {
                    form(i, waveform, rate);
                    load = Load::every;
                    formedEvery = true;
                }
            }
            const uint32_t bytes = lanesOf[mask] * static_cast<uint32_t>(load);
            std::memcpy(loads + i, &bytes, 4);
            if (load == Load::pitch && !heldInUse)
                loads[i + __builtin_ctz(mask)] = Load::pitchAndHeld;
            heldInUse = load == Load::pitch || (heldInUse && load == Load::none);
        }
    }

    // Sample i's values that follow the pitch into s.
    void loadPitch(int32_t i, SyncShape& s) const
    {
        s.blep.increment = increment[i];
        s.blep.oneMinusIncrement = oneMinusIncrement[i];
        s.blep.inverseIncrement = inverseIncrement[i];
        s.masterReach = masterReach[i];
        s.slaveReach = slaveReach[i];
    }

    // Sample i's derived values into s.
    void load(int32_t i, SyncShape& s) const
    {
        loadPitch(i, s);
        ratio.load(i, s);
    }

    // Sample i's loads into s, as loads[i] says; held as formChanges had it.
    void take(int32_t i, SyncShape& s, const HeldSyncRatio* held) const
    {
        const Load l = loads[i];
        if (l == Load::pitch)
            loadPitch(i, s);
        else if (l == Load::pitchAndHeld) {
            loadPitch(i, s);
            s.takeRatio(held->values);
        } else if (l == Load::every)
            load(i, s);
    }

    // The inputs in use of samples n .. up to the group's end, where no sample runs: the last
    // sample's, so that they change nothing and form finite values.
    void padGroup(int32_t n)
    {
        for (int32_t i = n; i % 4; ++i) {
            octave[i] = octave[n - 1];
            syncOctave[i] = syncOctave[n - 1];
            pulseWidth()[i] = pulseWidth()[n - 1];
        }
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
            one.pulseWidth()[i] = pulseWidth;
        }
        one.form(0, waveform, rate);
        one.load(0, *this);
    }

    // Steps the phase and returns the value at the phase moved by mod (ModZero: mod is +0 or -0).
    template <int Waveform, bool ModZero = false>
    float advance(float mod, bool withDcOffset)
    {
        phase = advancePhase(phase, blep.increment);
        return value<Waveform>(modulatedPhase<ModZero>(phase, mod), withDcOffset);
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
    // taken, which holds from the first width taken on. False, with no field of the voice
    // changed, otherwise. held: the sync and the width hold one value over the n samples.
    template <int Waveform>
    bool takeFiniteInputs(const float* x, const float* y, const float* p, int32_t n, SyncShapeChunk& chunk, bool& held)
    {
        if (bitsOf(pulseWidth) != bitsOf(lastPulseWidth))
            return false;
        const size_t bytes = sizeof(float) * static_cast<size_t>(n);
        std::memcpy(chunk.octave, x, bytes);
        std::memcpy(chunk.syncOctave, y, bytes);
        std::memcpy(chunk.pulseWidth(), p, bytes);
        chunk.padGroup(n);
        __m128 beforeX = _mm_set1_ps(lastOctave);
        __m128 beforeY = _mm_set1_ps(lastSyncOctave);
        __m128 beforeP = _mm_set1_ps(lastPulseWidth);
        const __m128 firstY = _mm_set1_ps(y[0]);
        const __m128 firstP = _mm_set1_ps(p[0]);
        __m128 usable = _mm_castsi128_ps(_mm_set1_epi32(-1));
        __m128 holds = usable;
        for (int32_t i = 0; i < n; i += 4) {
            const __m128 vx = _mm_load_ps(chunk.octave + i);
            const __m128 vy = _mm_load_ps(chunk.syncOctave + i);
            const __m128 vp = _mm_load_ps(chunk.pulseWidth() + i);
            const __m128 px = lanes::previous(vx, beforeX);
            const __m128 py = lanes::previous(vy, beforeY);
            const __m128 pp = lanes::previous(vp, beforeP);
            usable = _mm_and_ps(usable, _mm_and_ps(usableStep(vx, px), _mm_and_ps(usableStep(vy, py), usableStep(vp, pp))));
            holds = _mm_and_ps(holds, _mm_and_ps(lanes::sameBits(vy, firstY), lanes::sameBits(vp, firstP)));
            const __m128 changed = _mm_or_ps(_mm_cmpneq_ps(vx, px), _mm_or_ps(_mm_cmpneq_ps(vy, py), _mm_cmpneq_ps(vp, pp)));
            chunk.changes[i / 4] = static_cast<uint8_t>(_mm_movemask_ps(changed));
            beforeX = vx;
            beforeY = vy;
            beforeP = vp;
        }
        if (_mm_movemask_ps(usable) != 15)
            return false;
        held = _mm_movemask_ps(holds) == 15;
        chunk.changes[0] = static_cast<uint8_t>(chunk.changes[0] | (Waveform != lastWaveform));
        lastWaveform = Waveform;
        lastOctave = x[n - 1];
        lastSyncOctave = y[n - 1];
        lastPulseWidth = p[n - 1];
        return true;
    }

    // All ones where v is finite and, when it equals the previous value, has its bits.
    static __m128 usableStep(__m128 v, __m128 previous)
    {
        return _mm_andnot_ps(_mm_andnot_ps(lanes::sameBits(v, previous), _mm_cmpeq_ps(v, previous)), lanes::finite(v));
    }

    // The inputs' step of n samples one by one, for the chunks takeFiniteInputs cannot take.
    template <int Waveform>
    void takeEachInput(const float* x, const float* y, const float* p, int32_t n, SyncShapeChunk& chunk, bool& held)
    {
        int32_t waveformUsed = lastWaveform;
        float octave = lastOctave, syncOctave = lastSyncOctave, lastWidth = lastPulseWidth, width = pulseWidth;
        std::memset(chunk.changes, 0, sizeof chunk.changes);
        held = true;
        for (int32_t i = 0; i < n; ++i) {
            if (takeInputs(Waveform, x[i], y[i], p[i], waveformUsed, octave, syncOctave, lastWidth, width))
                chunk.changes[i / 4] = static_cast<uint8_t>(chunk.changes[i / 4] | 1u << (i % 4));
            chunk.octave[i] = octave;
            chunk.syncOctave[i] = syncOctave;
            chunk.pulseWidth()[i] = width;
            held = held && bitsOf(syncOctave) == bitsOf(chunk.syncOctave[0]) && bitsOf(width) == bitsOf(chunk.pulseWidth()[0]);
        }
        chunk.padGroup(n);
        lastWaveform = waveformUsed;
        lastOctave = octave;
        lastSyncOctave = syncOctave;
        lastPulseWidth = lastWidth;
    }

    // n (at most a chunk) samples whose octave values x and y, width p and reset move: the
    // inputs are taken first, four samples at a time when they are all finite and no zero
    // changes sign (takeFiniteInputs), otherwise sample by sample (takeEachInput); then every
    // group of four that recomputes forms its values in one pass, then the samples run, each
    // loading only what its recomputation changed, with the voice's state in locals. While the
    // sync and the width hold over the chunk, their values come from heldRatio, which the
    // voices of a unison share, and a group whose four samples each recompute their pitch alone
    // forms its values four at once (values).
    template <int Waveform, bool Accumulate>
    [[gnu::noinline]] void renderMoving(const float* x, const float* y, const float* p, const float* reset, const float* mod, float* out, int32_t n, bool withDcOffset,
                      const EnabledRate& rate, HeldSyncRatio& heldRatio)
    {
        if (n < 1)
            return;
        SyncShapeChunk chunk;
        bool held = false;
        if (!takeFiniteInputs<Waveform>(x, y, p, n, chunk, held))
            takeEachInput<Waveform>(x, y, p, n, chunk, held);
        const HeldSyncRatio* heldValues = held ? &heldRatio.take(chunk.syncOctave[0], chunk.pulseWidth()[0], Waveform) : nullptr;
        chunk.formChanges(n, Waveform, heldValues, rate);
        SyncShape s = *this; // a local, so that writes to out cannot make its fields reload
        float ph = phase;
        float lastR = lastReset;
        auto next = [&](int32_t i, float increment) __attribute__((always_inline)) {
            if (resetEdge(reset[i], lastR))
                ph = 0.0f;
            ph = advancePhase(ph, increment);
            return modulatedPhase<false>(ph, mod[i]);
        };
        int32_t i = 0;
        if (heldValues && !chunk.formedEvery && formsInLanes<Waveform>(heldValues->values.syncRatio, heldValues->values.pulseWidth)) {
            // A group of four where every sample recomputes its pitch alone (the first maybe
            // taking the held ratio values too): four wave phases of the one chain, then the
            // four samples' values at once, while the chain goes on to the next four.
            for (; i + 4 <= n; i += 4) {
                uint32_t loads;
                std::memcpy(&loads, chunk.loads + i, 4);
                constexpr uint32_t pitch = static_cast<uint32_t>(SyncShapeChunk::Load::pitch);
                constexpr uint32_t pitchAndHeld = static_cast<uint32_t>(SyncShapeChunk::Load::pitchAndHeld);
                if ((loads >> 8) != pitch * 0x10101u || ((loads & 0xFFu) != pitch && (loads & 0xFFu) != pitchAndHeld)) {
                    for (int32_t j = i; j < i + 4; ++j) {
                        chunk.take(j, s, heldValues);
                        put<Accumulate>(out, j, s.value<Waveform>(next(j, s.blep.increment), withDcOffset));
                    }
                    continue;
                }
                chunk.take(i, s, heldValues);
                const float e0 = next(i, chunk.increment[i]), e1 = next(i + 1, chunk.increment[i + 1]);
                const float e2 = next(i + 2, chunk.increment[i + 2]), e3 = next(i + 3, chunk.increment[i + 3]);
                chunk.loadPitch(i + 3, s);
                const __m128 v = s.values<Waveform>(_mm_setr_ps(e0, e1, e2, e3), withDcOffset, _mm_load_ps(chunk.masterReach + i),
                                                    _mm_load_ps(chunk.slaveReach + i), [&](int32_t l, float laneWavePhase) {
                                                        SyncShape t = s;
                                                        chunk.loadPitch(i + l, t);
                                                        return t.value<Waveform>(laneWavePhase, withDcOffset);
                                                    });
                const __m128 half = _mm_mul_ps(_mm_set1_ps(0.5f), v);
                _mm_storeu_ps(out + i, Accumulate ? _mm_add_ps(_mm_loadu_ps(out + i), half) : half);
            }
        }
        for (; i < n; ++i) {
            chunk.take(i, s, heldValues);
            put<Accumulate>(out, i, s.value<Waveform>(next(i, s.blep.increment), withDcOffset));
        }
        static_cast<SyncShape&>(*this) = s;
        phase = ph;
        lastReset = lastR;
    }

    // n samples of a span whose octave values x and y and width p hold one value: taken at the
    // span's first sample (first), after which they change nothing. reset holds the chunk's
    // reset samples; unless resetMoves, it holds one value too and only its first sample of the
    // span is read. ModZero: every mod sample of the span is +0 or -0 (the reset held).
    template <int Waveform, bool Accumulate, bool ModZero>
    [[gnu::noinline]] void renderHeld(bool first, float x, float y, float p, const float* reset, bool resetMoves, const float* mod, float* out, int32_t n,
                    bool withDcOffset, const EnabledRate& rate)
    {
        int32_t i = 0;
        if (first && n > 0) {
            put<Accumulate>(out, 0, next<Waveform>(x, y, p, reset[0], mod[0], withDcOffset, rate));
            i = 1;
        }
        const SyncShape s = *this; // a local, so that writes to out cannot make its fields reload
        float ph = phase;
        float lastR = lastReset;
        if (s.formsInLanes<Waveform>()) {
            // Four wave phases of the one chain, then the four samples' values at once, which
            // run while the chain goes on to the next four.
            auto next = [&](int32_t j) __attribute__((always_inline)) {
                if (resetMoves && resetEdge(reset[j], lastR))
                    ph = 0.0f;
                ph = advancePhase(ph, s.blep.increment);
                return modulatedPhase<ModZero>(ph, mod[j]);
            };
            for (; i + 4 <= n; i += 4) {
                const float e0 = next(i), e1 = next(i + 1), e2 = next(i + 2), e3 = next(i + 3);
                const __m128 half = _mm_mul_ps(_mm_set1_ps(0.5f), s.values<Waveform>(_mm_setr_ps(e0, e1, e2, e3), withDcOffset));
                _mm_storeu_ps(out + i, Accumulate ? _mm_add_ps(_mm_loadu_ps(out + i), half) : half);
            }
        }
        for (; i < n; ++i) {
            if (resetMoves && resetEdge(reset[i], lastR))
                ph = 0.0f;
            ph = advancePhase(ph, s.blep.increment);
            put<Accumulate>(out, i, s.value<Waveform>(modulatedPhase<ModZero>(ph, mod[i]), withDcOffset));
        }
        phase = ph;
        lastReset = lastR;
    }
};

} // namespace osc
