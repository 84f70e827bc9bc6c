// White noise from a per-object generator, and a phasor that puts out the phase engine's
// increment and ramp.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/PhaseEngine.h"

class Noise : public MpBase2 {
public:
    Noise();

    void handlePinChange() override;

    void renderNoise(int32_t frames);

private:
    BoolInPin enable;
    AudioOutPin output;

    uint32_t noiseState = 0;
};

class Phasor : public MpBase2 {
public:
    Phasor();

    void handlePinChange() override;

    void renderPhasor(int32_t frames);

private:
    BoolInPin enable;
    AudioInPin pitch;
    AudioInPin reset;
    AudioInPin phaseOffset;
    BoolInPin bipolar;
    AudioOutPin incrementOut;
    AudioOutPin rampOut;

    float outputShift = 0.0f;
    osc::PhaseEngine engine{osc::lfoUnsetOctave};
};
