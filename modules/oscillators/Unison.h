// Unison saw stack: up to 128 plain saws spread symmetrically in pitch around one pitch input,
// summed without scaling; always streaming, never asleep.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/SawStack.h"

class Unison : public MpBase2 {
public:
    Unison();

    int32_t prepare() override;
    void handlePinChange() override;
    void renderUnison(int32_t frames);

private:
    AudioInPin pitch;
    IntInPin voices;
    AudioInPin detune;
    AudioOutPin output;

    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f;
    bool silent = false; // the last rate read was unusable
    osc::SawStack stack;
};
