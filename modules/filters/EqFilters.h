// EQ filter: a linear trapezoidal state-variable core mixed into a bell, a high shelf or a low
// shelf, with centre or corner frequency, sharpness and linear gain from audio inputs.
#pragma once

#include "RampedFilter.h"

namespace filters {

// The EQ maths, apart from pins. The bell's damping is divided by the square root of its gain,
// so that its output at the centre is exactly the gain; each shelf moves its corner by the
// fourth root of the gain, so that the gain at the corner is half the shelf's in decibels.
template <int Channels>
struct EqChain {
    using Pins = EqPins<Channels>;
    enum { g, A, sqrtA, damping, kPlusG, coefficientCount };
    using Set = float[coefficientCount];
    using Channel = TwoIntegratorChannel; // s1 the band-pass integrator, s2 the low-pass one

    // Span routines: renderLowShelf, renderBell, renderHighShelf.
    enum Shape { lowShelf, bell, highShelf, shapes };
    static int shapeOf(int mode) { return mode == 1 ? bell : mode == 2 ? highShelf : lowShelf; }

    static SampleRateConstants constants(float rate) { return SampleRateConstants::eq(rate); }

    // Gain and damping stay within 2^-40 .. 2^40 (a NaN counts as the lower end): far beyond
    // any useful EQ setting, and small enough that every product the core forms per sample,
    // along a whole ramp, stays finite (up to 2^100).
    static float withinOctaves(float octaves)
    {
        const float low = octaves > -40.0f ? octaves : -40.0f;
        return low < 40.0f ? low : 40.0f;
    }

    // controls: pitch, sharpness, gain. The bell leaves sqrtA as it was.
    template <int S>
    static void design(const float* controls, const SampleRateConstants& limits, Set& v)
    {
        const float pitch = controls[0], sharpness = controls[1], gain = controls[2];
        const float d = fastExp2(withinOctaves(1.0f - 10.0f * sharpness));
        v[A] = fastExp2(withinOctaves(10.0f * gain));
        const float w = limitCutoff(pitchToHz(pitch), limits.cutoffLimit) * limits.piOverSampleRate;
        const float g0 = fastTan(w);
        if constexpr (S == bell) {
            v[g] = g0;
            v[damping] = d / std::sqrt(v[A]);
        } else {
            v[sqrtA] = std::sqrt(v[A]);
            const float corner = std::sqrt(v[sqrtA]);
            v[g] = S == highShelf ? g0 * corner : g0 * (1.0f / corner);
            v[damping] = d;
        }
        v[kPlusG] = v[damping] + v[g];
    }

    template <int S>
    static float tick(Channel& s, int, float x, const Set& v, int)
    {
        const float hp = (x - v[kPlusG] * s.s1 - s.s2) / (v[kPlusG] * v[g] + 1.0f);
        const float bp = s.s1 + v[g] * hp;
        s.s1 = bp + v[g] * hp;
        const float lp = s.s2 + v[g] * bp;
        s.s2 = lp + v[g] * bp;
        if constexpr (S == bell)
            return x + (v[A] - 1.0f) * v[damping] * bp;
        else if constexpr (S == highShelf)
            return v[A] * hp + v[sqrtA] * v[damping] * bp + lp;
        else
            return hp + v[sqrtA] * v[damping] * bp + v[A] * lp;
    }
};

class EqFilter final : public MonoRampedFilter<EqChain<1>> {};
class EqFilterStereo final : public StereoRampedFilter<EqChain<2>> {};

} // namespace filters
