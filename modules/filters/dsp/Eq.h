// EQ kernel: a linear two-integrator core mixed into a low shelf, a bell or a high shelf, with
// centre or corner frequency, sharpness and linear gain from audio inputs. The bell's damping is
// divided by the square root of its gain, so that its output at the centre is exactly the gain;
// each shelf moves its corner by the fourth root of the gain, so that the gain at the corner is
// half the shelf's in decibels.
#pragma once

#include "FilterMaths.h"

namespace filters {

enum { eqG, eqA, eqSqrtA, eqDamping, eqKPlusG, eqCount };

// State per channel: the band-pass integrator, the low-pass one.
template <int Channels>
struct EqKernel : RampedKernel<EqKernel<Channels>, Channels, eqCount, 2> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    enum Shape { lowShelf, bell, highShelf, variants };
    using V = LanesOf<Channels>;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::eq(rate); }

    // selectors: mode, 1 bell, 2 high shelf, anything else low shelf.
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        shape = selector[0] == 1 ? bell : selector[0] == 2 ? highShelf : lowShelf;
        return shape;
    }

    // Gain and damping stay within 2^-40 .. 2^40 (a NaN counts as the lower end): far beyond
    // any useful EQ setting, and small enough that every product the core forms per sample,
    // along a whole ramp, stays finite (up to 2^100).
    static float withinOctaves(float octaves)
    {
        const float low = octaves > -40.0f ? octaves : -40.0f;
        return low < 40.0f ? low : 40.0f;
    }

    // controls: pitch, sharpness, gain. The bell leaves sqrtA as it was.
    void designSet(const float* control, const SampleRateConstants& k, float (&v)[eqCount]) const
    {
        const float d = fastExp2(withinOctaves(1.0f - 10.0f * control[1]));
        v[eqA] = fastExp2(withinOctaves(10.0f * control[2]));
        const float g0 = k.gainOfPitch(control[0]);
        if (shape == bell) {
            v[eqG] = g0;
            v[eqDamping] = d / std::sqrt(v[eqA]);
        } else {
            v[eqSqrtA] = std::sqrt(v[eqA]);
            const float corner = std::sqrt(v[eqSqrtA]);
            v[eqG] = shape == highShelf ? g0 * corner : g0 * (1.0f / corner);
            v[eqDamping] = d;
        }
        v[eqKPlusG] = v[eqDamping] + v[eqG];
    }

    template <int S, class Set>
    static V tick(const Set& r, float t, V x, V (&s)[2])
    {
        const float g = r.at(eqG, t), kg = r.at(eqKPlusG, t);
        const CoreTaps<V> c = twoIntegratorStep<false>(x, V(kg), V(g), V(kg * g + 1.0f), s[0], s[1]);
        if constexpr (S == bell)
            return x + (r.at(eqA, t) - 1.0f) * r.at(eqDamping, t) * c.bp;
        else if constexpr (S == highShelf)
            return r.at(eqA, t) * c.hp + r.at(eqSqrtA, t) * r.at(eqDamping, t) * c.bp + c.lp;
        else
            return c.hp + r.at(eqSqrtA, t) * r.at(eqDamping, t) * c.bp + r.at(eqA, t) * c.lp;
    }

    int shape = lowShelf;
};

} // namespace filters
