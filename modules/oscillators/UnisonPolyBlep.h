// Unison polyBLEP oscillator: up to nine hard-sync polyBLEP voices spread symmetrically in
// pitch around one pitch input and summed without scaling.
#pragma once

#include "SyncPolyBlep.h"

class UnisonPolyBlep : public MpBase2 {
public:
    static constexpr int32_t maxVoices = 9;

    UnisonPolyBlep();

    void handlePinChange() override;
    void renderOscillator(int32_t frames);
    void renderSilence(int32_t frames);

private:
    template <int Waveform>
    void renderWave(int32_t frames);

    BoolInPin enable;
    IntSelectorInPin wave;
    IntSelectorInPin voices;
    AudioInPin pitch;
    AudioInPin detune;
    AudioInPin sync;
    AudioInPin pulseWidth;
    AudioInPin reset;
    AudioInPin phaseMod;
    AudioOutPin output;

    int32_t waveform = 0; // 0 saw, 1 pulse, 2 triangle, 3 sine
    osc::SyncBlepVoice voice[maxVoices];
    int32_t voiceCount = 5;
    osc::EnabledRate rate;
    float detuneScale = 0.020833334f; // neighbours 1/48 octave apart per unit of detune
    float spread = 0.0f;              // offset of voice 0 in detune steps
    float lastMod = 0.0f;             // last finite phaseMod sample
};
