// Diode kernel: a four-stage diode ladder with coupled stage gains, saturators, estimated
// resonance feedback and drive; the chain runs at twice the rate below 80 kHz.
#pragma once

#include "FourStage.h"

namespace filters {

template <int Channels>
struct DiodeKernel : ChannelState<Channels, 4> {
    static constexpr int stateSize = 4; // the four stages
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int variants = 2 * fourStageTaps; // taps at the rate, then oversampled

    // Chain coefficients of one span: the four stage gains (each stage's gain depends on the
    // stages after it), the weights of the feedback estimate and the resonance gain k.
    enum { c1, c2, c3, c4, w0, w1, w2, w3, w4, w5, k, count };

    static SampleRateConstants constants(float rate) { return SampleRateConstants::diode(rate); }

    // selectors: mode. The oversampling of the last prepare is picked up at the next pin event.
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants& rate)
    {
        return (rate.oversampled ? fourStageTaps : 0) + selectorIndex(selector[0], fourStageTaps, 0);
    }

    // controls: pitch, resonance, drive. Cutoff and resonance hold for the span; only the drive
    // gains are ramped. A value that is not finite leaves the previous span's values in place.
    // The cutoff angle per chain sample is at most 0.139 pi, where every denominator stays well
    // above 0.
    void design(const float* control, const SampleRateConstants& rate)
    {
        const float hz = 11.61875f * fastExp2(10.0f * control[0]);
        const float g = fastTan(limitCutoff(hz, rate.cutoffLimit) * rate.piOverSampleRate);
        float v[count];
        v[k] = 5.0f * control[1];
        const float G = g / (g + 1.0f);
        const float C3 = G / (1.0f - g * g);
        const float C2 = G / (1.0f - C3 * G);
        const float C = 1.0f / (1.0f - 2.0f * G * C2);
        v[c1] = 2.0f * G * C;
        v[c2] = C2;
        v[c3] = C3;
        v[c4] = G;
        v[w0] = C * G;
        v[w1] = C2;
        v[w2] = C3;
        v[w3] = C3 * G;
        v[w4] = C2 * (C3 * G);
        v[w5] = (C2 * C3 * G) * (2.0f * G * C);
        chain.take(v);
        float gains[2];
        setDriveGains(control[2], gains[0], gains[1]);
        drive.take(gains);
    }

    // Oversampled, the chain ticks twice per sample, on the input and on a zero, and the output
    // is the sum of both results.
    template <int Variant>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        constexpr int mode = Variant % fourStageTaps;
        constexpr bool oversampled = Variant >= fourStageTaps;
        using V = LanesOf<Channels>;
        const float* n = chain.now;
        const V c[4] = {n[c1], n[c2], n[c3], n[c4]};
        const V fw[6] = {n[w0], n[w1], n[w2], n[w3], n[w4], n[w5]};
        const V kk = n[k];
        const V inputGain = 1.0f + 0.5f * n[k];
        const RampedSet<2> gains(drive);
        runLanes<4>(*this, in, out, frames, [&](float t, V x, V (&s)[4]) {
            const V y = tick<mode>(gains.at(0, t) * x, s, c, fw, kk, inputGain);
            const V inverse = gains.at(1, t);
            if constexpr (oversampled)
                return (tick<mode>(V(0.0f), s, c, fw, kk, inputGain) + y) * inverse;
            else
                return y * inverse;
        });
    }

    int32_t liveState() const { return 4; }
    void endSpan() { drive.endSpan(); }

    Ramp<count> chain; // not ramped: only now is used
    Ramp<2> drive;     // a, 1 / a

private:
    template <int Mode, class V>
    static V tick(V x, V (&s)[4], const V (&c)[4], const V (&fw)[6], V feedbackGain, V inputGain)
    {
        const V xin = inputGain * x;
        // Estimate of the fourth stage's output from the states and the current input; the loop
        // is not solved for u, so no normalising factor.
        const V p3 = fw[2] * s[3] + s[2];
        const V p2 = fw[1] * p3 + s[1];
        const V p1 = fw[0] * p2 + s[0];
        const V estimate = (fw[4] * p1 + fw[5] * xin) + ((c[3] * p3 + s[3]) + fw[3] * p2);
        const V u = xin - feedbackGain * estimate;
        V y[4];
        saturatedStages(u, [&c](int j) { return c[j]; }, s, y); // every c[j] lies within [0, 0.83]
        return fourStageTap<Mode>(u, y, y[2]);
    }
};

} // namespace filters
