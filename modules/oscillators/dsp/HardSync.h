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

// Sum of f(t) over the positions t = e - (offset + k) * spacing for the whole numbers k from
// first to last, where f is zero unless t lies within reach of a whole number. Only the k near
// such a position are visited, so the work stays bounded however many terms the sum has
// (slave ratios of millions at very low pitches); no k is visited twice. f receives the
// position wrapped into [0, 1) (a position exactly on a whole number gives 0, the side after
// the step) and k.
template <class F>
float sparseSum(float e, double offset, double spacing, double first, double last, double reach, F f)
{
    if (!(last >= first) || !(spacing > 0.0))
        return 0.0f;
    const double highest = e - (offset + first) * spacing; // positions fall as k rises
    const double lowest = e - (offset + last) * spacing;
    double j = std::floor(highest + reach);
    const double jEnd = std::ceil(lowest - reach);
    double next = first; // k below this were visited
    float sum = 0.0f;
    for (int whole = 0; whole < 4 && j >= jEnd; ++whole, j -= 1.0) {
        double from = std::ceil((e - j - reach) / spacing - offset) - 1.0;
        double to = std::floor((e - j + reach) / spacing - offset) + 1.0;
        from = from > next ? from : next;
        to = to < last ? to : last;
        if (!(to >= from))
            continue;
        const double span = to - from + 1.0;
        const int count = span < 8.0 ? static_cast<int>(span) : 8;
        for (int c = 0; c < count; ++c) {
            const double k = from + c;
            const double t = e - (offset + k) * spacing;
            sum += f(static_cast<float>(t - std::floor(t)), k);
        }
        next = from + count;
    }
    return sum;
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

    float syncRatio = 0.0f;     // r, the slave's frequency over the master's
    float inverseRatio = 0.0f;  // 1 / r
    float wrapCount = 0.0f;     // n: floor(r) slave wraps, round(2r) triangle corners
    float pulseWrapCount = 0.0f; // m = floor(r + 1 - p)
    float syncFraction = 0.0f;  // fr = r - floor(r), where the slave stands at the restart
    float pulseWidth = 0.0f;    // p in use, in 0 .. 1
    float dcOffset = 0.0f;      // minus the mean of the naive slave saw over a master cycle
    float masterReach = 0.0f;   // beyond this from the master's wrap no restart term is non-zero
    float slaveReach = 0.0f;    // the same in slave phase, from each slave step and corner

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
            lastPulseWidth = p;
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
        const float n = floorWhole(r);
        syncFraction = r - n;
        dcOffset = (syncFraction - syncFraction * syncFraction) * inverseRatio;
        // A width outside 0 .. 1 is the same pulse as its fraction; taking the fraction keeps
        // the edge corrections on the edges the pulse really has.
        const float p = lastPulseWidth;
        pulseWidth = p >= 0.0f && p <= 1.0f ? p : (std::isfinite(p) ? floorFrac(p) : 0.0f);
        pulseWrapCount = floorWhole(r + 1.0f - pulseWidth);
        wrapCount = waveform == 2 ? floorWhole(2.0f * r + 0.5f) : n;
        // A correction reaches one master increment from its step. Twice that, and a margin
        // far above the rounding of the positions, tells where every term is certainly 0.
        masterReach = 2.0f * blep.increment + 1e-6f;
        slaveReach = masterReach * r + 1e-6f;
    }

    // polyBLEP residual with the master increment at a wrapped position.
    float residual(float t) const
    {
        return polyBlepResidual(t, blep.increment, blep.oneMinusIncrement, blep.inverseIncrement);
    }

    // Rounding of a triangle corner at a wrapped position: non-zero within about half an
    // increment of the corner, where it reaches increment * r.
    float corner(float t) const
    {
        const float a = 2.0f * t - 1.0f;
        const float q = a * a;
        if (!(q > 1.0f - 2.0f * blep.increment))
            return 0.0f;
        const float g = (q - 1.0f) * 0.5f * blep.inverseIncrement + 1.0f;
        return g * g * blep.increment * syncRatio;
    }

    // Sum of the residuals at the slave wraps e = (offset + k) / r, k from first to last.
    float wrapResiduals(float e, float offset, float first, float last) const
    {
        return sparseSum(e, offset, inverseRatio, first, last, blep.increment, [this](float t, double) { return residual(t); });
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

    // True when every correction term of this sample is 0: the master away from its wrap and
    // the slave phase q (and q2, the pulse's second ramp) away from every step or corner.
    template <int Waveform>
    bool clearOfSteps(float e, float q, float q2) const
    {
        if (!(e > masterReach && e < 1.0f - masterReach))
            return false;
        if (Waveform == 2)
            return farFrom(q, 0.25f) && farFrom(q, 0.75f);
        const bool clear = farFrom(q, 0.0f) && farFrom(q, 1.0f);
        return Waveform == 1 ? clear && farFrom(q2, 0.0f) && farFrom(q2, 1.0f) : clear;
    }

    // The voice's value at wave phase e, -1 .. +1. withDcOffset removes the saw's mean. Where
    // every correction term is 0 the sums are not formed (Skip): a sum of zeros is +0, and the
    // residual outside its window is +0, so the same expressions with those zeros give the
    // same bits.
    template <int Waveform, bool Skip = true>
    float value(float e, bool withDcOffset) const
    {
        if (e >= 1.0f)
            e = 0.0f; // the same point of the cycle: just after the master's wrap
        const float r = syncRatio;
        const float fr = syncFraction;
        const float slavePhase = fastFrac(e * r);
        const float secondPhase = Waveform == 1 ? fastFrac(e * r - pulseWidth) : 0.0f;
        const bool clear = Skip && clearOfSteps<Waveform>(e, slavePhase, secondPhase);
        const float restart = clear ? 0.0f : residual(e);
        if (Waveform == 0) {
            const float sum = clear ? 0.0f : wrapResiduals(e, 0.0f, 1.0f, wrapCount);
            const float v = 2.0f * slavePhase - 1.0f - fr * restart - sum;
            return withDcOffset ? v + dcOffset : v;
        }
        if (Waveform == 1) {
            const float p = pulseWidth;
            const float sum1 = clear ? 0.0f : wrapResiduals(e, 0.0f, 1.0f, wrapCount);
            const float sum2 = clear ? 0.0f : wrapResiduals(e, p, 0.0f, pulseWrapCount - 1.0f);
            const float s1 = 2.0f * slavePhase - 1.0f - (pulseWrapCount > wrapCount ? restart : 0.0f) - sum1;
            const float s2 = 2.0f * secondPhase - 1.0f - sum2;
            return s1 - s2;
        }
        if (Waveform == 2) {
            float v = slaveTriangle(slavePhase) - restart * slaveTriangle(fr) * 0.5f;
            if (fr > 0.25f && fr < 0.75f)
                v -= clear ? 0.0f : corner(e); // the restart is a peak too
            // Corners at slave phases 0.25 + k / 2: troughs (even k) raised, peaks lowered.
            if (clear)
                return v + 0.0f;
            return v + sparseSum(e, 0.5, 0.5 * inverseRatio, 0.0, wrapCount - 1.0, blep.increment, [this](float t, double k) {
                       return isEvenWhole(k) ? corner(t) : -corner(t);
                   });
        }
        return phaseSin(slavePhase) - restart * 0.5f * phaseSin(fr);
    }
};

// True when the inputs a sync voice takes hold one value over the span: after its first sample
// the voices need not take them again.
inline bool syncInputsHeld(const float* pitch, const float* sync, const float* width, const float* reset, int32_t frames)
{
    return holdsOneValue(pitch, frames) && holdsOneValue(sync, frames) && holdsOneValue(width, frames) && holdsOneValue(reset, frames);
}

} // namespace osc
