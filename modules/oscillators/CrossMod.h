// Through-zero cross-modulation oscillator: a triangle driven by a linear frequency input that
// may go negative, with its corners rounded over one increment while it runs forward.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/CrossModTriangle.h"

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
