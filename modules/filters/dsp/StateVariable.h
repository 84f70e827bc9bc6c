// State-variable kernel: the two-integrator core with saturated integrators, drive around it,
// input compensation that falls with the damping, and eight responses. The damping follows the
// resonance and the pitch together, so a high note resonates more than a low one at the same
// resonance setting.
#pragma once

#include "FilterMaths.h"

namespace filters {

template <int Channels>
struct StateVariableKernel : ChannelState<Channels, 2> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int stateSize = 2; // the band-pass integrator, the low-pass one
    static constexpr int variants = 8;
    enum { c, g, k, kPlusG, drive, inverseDrive, count };

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: mode, 1 lp + bp, 2 bp, 3 bp + hp, 4 hp, 5 lp + hp (notch), 6 lp - hp,
    // 7 x' - 2 k bp (all-pass); anything else lp.
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        return selectorIndex(selector[0], variants, 0);
    }

    // controls: pitch, resonance, drive.
    void design(const float* control, const SampleRateConstants& limits)
    {
        const float pitch = control[0];
        float v[count];
        float d = (pitch + 0.95f) * control[1];
        d = d < 1.9375f ? d : 1.9375f; // keeps k above 0; no lower bound
        v[c] = fastExp2(-0.5f * d);
        v[k] = 2.1333334f * fastExp2(-2.0f * d) - 0.13333334f;
        v[g] = limits.gainOfPitch(pitch);
        v[kPlusG] = v[k] + v[g];
        setDriveGains(control[2], v[drive], v[inverseDrive]);
        ramp.take(v);
    }

    template <int Mode>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        using V = LanesOf<Channels>;
        V s1 = this->lanesAt(0), s2 = this->lanesAt(1);
        const SpanRamp position(frames);
        const RampedSet<count> r(ramp);
        for (int32_t i = 0; i < frames; ++i) {
            const float t = position.position(i);
            const float gi = r.at(g, t), kg = r.at(kPlusG, t);
            // The normaliser follows the ramped k + g and g at every sample: ramped by itself it
            // would leave the core unstable part-way through a large change of pitch or damping.
            const float h = 1.0f / (kg * gi + 1.0f);
            const V xd = gather(in, i, V()) * (r.at(drive, t) * r.at(c, t));
            const CoreTaps<V> s = twoIntegratorStep<true>(xd, V(kg), V(gi), V(h), s1, s2);
            V y;
            if constexpr (Mode == 1)
                y = s.lp + s.bp;
            else if constexpr (Mode == 2)
                y = s.bp;
            else if constexpr (Mode == 3)
                y = s.bp + s.hp;
            else if constexpr (Mode == 4)
                y = s.hp;
            else if constexpr (Mode == 5)
                y = s.lp + s.hp;
            else if constexpr (Mode == 6)
                y = s.lp - s.hp;
            else if constexpr (Mode == 7)
                y = xd - 2.0f * r.at(k, t) * s.bp;
            else
                y = s.lp;
            scatter(out, i, y * r.at(inverseDrive, t));
        }
        this->setLanesAt(0, s1);
        this->setLanesAt(1, s2);
    }

    int32_t liveState() const { return 2; }
    void endSpan() { ramp.endSpan(); }

    Ramp<count> ramp;
};

} // namespace filters
