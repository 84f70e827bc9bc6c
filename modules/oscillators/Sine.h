// Sine oscillator for phase-modulation patches: a frequency multiplier, a phase offset, the
// product of two modulation inputs and feedback of its own previous sample.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/PmSine.h"

class Sine : public MpBase2 {
public:
    Sine();

    void handlePinChange() override;

    void renderOscillator(int32_t frames);

private:
    BoolInPin enable;
    AudioInPin pitch;
    AudioInPin multiplier;
    AudioInPin reset;
    AudioInPin phaseOffset;
    AudioInPin modDepth;
    AudioInPin modInput;
    AudioInPin feedback;
    AudioOutPin output;

    osc::PmSine sine;
};
