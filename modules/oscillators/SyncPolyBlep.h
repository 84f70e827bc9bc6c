// "Velna-Oscillator polyBLEP": one hard-sync polyBLEP voice with saw, pulse, triangle and sine;
// nine such voices make the unison module.
#pragma once

#include "OscillatorEnable.h"
#include "dsp/HardSync.h"

// "Velna-Oscillator polyBLEP": one hard-sync voice with saw, pulse, triangle and sine.
class polyBlep : public MpBase2 {
public:
    polyBlep();

    void handlePinChange() override;
    void renderOscillator(int32_t frames);
    void renderSilence(int32_t frames);

private:
    template <int Waveform>
    void renderWave(int32_t frames);

    BoolInPin enable;
    IntSelectorInPin wave;
    AudioInPin pitch;
    AudioInPin sync;
    AudioInPin pulseWidth;
    AudioInPin reset;
    AudioInPin phaseMod;
    AudioOutPin output;

    int32_t waveform = 0; // 0 saw, 1 pulse, 2 triangle, 3 sine
    osc::EnabledRate rate;
    osc::SyncBlepVoice voice;
    float lastMod = 0.0f; // last finite phaseMod sample
};
