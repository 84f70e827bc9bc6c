// polyBLEP oscillator with saw, pulse, triangle and sine, audio-rate pitch, pulse width, reset
// and phase modulation.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/PolyBlep.h"

class Oscillator : public MpBase2 {
public:
    Oscillator();

    void handlePinChange() override;

    void renderOscillator(int32_t frames);
    void renderSilence(int32_t frames);

private:
    template <int Waveform>
    void renderWave(int32_t frames);

    BoolInPin enable;
    IntSelectorInPin wave;
    AudioInPin pitch;
    AudioInPin pulseWidth;
    AudioInPin reset;
    AudioInPin phaseMod;
    AudioOutPin output;

    int32_t waveform = 0; // 0 saw, 1 pulse, 2 triangle, 3 sine
    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f;
    float lastOctave = osc::unsetOctave; // unclamped octave value of the last recomputation
    osc::BlepIncrement blep;             // increment, oneMinusIncrement, inverseIncrement
    float lastReset = 0.0f;
    float phase = 0.0f;
    float wavePhase = 0.0f;
};
