// Phaser: up to eight first-order all-pass stages on one break frequency, the chain's previous
// output fed back to its input, and the wet signal mixed with the dry one.
#pragma once

#include "RampedFilter.h"

namespace filters {

// The phaser maths, apart from pins. The stereo form gives each channel its own break frequency
// and shares the input gain, feedback and mix.
template <int Channels>
struct PhaserChain : OneShapeFamily {
    using Pins = PhaserPins<Channels>;
    // n, one G per channel, F, m.
    enum { n = 0, firstG = 1, F = firstG + Channels, mix, coefficientCount };
    using Set = float[coefficientCount];
    static constexpr int maxStages = 8;

    struct Channel {
        float stageState[maxStages] = {};
        float feedbackSample = 0.0f; // the chain's output at the previous sample
        bool finite() const { return allFinite(stageState) && std::isfinite(feedbackSample); }
    };

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // The loop decays while |F| < 1. F reaches 1 in size at a feedback of about 5.0115, where
    // 1 / 2^(5 feedback) falls below half a float step under 1 and F rounds to 1, and at about
    // -0.1885, where that reciprocal reaches 2; beyond either point the loop would grow without
    // bound, so F is held at the float just below 1 in size, the closest it comes on its own.
    static constexpr float maxFeedback = 0.99999994f;

    // controls: a pitch per channel, feedback, mix.
    template <int>
    static void design(const float* controls, const SampleRateConstants& limits, Set& v)
    {
        const float b = controls[Channels], q = controls[Channels + 1];
        v[n] = 1.0f / (b + 1.0f);
        for (int c = 0; c < Channels; ++c) {
            const float w = limitCutoff(pitchToHz(controls[c]), limits.cutoffLimit) * limits.piOverSampleRate;
            const float g = fastTan(w);
            v[firstG + c] = g / (g + 1.0f);
        }
        float f = 1.0f - 1.0f / fastExp2(5.0f * b);
        f = q < 0.0f ? -f : f; // a negative mix subtracts the wet signal and turns the feedback too
        v[F] = std::fabs(f) < 1.0f ? f : std::copysign(maxFeedback, f);
        v[mix] = q < -0.5f ? -0.5f : q > 0.5f ? 0.5f : q; // a NaN stays and drops the set
    }

    // stages: how many all-pass stages run, at most maxStages; none for 0 or less.
    template <int>
    static float tick(Channel& s, int c, float x, const Set& v, int stages)
    {
        const int count = stages < maxStages ? stages : maxStages;
        const float G = v[firstG + c];
        const float dry = x * v[n];
        float a = v[F] * s.feedbackSample + dry;
        for (int j = 0; j < count; ++j) {
            const float lp = G * a + s.stageState[j];
            const float e = a - lp;
            a = lp - e; // 2 lp - a: the stage's first-order all-pass
            s.stageState[j] = s.stageState[j] + 2.0f * G * e;
        }
        s.feedbackSample = a;
        return (1.0f - std::fabs(v[mix])) * dry + v[mix] * a;
    }
};

class Phaser final : public MonoRampedFilter<PhaserChain<1>> {};
class PhaserSt final : public StereoRampedFilter<PhaserChain<2>> {};

} // namespace filters
