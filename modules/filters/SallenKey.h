// Sallen-Key filter: two trapezoidal stages in a feedback loop solved within the sample, a soft
// saturator on the solved output, seven responses by where the input is fed in, and drive.
#pragma once

#include "RampedFilter.h"

namespace filters {

// The Sallen-Key maths, apart from pins. The resonance raises the feedback towards 32/15 and
// lowers the input level by half per unit, so the loop self-oscillates from a feedback of 2 on.
template <int Channels>
struct SallenChain : OneShapeFamily {
    using Pins = DrivenFilterPins<Channels>;
    enum { m, G, G2, e, q, drive, inverseDrive, coefficientCount };
    using Set = float[coefficientCount];
    using Channel = TwoIntegratorChannel; // s1 and s2 the integrators of the two stages

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // controls: pitch, resonance, drive.
    template <int>
    static void design(const float* controls, const SampleRateConstants& limits, Set& v)
    {
        const float pitch = controls[0], resonance = controls[1], driveIn = controls[2];
        v[m] = fastExp2(-resonance);
        const float w = limitCutoff(pitchToHz(pitch), limits.cutoffLimit) * limits.piOverSampleRate;
        const float g = fastTan(w);
        v[G] = g / (g + 1.0f);
        v[G2] = v[G] * v[G];
        v[e] = (1.0f - fastExp2(-5.0f * resonance)) * 2.1333334f;
        v[q] = 1.0f / ((v[G2] - v[G]) * v[e] + 1.0f);
        setDriveGains(driveIn, v[drive], v[inverseDrive]);
    }

    // Where the scaled input x' goes: x1 into the first stage, xf into the feedback node, x2
    // into the second stage and the output. mode 0 low-pass, 2 band-pass, 3 and 4 high-pass
    // forms, 1, 5 and 6 mixtures; any other value feeds nothing in.
    template <int>
    static float tick(Channel& s, int, float x, const Set& v, int mode)
    {
        const float xd = x * (v[drive] * v[m]);
        float x1 = 0.0f, xf = 0.0f, x2 = 0.0f;
        switch (mode) {
        case 0: x1 = xd; break;
        case 1: x1 = xd, xf = xd; break;
        case 2: xf = xd; break;
        case 3: xf = -(v[e] * xd), x2 = xd; break;
        case 4: xf = -((v[e] + 1.0f) * xd), x2 = xd; break;
        case 5: x1 = xd, xf = -((v[e] + 1.0f) * xd), x2 = xd; break;
        case 6: x1 = xd, xf = xd - xd * v[e], x2 = xd; break;
        default: break;
        }
        const float u = fastTanh(v[q] * (v[G] * (xf - x2 + x2 * v[e] + s.s1) + (v[G2] * (x1 - xf - x2 * v[e]) + x2) + s.s2));
        const float fb = (u + x2) * v[e] + xf;
        const float y1 = (x1 - fb) * v[G] + s.s1;
        s.s1 = s.s1 + 2.0f * v[G] * (x1 - fb - y1);
        const float v2 = y1 + fb - x2;
        const float y2 = v2 * v[G] + s.s2;
        s.s2 = s.s2 + 2.0f * v[G] * (v2 - y2);
        return u * v[inverseDrive];
    }
};

class SallenKeyFilter final : public MonoRampedFilter<SallenChain<1>> {};
class SallenKeyFilterStereo final : public StereoRampedFilter<SallenChain<2>> {};

} // namespace filters
