// Sallen-Key kernel: two trapezoidal stages in a feedback loop solved within the sample, a soft
// saturator on the solved output, seven responses by where the input is fed in, and drive. The
// resonance raises the feedback towards 32/15 and lowers the input level by half per unit, so
// the loop self-oscillates from a feedback of 2 on.
#pragma once

#include "FilterMaths.h"

namespace filters {

enum { skM, skG, skG2, skE, skQ, skDrive, skInverseDrive, skCount };

// State per channel: the integrators of the two stages.
template <int Channels>
struct SallenKeyKernel : RampedKernel<SallenKeyKernel<Channels>, Channels, skCount, 2> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 3;
    static constexpr int variants = 8;
    using V = LanesOf<Channels>;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: mode, 0 .. 6; any other value feeds nothing in (routine 7).
    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        return selectorIndex(selector[0], 7, 7);
    }

    // controls: pitch, resonance, drive.
    void designSet(const float* control, const SampleRateConstants& limits, float (&v)[skCount]) const
    {
        const float resonance = control[1];
        v[skM] = fastExp2(-resonance);
        const float gain = limits.gainOfPitch(control[0]);
        v[skG] = gain / (gain + 1.0f);
        v[skG2] = v[skG] * v[skG];
        v[skE] = (1.0f - fastExp2(-5.0f * resonance)) * 2.1333334f;
        v[skQ] = 1.0f / ((v[skG2] - v[skG]) * v[skE] + 1.0f);
        setDriveGains(control[2], v[skDrive], v[skInverseDrive]);
    }

    // Where the scaled input x' goes: x1 into the first stage, xf into the feedback node, x2
    // into the second stage and the output. mode 0 low-pass, 2 band-pass, 3 and 4 high-pass
    // forms, 1, 5 and 6 mixtures.
    template <int Mode, class Set>
    static V tick(const Set& r, float t, V x, V (&s)[2])
    {
        const float G = r.at(skG, t), G2 = r.at(skG2, t), e = r.at(skE, t), q = r.at(skQ, t);
        const V xd = x * (r.at(skDrive, t) * r.at(skM, t));
        V x1 = 0.0f, xf = 0.0f, x2 = 0.0f;
        if constexpr (Mode == 0) {
            x1 = xd;
        } else if constexpr (Mode == 1) {
            x1 = xd, xf = xd;
        } else if constexpr (Mode == 2) {
            xf = xd;
        } else if constexpr (Mode == 3) {
            xf = -(e * xd), x2 = xd;
        } else if constexpr (Mode == 4) {
            xf = -((e + 1.0f) * xd), x2 = xd;
        } else if constexpr (Mode == 5) {
            x1 = xd, xf = -((e + 1.0f) * xd), x2 = xd;
        } else if constexpr (Mode == 6) {
            x1 = xd, xf = xd - xd * e, x2 = xd;
        }
        const V u = fastTanh(q * (G * (xf - x2 + x2 * e + s[0]) + (G2 * (x1 - xf - x2 * e) + x2) + s[1]));
        // Where x2 and xf are both +0 (low-pass and nothing fed), u + x2 could only turn a -0
        // into +0, and the sign of that zero is lost when + xf rounds the product to +0 anyway:
        // the sum is left out of the sample's path.
        const V fb = Mode == 0 || Mode == 7 ? u * e + xf : (u + x2) * e + xf;
        const V y1 = onePoleStage(x1 - fb, V(G), s[0]);
        onePoleStage(y1 + fb - x2, V(G), s[1]);
        return u * r.at(skInverseDrive, t);
    }
};

} // namespace filters
