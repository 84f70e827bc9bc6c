// Simple LFOs on one phase engine: a saw, a five-shape LFO with sample-and-hold, and a triangle
// with one output or two independently offset ones.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/PhaseEngine.h"

class LfoSaw : public MpBase2 {
public:
    LfoSaw();

    void handlePinChange() override;

    void renderLfo(int32_t frames);
    void renderSilence(int32_t frames);

private:
    BoolInPin enable;
    AudioInPin pitch;
    AudioInPin reset;
    AudioInPin phaseOffset;
    AudioOutPin output;

    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f;
    osc::PhaseEngine engine{osc::sawUnsetOctave};
};

class LfoSimple : public MpBase2 {
public:
    LfoSimple();

    void handlePinChange() override;

    void renderLfo(int32_t frames);

private:
    BoolInPin enable;
    IntSelectorInPin shapePin;
    AudioInPin pitch;
    AudioInPin reset;
    AudioInPin phaseOffset;
    BoolInPin bipolar;
    AudioOutPin output;

    int32_t shape = 0; // 0 sine, 1 triangle, 2 saw, 3 square, 4 sample-and-hold
    float lastShapeValue = 0.0f;
    float heldValue = 0.0f;
    float outputShift = 0.0f;
    osc::PhaseEngine engine{osc::lfoUnsetOctave};
};

// The triangle LFO with Channels offsets and outputs sharing one phase.
template <int Channels>
class TriangleLfo : public MpBase2 {
public:
    TriangleLfo();

    void handlePinChange() override;

    void renderLfo(int32_t frames);
    void renderSilence(int32_t frames);

private:
    BoolInPin enable;
    AudioInPin pitch;
    AudioInPin reset;
    AudioInPin phaseOffset[Channels];
    BoolInPin bipolar;
    AudioOutPin output[Channels];

    float outputShift = -0.5f;
    osc::PhaseEngine engine{osc::lfoUnsetOctave};
};

class LfoTriangle : public TriangleLfo<1> {};
class LfoStereo : public TriangleLfo<2> {};
