// Unison polyBLEP oscillator: up to nine hard-sync polyBLEP voices spread symmetrically in
// pitch around one pitch input and summed without scaling.
#pragma once

#include "SyncPolyBlep.h"

class UnisonPolyBlep : public osc::SwitchedOscillator<UnisonPolyBlep> {
public:
    static constexpr int32_t maxVoices = 9;

    UnisonPolyBlep();

    void handlePinChange() override;

    template <int Waveform>
    void renderWave(int32_t frames);

private:

    IntSelectorInPin voices;
    AudioInPin pitch;
    AudioInPin detune;
    AudioInPin sync;
    AudioInPin pulseWidth;
    AudioInPin reset;
    AudioInPin phaseMod;

    osc::SyncBlepVoice voice[maxVoices];
    osc::HeldSyncRatio heldRatio; // the ratio values of the sync and width the voices share, while they hold
    int32_t voiceCount = 5;
    float detuneScale = 0.020833334f; // neighbours 1/48 octave apart per unit of detune
    float spread = 0.0f;              // offset of voice 0 in detune steps
    float lastMod = 0.0f;             // last finite phaseMod sample
};
