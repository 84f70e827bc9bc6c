// EQ kernel: a linear two-integrator core mixed into a low shelf, a bell or a high shelf, with
// centre or corner frequency, sharpness and linear gain from audio inputs. The bell's damping is
// divided by the square root of its gain, so that its output at the centre is exactly the gain;
// each shelf moves its corner by the fourth root of the gain, so that the gain at the corner is
// half the shelf's in decibels.
#pragma once

#include "FilterMaths.h"

namespace filters {

template <int Channels>
struct EqKernel : ChannelState<Channels, 2> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int stateSize = 2; // the band-pass integrator, the low-pass one
    enum Shape { lowShelf, bell, highShelf, variants };
    enum { g, A, sqrtA, damping, kPlusG, count };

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
    void design(const float* control, const SampleRateConstants& k)
    {
        float v[count];
        for (int n = 0; n < count; ++n)
            v[n] = ramp.now[n];
        const float d = fastExp2(withinOctaves(1.0f - 10.0f * control[1]));
        v[A] = fastExp2(withinOctaves(10.0f * control[2]));
        const float g0 = k.gainOfPitch(control[0]);
        if (shape == bell) {
            v[g] = g0;
            v[damping] = d / std::sqrt(v[A]);
        } else {
            v[sqrtA] = std::sqrt(v[A]);
            const float corner = std::sqrt(v[sqrtA]);
            v[g] = shape == highShelf ? g0 * corner : g0 * (1.0f / corner);
            v[damping] = d;
        }
        v[kPlusG] = v[damping] + v[g];
        ramp.take(v);
    }

    template <int S>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        using V = LanesOf<Channels>;
        V s1 = this->lanesAt(0), s2 = this->lanesAt(1);
        const SpanRamp position(frames);
        const RampedSet<count> r(ramp);
        for (int32_t i = 0; i < frames; ++i) {
            const float t = position.position(i);
            const float gi = r.at(g, t), kg = r.at(kPlusG, t);
            const V x = gather(in, i, V());
            const CoreTaps<V> c = twoIntegratorStep<false>(x, V(kg), V(gi), V(kg * gi + 1.0f), s1, s2);
            V y;
            if constexpr (S == bell)
                y = x + (r.at(A, t) - 1.0f) * r.at(damping, t) * c.bp;
            else if constexpr (S == highShelf)
                y = r.at(A, t) * c.hp + r.at(sqrtA, t) * r.at(damping, t) * c.bp + c.lp;
            else
                y = c.hp + r.at(sqrtA, t) * r.at(damping, t) * c.bp + r.at(A, t) * c.lp;
            scatter(out, i, y);
        }
        this->setLanesAt(0, s1);
        this->setLanesAt(1, s2);
    }

    int32_t liveState() const { return 2; }
    void endSpan() { ramp.endSpan(); }

    Ramp<count> ramp;
    int shape = lowShelf;
};

} // namespace filters
