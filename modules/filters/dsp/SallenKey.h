// Sallen-Key kernel: two trapezoidal stages in a feedback loop solved within the sample, a soft
// saturator on the solved output, seven responses by where the input is fed in, and drive. The
// resonance raises the feedback towards 32/15 and lowers the input level by half per unit, so
// the loop self-oscillates from a feedback of 2 on.
#pragma once

#include "FilterMaths.h"

namespace filters {

template <int Channels>
struct SallenKeyKernel : ChannelState<Channels, 2> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int stateSize = 2; // the integrators of the two stages
    static constexpr int variants = 8;
    enum { m, G, G2, e, q, drive, inverseDrive, count };

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: mode, 0 .. 6; any other value feeds nothing in (routine 7).
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        return selectorIndex(selector[0], 7, 7);
    }

    // controls: pitch, resonance, drive.
    void design(const float* control, const SampleRateConstants& limits)
    {
        const float resonance = control[1];
        float v[count];
        v[m] = fastExp2(-resonance);
        const float gain = limits.gainOfPitch(control[0]);
        v[G] = gain / (gain + 1.0f);
        v[G2] = v[G] * v[G];
        v[e] = (1.0f - fastExp2(-5.0f * resonance)) * 2.1333334f;
        v[q] = 1.0f / ((v[G2] - v[G]) * v[e] + 1.0f);
        setDriveGains(control[2], v[drive], v[inverseDrive]);
        ramp.take(v);
    }

    // Where the scaled input x' goes: x1 into the first stage, xf into the feedback node, x2
    // into the second stage and the output. mode 0 low-pass, 2 band-pass, 3 and 4 high-pass
    // forms, 1, 5 and 6 mixtures.
    template <int Mode>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        using V = LanesOf<Channels>;
        V s1 = this->lanesAt(0), s2 = this->lanesAt(1);
        const SpanRamp position(frames);
        const RampedSet<count> r(ramp);
        for (int32_t i = 0; i < frames; ++i) {
            const float t = position.position(i);
            const float Gi = r.at(G, t), G2i = r.at(G2, t), ei = r.at(e, t), qi = r.at(q, t);
            const V xd = gather(in, i, V()) * (r.at(drive, t) * r.at(m, t));
            V x1 = 0.0f, xf = 0.0f, x2 = 0.0f;
            if constexpr (Mode == 0) {
                x1 = xd;
            } else if constexpr (Mode == 1) {
                x1 = xd, xf = xd;
            } else if constexpr (Mode == 2) {
                xf = xd;
            } else if constexpr (Mode == 3) {
                xf = -(ei * xd), x2 = xd;
            } else if constexpr (Mode == 4) {
                xf = -((ei + 1.0f) * xd), x2 = xd;
            } else if constexpr (Mode == 5) {
                x1 = xd, xf = -((ei + 1.0f) * xd), x2 = xd;
            } else if constexpr (Mode == 6) {
                x1 = xd, xf = xd - xd * ei, x2 = xd;
            }
            const V u = fastTanh(qi * (Gi * (xf - x2 + x2 * ei + s1) + (G2i * (x1 - xf - x2 * ei) + x2) + s2));
            const V fb = (u + x2) * ei + xf;
            const V y1 = onePoleStage(x1 - fb, V(Gi), s1);
            onePoleStage(y1 + fb - x2, V(Gi), s2);
            scatter(out, i, u * r.at(inverseDrive, t));
        }
        this->setLanesAt(0, s1);
        this->setLanesAt(1, s2);
    }

    int32_t liveState() const { return 2; }
    void endSpan() { ramp.endSpan(); }

    Ramp<count> ramp;
};

} // namespace filters
