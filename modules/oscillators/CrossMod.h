// Through-zero cross-modulation oscillator: a triangle driven by a linear frequency input that
// may go negative, with its corners rounded over one increment while it runs forward.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/Math.h"

namespace osc {

// The triangle of a wave phase e in [0, 1): 0 at 0, +0.5 at 0.25, 0 at 0.5, -0.5 at 0.75, with
// each corner replaced by a parabola over one increment b when b is positive.
inline float roundedCrossModTriangle(float e, float b)
{
    e = e + e;
    if (e > 1.5f)
        e = e - 2.0f;
    else if (e > 0.5f)
        e = 1.0f - e;
    const float lo = b - 0.5f;
    const float hi = 0.5f - b;
    if (e < lo || e > hi) {
        const float g = e > hi ? (e - hi) / b : (e - lo) / b;
        e = e + (std::fabs(g) * b) * (g * -0.5f);
    }
    return e;
}

} // namespace osc

class CrossMod : public MpBase2 {
public:
    CrossMod();

    int32_t prepare() override;
    void handlePinChange() override;

    void renderOscillator(int32_t frames);
    void renderSilence(int32_t frames);

private:
    BoolInPin enable;
    AudioInPin frequency;
    AudioInPin reset;
    AudioInPin phaseOffset;
    AudioOutPin output;

    float inverseSampleRate = 0.0f;
    float nyquist = 0.0f;
    float increment = 0.0f; // the last finite increment, kept through non-finite frequencies
    float lastReset = 0.0f;
    float phase = 0.0f;
};
