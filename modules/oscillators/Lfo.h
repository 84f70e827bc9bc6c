// Shaped LFO: a skewed sine, a skewed triangle, a pulse of variable width and a smooth random
// wave, each bent by a per-sample shape parameter.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/PhaseEngine.h"
#include "dsp/ShapedWave.h"

class LFO : public MpBase2 {
public:
    LFO();

    void handlePinChange() override;

    void renderLfo(int32_t frames);

private:
    BoolInPin enable;
    IntSelectorInPin shapePin;
    AudioInPin pitch;
    AudioInPin shapeParameter;
    AudioInPin reset;
    AudioInPin phaseOffset;
    BoolInPin bipolar;
    AudioOutPin output;

    int32_t shape = 0; // 0 skewed sine, 1 skewed triangle, 2 pulse, 3 smooth random
    float outputShift = 0.0f;
    osc::PhaseEngine engine{osc::lfoUnsetOctave};
    osc::ShapedWave wave;
};
