// Ladder kernel: a four-pole transistor ladder with a saturator before every stage, zero-delay
// resonance, drive and nine output taps.
#pragma once

#include "FourStage.h"

namespace filters {

enum { ladderG, ladderG2, ladderG3, ladderK, ladderQ, ladderA, ladderInverseA, ladderCount };

// State per channel: the four stages.
template <int Channels>
struct LadderKernel : RampedKernel<LadderKernel<Channels>, Channels, ladderCount, 4> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int variants = fourStageTaps;
    using V = LanesOf<Channels>;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: mode.
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        return selectorIndex(selector[0], fourStageTaps, 0);
    }

    // controls: pitch, resonance, drive. G = g / (g + 1) of one trapezoidal stage; q solves the
    // feedback loop of the linearised ladder within the sample.
    void designSet(const float* control, const SampleRateConstants& limits, float (&v)[ladderCount]) const
    {
        const float g = limits.gainOfPitch(control[0]);
        v[ladderG] = g / (g + 1.0f);
        v[ladderG2] = v[ladderG] * v[ladderG];
        v[ladderG3] = v[ladderG2] * v[ladderG];
        v[ladderK] = 5.0f * control[1];
        v[ladderQ] = 1.0f / (v[ladderG3] * v[ladderG] * v[ladderK] + 1.0f);
        setDriveGains(control[2], v[ladderA], v[ladderInverseA]);
    }

    template <int Mode, class Set>
    static V tick(const Set& r, float t, V input, V (&s)[4])
    {
        const V G = r.at(ladderG, t), G2 = r.at(ladderG2, t), G3 = r.at(ladderG3, t);
        const V k = r.at(ladderK, t), q = r.at(ladderQ, t);
        const V x = r.at(ladderA, t) * input;
        // The loop solved for the ladder input with the stages taken as linear; the feedback
        // uses the states of the end of the previous sample.
        const V u = q * ((1.0f + 0.5f * k) * x - k * (G3 * s[0] + G2 * s[1] + G * s[2] + s[3]));
        V y[4];
        saturatedStages(u, [G](int) { return G; }, s, y);
        return fourStageTap<Mode>(u, y, y[3]) * r.at(ladderInverseA, t);
    }
};

} // namespace filters
