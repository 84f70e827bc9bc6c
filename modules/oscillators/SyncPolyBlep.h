// "Velna-Oscillator polyBLEP": one hard-sync polyBLEP voice with saw, pulse, triangle and sine;
// nine such voices make the unison module.
#pragma once

#include "OscillatorEnable.h"
#include "dsp/HardSync.h"

// "Velna-Oscillator polyBLEP": one hard-sync voice with saw, pulse, triangle and sine.
class polyBlep : public osc::SwitchedOscillator<polyBlep> {
public:
    polyBlep();

    void handlePinChange() override;

    template <int Waveform>
    void renderWave(int32_t frames);

private:

    AudioInPin pitch;
    AudioInPin sync;
    AudioInPin pulseWidth;
    AudioInPin reset;
    AudioInPin phaseMod;

    osc::SyncBlepVoice voice;
    osc::HeldSyncRatio heldRatio; // the ratio values of the sync and width while they hold
    float lastMod = 0.0f; // last finite phaseMod sample
};
