// Ladder kernel: a four-pole transistor ladder with a saturator before every stage, zero-delay
// resonance, drive and nine output taps.
#pragma once

#include "FourStage.h"

namespace filters {

template <int Channels>
struct LadderKernel : FourStageState<Channels> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int variants = fourStageTaps;
    enum { G, G2, G3, K, Q, A, InverseA, count };

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: mode.
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        return selectorIndex(selector[0], fourStageTaps, 0);
    }

    // controls: pitch, resonance, drive. G = g / (g + 1) of one trapezoidal stage; q solves the
    // feedback loop of the linearised ladder within the sample. Each of the seven values is
    // ramped by itself; a set with a non-finite value or an unusable drive gain is dropped.
    void design(const float* control, const SampleRateConstants& k)
    {
        const float g = k.gainOfPitch(control[0]);
        float v[count];
        v[G] = g / (g + 1.0f);
        v[G2] = v[G] * v[G];
        v[G3] = v[G2] * v[G];
        v[K] = 5.0f * control[1];
        v[Q] = 1.0f / (v[G3] * v[G] * v[K] + 1.0f);
        setDriveGains(control[2], v[A], v[InverseA]);
        ramp.take(v);
    }

    template <int Mode>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        using V = LanesOf<Channels>;
        V s[4];
        this->loadStages(s);
        const SpanRamp position(frames);
        const RampedSet<count> r(ramp);
        for (int32_t i = 0; i < frames; ++i) {
            const float t = position.position(i);
            const V Gi = r.at(G, t), G2i = r.at(G2, t), G3i = r.at(G3, t), k = r.at(K, t), q = r.at(Q, t);
            const V a = r.at(A, t), inverse = r.at(InverseA, t);
            const V x = a * gather(in, i, V());
            // The loop solved for the ladder input with the stages taken as linear; the feedback
            // uses the states of the end of the previous sample.
            const V u = q * ((1.0f + 0.5f * k) * x - k * (G3i * s[0] + G2i * s[1] + Gi * s[2] + s[3]));
            V y[4];
            V stageIn = u;
            for (int j = 0; j < 4; ++j) {
                y[j] = onePoleStage(fastTanh(stageIn), Gi, s[j]);
                stageIn = y[j];
            }
            scatter(out, i, fourStageTap<Mode>(u, y, y[3]) * inverse);
        }
        this->storeStages(s);
    }

    void endSpan() { ramp.endSpan(); }

    Ramp<count> ramp;
};

} // namespace filters
