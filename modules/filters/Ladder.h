// Four-pole transistor ladder with a saturator before every stage, zero-delay resonance, drive and nine output taps.
#pragma once

#include "DrivenFilter.h"

namespace filters {

// The seven per-span values of the ladder, each ramped by itself across the span.
struct LadderCoefficients {
    enum { G, G2, G3, K, Q, A, InverseA, count };
    float v[count] = {};

    // G = g / (g + 1) of one trapezoidal stage; q solves the feedback loop of the linearised
    // ladder within the sample.
    static LadderCoefficients design(float pitch, float resonance, float drive, const SampleRateConstants& c)
    {
        const float w = limitCutoff(pitchToHz(pitch), c.cutoffLimit) * c.piOverSampleRate;
        const float g = fastTan(w);
        LadderCoefficients r;
        r.v[G] = g / (g + 1.0f);
        r.v[G2] = r.v[G] * r.v[G];
        r.v[G3] = r.v[G2] * r.v[G];
        r.v[K] = 5.0f * resonance;
        r.v[Q] = 1.0f / (r.v[G3] * r.v[G] * r.v[K] + 1.0f);
        const DriveGains gains = DriveGains::of(drive);
        r.v[A] = gains.a;
        r.v[InverseA] = gains.inverse;
        return r;
    }

    bool usable() const
    {
        for (float x : v)
            if (!std::isfinite(x))
                return false;
        return DriveGains{v[A], v[InverseA]}.usable();
    }
};

// One channel: four one-pole stages, each fed through a saturator.
struct LadderChain : FourStageState {
    float tick(float x, float G, float G2, float G3, float k, float q, int32_t mode)
    {
        float* s = stageState;
        // The loop solved for the ladder input with the stages taken as linear; the feedback
        // uses the states of the end of the previous sample.
        const float u = q * ((1.0f + 0.5f * k) * x - k * (G3 * s[0] + G2 * s[1] + G * s[2] + s[3]));
        float y[4];
        float stageIn = u;
        for (int j = 0; j < 4; ++j) {
            const float v = fastTanh(stageIn);
            y[j] = G * v + s[j];
            s[j] = s[j] + 2.0f * G * (v - y[j]);
            stageIn = y[j];
        }
        return fourStageTap(mode, u, y, y[3]);
    }
};

template <int Channels>
struct LadderKernel {
    static constexpr int channels = Channels;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // A set with a non-finite value or an unusable drive gain is dropped: the previous span's
    // set stays.
    void design(float pitch, float resonance, float drive, int32_t mode, const SampleRateConstants& c)
    {
        const LadderCoefficients next = LadderCoefficients::design(pitch, resonance, drive, c);
        if (next.usable())
            coefficients = next;
        outputMode = mode;
    }

    template <bool>
    void renderSpan(const float* const* in, float* const* out, int32_t frames)
    {
        using C = LadderCoefficients;
        const SpanRamp ramp(frames);
        for (int32_t i = 0; i < frames; ++i) {
            const float t = ramp.position(i);
            float v[C::count];
            for (int n = 0; n < C::count; ++n)
                v[n] = SpanRamp::at(coefficients.v[n], previousCoefficients.v[n], t);
            for (int c = 0; c < Channels; ++c) {
                const float x = v[C::A] * in[c][i];
                out[c][i] = chain[c].tick(x, v[C::G], v[C::G2], v[C::G3], v[C::K], v[C::Q], outputMode) * v[C::InverseA];
            }
        }
        for (LadderChain& ch : chain)
            ch.clearIfNotFinite();
    }

    void endSpan() { previousCoefficients = coefficients; }

    LadderCoefficients coefficients;
    LadderCoefficients previousCoefficients;
    LadderChain chain[Channels];
    int32_t outputMode = 0;
};

class LadderFilter final : public MonoDrivenFilter<LadderKernel<1>> {};
class LadderFilterStereo final : public StereoDrivenFilter<LadderKernel<2>> {};

} // namespace filters
