// Hard-sync polyBLEP voice computed in closed form from one master phase: the slave waveform
// at r times the master's phase, with a polyBLEP correction at every slave step inside the
// master cycle and at the restart, and rounded triangle corners.
#pragma once

#include <cmath>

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

// One hard-sync voice: phase, the cached inputs of its last recomputation and what was derived
// from them. The output value spans -1 .. +1; the modules halve it.
struct SyncBlepVoice {
    int32_t lastWaveform = 0;
    float lastOctave = unsetOctave;
    float lastSyncOctave = unsetOctave;
    float lastPulseWidth = unsetOctave;
    BlepIncrement blep;
    float phase = 0.0f;
    float wavePhase = 0.0f;
    float lastReset = 0.0f;

    float syncRatio = 0.0f;      // r, the slave's frequency over the master's
    float inverseRatio = 0.0f;   // 1 / r
    double toMaster = 0.0;       // 1 / r in double, for the correction positions
    float wrapCount = 0.0f;      // n: floor(r) slave wraps, round(2r) triangle corners
    float pulseWrapCount = 0.0f; // m = floor(r + 1 - p)
    float syncFraction = 0.0f;   // fr = r - floor(r), where the slave stands at the restart
    float pulseWidth = 0.0f;     // p in use: the last finite width, as it came
    float dcOffset = 0.0f;       // minus the mean of the naive slave saw over a master cycle
    float masterReach = 0.0f;    // beyond this from the master's wrap no restart term is non-zero
    float slaveReach = 0.0f;     // the same in slave phase, from each slave step and corner

    // Takes this sample's inputs; recomputes when one differs from the last (NaN and infinite
    // pitches, syncs and widths count as no change and are never stored).
    void update(int32_t waveform, float x, float y, float p, const EnabledRate& rate)
    {
        const bool octavesChanged = takeOctaves(x, y, lastOctave, lastSyncOctave);
        const bool widthChanged = (p < lastPulseWidth || p > lastPulseWidth) && std::isfinite(p);
        if (!(octavesChanged || waveform != lastWaveform || widthChanged))
            return;
        lastWaveform = waveform;
        if (widthChanged)
            lastPulseWidth = pulseWidth = p;
        recompute(waveform, rate);
    }

    void recompute(int32_t waveform, const EnabledRate& rate)
    {
        float x = lastOctave;
        if (x > rate.maxOctave)
            x = rate.maxOctave;
        blep.set(fastPow2(x) * baseFrequency * rate.inverseSampleRate);
        // The slave stays at or below half the sample rate.
        float y = lastSyncOctave;
        if (x + y > rate.maxOctave)
            y = rate.maxOctave - x;
        const float r = syncRatio = fastPow2(y);
        inverseRatio = 1.0f / r;
        toMaster = 1.0 / static_cast<double>(r);
        const float n = floorWhole(r);
        syncFraction = r - n;
        dcOffset = (syncFraction - syncFraction * syncFraction) * inverseRatio;
        pulseWrapCount = floorWhole(r + 1.0f - pulseWidth);
        wrapCount = waveform == 2 ? floorWhole(2.0f * r + 0.5f) : n;
        // A correction reaches one master increment from its step. Twice that, and a margin
        // far above the rounding of the positions, tells where every term is certainly 0.
        masterReach = 2.0f * blep.increment + 1e-6f;
        slaveReach = masterReach * r + 1e-6f;
    }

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

} // namespace osc
