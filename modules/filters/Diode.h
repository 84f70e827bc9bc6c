// Four-stage diode ladder with coupled stage gains, saturators, estimated resonance feedback and drive; twice the rate below 80 kHz.
#pragma once

#include "DrivenFilter.h"

namespace filters {

// Chain coefficients of one span: the four stage gains (each stage's gain depends on the stages
// after it), the weights of the feedback estimate and the resonance gain.
struct DiodeCoefficients {
    float c[4] = {};              // c1 .. c4
    float feedbackWeight[6] = {}; // c1/2, c2, c3, c3 c4, c2 c3 c4, c1 c2 c3 c4
    float feedbackGain = 0.0f;    // k

    // w: the cutoff as an angle per chain sample, at most 0.139 pi, where every denominator
    // stays well above 0.
    static DiodeCoefficients design(float w, float resonance)
    {
        DiodeCoefficients r;
        r.feedbackGain = 5.0f * resonance;
        const float g = fastTan(w);
        const float G = g / (g + 1.0f);
        const float c3 = G / (1.0f - g * g);
        const float c2 = G / (1.0f - c3 * G);
        const float C = 1.0f / (1.0f - 2.0f * G * c2);
        const float c1 = 2.0f * G * C;
        r.c[0] = c1;
        r.c[1] = c2;
        r.c[2] = c3;
        r.c[3] = G;
        r.feedbackWeight[0] = C * G;
        r.feedbackWeight[1] = c2;
        r.feedbackWeight[2] = c3;
        r.feedbackWeight[3] = c3 * G;
        r.feedbackWeight[4] = c2 * (c3 * G);
        r.feedbackWeight[5] = (c2 * c3 * G) * (2.0f * G * C);
        return r;
    }

    bool finite() const
    {
        bool ok = std::isfinite(feedbackGain);
        for (float x : c)
            ok = ok && std::isfinite(x);
        for (float x : feedbackWeight)
            ok = ok && std::isfinite(x);
        return ok;
    }
};

// One channel of the diode ladder.
struct DiodeChain : FourStageState {
    float tick(float x, const DiodeCoefficients& k, int32_t mode)
    {
        float* s = stageState;
        const float* fw = k.feedbackWeight;
        const float xin = (1.0f + 0.5f * k.feedbackGain) * x;
        // Estimate of the fourth stage's output from the states and the current input; the loop
        // is not solved for u, so no normalising factor.
        const float p3 = fw[2] * s[3] + s[2];
        const float p2 = fw[1] * p3 + s[1];
        const float p1 = fw[0] * p2 + s[0];
        const float estimate = (fw[4] * p1 + fw[5] * xin) + ((k.c[3] * p3 + s[3]) + fw[3] * p2);
        const float u = xin - k.feedbackGain * estimate;
        float y[4];
        float stageIn = u;
        for (int j = 0; j < 4; ++j) {
            const float v = fastTanh(stageIn);
            y[j] = k.c[j] * v + s[j];
            s[j] = s[j] + 2.0f * k.c[j] * (v - y[j]);
            stageIn = y[j];
        }
        return fourStageTap(mode, u, y, y[2]);
    }
};

template <int Channels>
struct DiodeKernel {
    static constexpr int channels = Channels;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::diode(rate); }

    // Cutoff, resonance and mode hold for the span; only the drive gains are ramped. A value
    // that is not finite leaves the previous span's values in place.
    void design(float pitch, float resonance, float drive, int32_t mode, const SampleRateConstants& c)
    {
        const float hz = 11.61875f * fastExp2(10.0f * pitch);
        const DiodeCoefficients next = DiodeCoefficients::design(limitCutoff(hz, c.cutoffLimit) * c.piOverSampleRate, resonance);
        if (next.finite())
            coefficients = next;
        const DriveGains gains = DriveGains::of(drive);
        if (gains.usable())
            driveGains = gains;
        outputMode = mode;
    }

    // Oversampled, the chain ticks twice per sample, on the input and on a zero, and the output
    // is the sum of both results.
    template <bool Oversampled>
    void renderSpan(const float* const* in, float* const* out, int32_t frames)
    {
        const SpanRamp ramp(frames);
        for (int32_t i = 0; i < frames; ++i) {
            const float t = ramp.position(i);
            const float a = SpanRamp::at(driveGains.a, previousDriveGains.a, t);
            const float inverse = SpanRamp::at(driveGains.inverse, previousDriveGains.inverse, t);
            for (int c = 0; c < Channels; ++c) {
                const float y = chain[c].tick(a * in[c][i], coefficients, outputMode);
                if (Oversampled) {
                    const float z = chain[c].tick(0.0f, coefficients, outputMode);
                    out[c][i] = (z + y) * inverse;
                } else {
                    out[c][i] = y * inverse;
                }
            }
        }
        for (DiodeChain& ch : chain)
            ch.clearIfNotFinite();
    }

    void endSpan() { previousDriveGains = driveGains; }

    DiodeCoefficients coefficients;
    DriveGains driveGains;
    DriveGains previousDriveGains;
    DiodeChain chain[Channels];
    int32_t outputMode = 0;
};

class DiodeFilter final : public MonoDrivenFilter<DiodeKernel<1>> {};
class DiodeFilterStereo final : public StereoDrivenFilter<DiodeKernel<2>> {};

} // namespace filters
