// State-variable kernel: the two-integrator core with saturated integrators, drive around it,
// input compensation that falls with the damping, and eight responses. The damping follows the
// resonance and the pitch together, so a high note resonates more than a low one at the same
// resonance setting.
#pragma once

#include "FilterMaths.h"

namespace filters {

enum { svC, svG, svK, svKPlusG, svDrive, svInverseDrive, svCount };

// State per channel: the band-pass integrator, the low-pass one.
template <int Channels>
struct StateVariableKernel : RampedKernel<StateVariableKernel<Channels>, Channels, svCount, 2> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int variants = 8;
    using V = LanesOf<Channels>;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: mode, 1 lp + bp, 2 bp, 3 bp + hp, 4 hp, 5 lp + hp (notch), 6 lp - hp,
    // 7 x' - 2 k bp (all-pass); anything else lp.
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        return selectorIndex(selector[0], variants, 0);
    }

    // Lowest damping argument. Below 0 the damping k grows as 2^(-2 argument) and the input
    // compensation c as 2^(-argument / 2), with nothing else to bound them. A span at a high
    // drive can leave the band-pass integrator holding about g x drive x input; the next span's
    // high-pass then carries k times that state, and a low drive's 1/a scales it up again, so with
    // controls and signal within +-10 the output overflows once k passes about 4e6 (argument
    // -10.5; k would reach 1e38 near -63). Held at -6, k stays below about 8.5e3 and c below about
    // 7.8, which leaves a factor of about 500 to overflow in the worst such sequence. Only a
    // negative resonance (below about -4 at pitch 0.5) or a pitch far below the audio range
    // (below -6.95 at resonance 1) takes the argument there.
    static constexpr float minDamping = -6.0f;

    // controls: pitch, resonance, drive.
    void designSet(const float* control, const SampleRateConstants& limits, float (&v)[svCount]) const
    {
        const float pitch = control[0];
        float d = (pitch + 0.95f) * control[1];
        d = d < 1.9375f ? d : 1.9375f; // keeps k above 0
        d = d > minDamping ? d : minDamping;
        v[svC] = fastExp2(-0.5f * d);
        v[svK] = 2.1333334f * fastExp2(-2.0f * d) - 0.13333334f;
        v[svG] = limits.gainOfPitch(pitch);
        v[svKPlusG] = v[svK] + v[svG];
        setDriveGains(control[2], v[svDrive], v[svInverseDrive]);
    }

    // The low-pass saturator's argument g bp + s2, where s2 = lp + g' bp' from the sample before
    // and |lp|, |bp| <= 1, stays below 3 in size while g <= 0.99 all along the span and the
    // span starts with |s2| <= 2; its limits then do nothing and stay off the sample's path.
    template <int Mode>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        bool within = this->ramp.now[svG] <= 0.99f && this->ramp.previous[svG] <= 0.99f;
        for (const auto& channel : this->state)
            within = within && std::fabs(channel[1]) <= 2.0f; // a NaN is not within
        if (within)
            this->template renderTicks<Mode + variants>(in, out, frames);
        else
            this->template renderTicks<Mode>(in, out, frames);
    }

    // Ticks 0 .. 7 by mode; 8 .. 15 the same with the low-pass argument known within limits.
    template <int Tick, class Set>
    static V tick(const Set& r, float t, V x, V (&s)[2])
    {
        constexpr int Mode = Tick % variants;
        const float g = r.at(svG, t), kg = r.at(svKPlusG, t);
        // The normaliser follows the ramped k + g and g at every sample: ramped by itself it
        // would leave the core unstable part-way through a large change of pitch or damping.
        const float h = 1.0f / (kg * g + 1.0f);
        const V xd = x * (r.at(svDrive, t) * r.at(svC, t));
        const CoreTaps<V> o = twoIntegratorStep<true, (Tick >= variants)>(xd, V(kg), V(g), V(h), s[0], s[1]);
        V y;
        if constexpr (Mode == 1)
            y = o.lp + o.bp;
        else if constexpr (Mode == 2)
            y = o.bp;
        else if constexpr (Mode == 3)
            y = o.bp + o.hp;
        else if constexpr (Mode == 4)
            y = o.hp;
        else if constexpr (Mode == 5)
            y = o.lp + o.hp;
        else if constexpr (Mode == 6)
            y = o.lp - o.hp;
        else if constexpr (Mode == 7)
            y = xd - 2.0f * r.at(svK, t) * o.bp;
        else
            y = o.lp;
        return y * r.at(svInverseDrive, t);
    }
};

} // namespace filters
