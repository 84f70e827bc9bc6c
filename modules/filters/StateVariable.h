// State-variable filter: a trapezoidal two-integrator core with saturated integrators, drive
// around it, input compensation that falls with the damping, and eight responses.
#pragma once

#include "RampedFilter.h"

namespace filters {

// The state-variable maths, apart from pins. The damping follows the resonance and the pitch
// together, so a high note resonates more than a low one at the same resonance setting.
template <int Channels>
struct StateVariableChain : OneShapeFamily {
    using Pins = DrivenFilterPins<Channels>;
    enum { c, g, k, kPlusG, drive, inverseDrive, coefficientCount };
    using Set = float[coefficientCount];
    using Channel = TwoIntegratorChannel; // s1 the band-pass integrator, s2 the low-pass one

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // Lowest damping argument. Below 0 the damping k grows as 2^(-2 argument) and the input
    // compensation c as 2^(-argument / 2), with nothing else to bound them. A span at a high
    // drive can leave the band-pass integrator holding about g x drive x input; the next span's
    // high-pass then carries k times that state, and a low drive's 1/a scales it up again, so with
    // controls and signal within +-10 the output overflows once k passes about 4e6 (argument
    // -10.5; k would reach 1e38 near -63). Held at -6, k stays below about 8.5e3 and c below about
    // 7.8, which leaves a factor of about 500 to overflow in the worst such sequence. Only a
    // negative resonance (below about -4 at pitch 0.5) or a pitch far below the audio range
    // (below -6.95 at resonance 1) takes the argument there.
    static constexpr float minDamping = -6.0f;

    // controls: pitch, resonance, drive.
    template <int>
    static void design(const float* controls, const SampleRateConstants& limits, Set& v)
    {
        const float pitch = controls[0], resonance = controls[1], driveIn = controls[2];
        float damping = (pitch + 0.95f) * resonance;
        damping = damping < 1.9375f ? damping : 1.9375f; // keeps k above 0
        damping = damping > minDamping ? damping : minDamping;
        v[c] = fastExp2(-0.5f * damping);
        v[k] = 2.1333334f * fastExp2(-2.0f * damping) - 0.13333334f;
        const float w = limitCutoff(pitchToHz(pitch), limits.cutoffLimit) * limits.piOverSampleRate;
        v[g] = fastTan(w);
        v[kPlusG] = v[k] + v[g];
        setDriveGains(driveIn, v[drive], v[inverseDrive]);
    }

    // mode: 1 lp + bp, 2 bp, 3 bp + hp, 4 hp, 5 lp + hp (notch), 6 lp - hp, 7 x' - 2 k bp
    // (all-pass); anything else lp.
    template <int>
    static float tick(Channel& s, int, float x, const Set& v, int mode)
    {
        // The normaliser follows the ramped k + g and g at every sample: ramped by itself it would
        // leave the core unstable part-way through a large change of pitch or damping.
        const float h = 1.0f / (v[kPlusG] * v[g] + 1.0f);
        const float xd = x * (v[drive] * v[c]);
        const float hp = (xd - v[kPlusG] * s.s1 - s.s2) * h;
        const float bp = fastTanh(v[g] * hp + s.s1);
        s.s1 = bp + v[g] * hp;
        const float lp = fastTanh(v[g] * bp + s.s2);
        s.s2 = lp + v[g] * bp;
        float y;
        switch (mode) {
        case 1: y = lp + bp; break;
        case 2: y = bp; break;
        case 3: y = bp + hp; break;
        case 4: y = hp; break;
        case 5: y = lp + hp; break;
        case 6: y = lp - hp; break;
        case 7: y = xd - 2.0f * v[k] * bp; break;
        default: y = lp; break;
        }
        return y * v[inverseDrive];
    }
};

class StateVariable final : public MonoRampedFilter<StateVariableChain<1>> {};
class SvFilterStereo final : public StereoRampedFilter<StateVariableChain<2>> {};

} // namespace filters
