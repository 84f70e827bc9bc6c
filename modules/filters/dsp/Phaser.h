// Phaser kernel: up to eight first-order all-pass stages on one break frequency, the chain's
// previous output fed back to its input, and the wet signal mixed with the dry one. The stereo
// form gives each channel its own break frequency and shares the input gain, feedback and mix.
#pragma once

#include "FilterMaths.h"

namespace filters {

// State per channel: the stages, then the chain's output at the previous sample.
template <int Channels>
struct PhaserKernel : RampedKernel<PhaserKernel<Channels>, Channels, Channels + 3, 9> {
    static constexpr int maxStages = 8;
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = Channels + 2;
    static constexpr int variants = maxStages + 1; // how many stages run
    // n, one G per channel, F, m.
    enum { n = 0, firstG = 1, F = firstG + Channels, mix, count };
    static_assert(count == Channels + 3, "the ramp holds n, a G per channel, F and m");
    using V = LanesOf<Channels>;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: stages, at most maxStages; none for 0 or less.
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        const int32_t stages = selector[0];
        return stages < 0 ? 0 : stages < maxStages ? static_cast<int>(stages) : maxStages;
    }

    // The loop decays while |F| < 1. F reaches 1 in size at a feedback of about 5.0115, where
    // 1 / 2^(5 feedback) falls below half a float step under 1 and F rounds to 1, and at about
    // -0.1885, where that reciprocal reaches 2; beyond either point the loop would grow without
    // bound, so F is held at the float just below 1 in size, the closest it comes on its own.
    static constexpr float maxFeedback = 0.99999994f;

    // controls: a pitch per channel, feedback, mix.
    void designSet(const float* control, const SampleRateConstants& limits, float (&v)[count]) const
    {
        const float b = control[Channels], q = control[Channels + 1];
        v[n] = 1.0f / (b + 1.0f);
        for (int c = 0; c < Channels; ++c) {
            const float g = limits.gainOfPitch(control[c]);
            v[firstG + c] = g / (g + 1.0f);
        }
        float f = 1.0f - 1.0f / fastExp2(5.0f * b);
        f = q < 0.0f ? -f : f; // a negative mix subtracts the wet signal and turns the feedback too
        v[F] = std::fabs(f) < 1.0f ? f : std::copysign(maxFeedback, f);
        v[mix] = q < -0.5f ? -0.5f : q > 0.5f ? 0.5f : q; // a NaN stays and drops the set
    }

    template <int Stages, class Set>
    static V tick(const Set& r, float t, V x, V (&s)[maxStages + 1])
    {
        V G;
        if constexpr (Channels == 1)
            G = r.at(firstG, t);
        else
            G = Lanes::of(r.at(firstG, t), r.at(firstG + 1, t));
        const float m = r.at(mix, t);
        const V dry = x * r.at(n, t);
        const V a = allPassChain<Stages>(r.at(F, t) * s[maxStages] + dry, G, s);
        return (1.0f - std::fabs(m)) * dry + m * a;
    }

    // The chain's input a through Stages all-pass stages of gain G; the chain's output is kept
    // as the next sample's feedback.
    template <int Stages>
    static V allPassChain(V a, V G, V (&s)[maxStages + 1])
    {
        for (int j = 0; j < Stages; ++j) {
            const V lp = onePoleStage(a, G, s[j]);
            a = lp - (a - lp); // 2 lp - a: the stage's first-order all-pass
        }
        s[maxStages] = a;
        return a;
    }
};

} // namespace filters
