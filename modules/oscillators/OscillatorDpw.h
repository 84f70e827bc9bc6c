// DPW oscillators: saw and pulse from differentiated parabolic waves, a folded triangle and a
// sine; one free-running, one a master with a hard-synced slave crossfaded at the master's wrap.
#pragma once

#include "OscillatorEnable.h"
#include "dsp/Dpw.h"

class OscillatorDpw : public MpBase2 {
public:
    OscillatorDpw();

    void handlePinChange() override;
    void renderOscillator(int32_t frames);
    void renderSilence(int32_t frames);

private:
    template <int Waveform>
    void renderWave(int32_t frames);

    BoolInPin enable;
    IntSelectorInPin wave;
    AudioInPin pitch;
    AudioInPin reset;
    AudioInPin phaseMod;
    AudioInPin pulseWidth;
    AudioOutPin output;

    int32_t waveform = 0; // 0 saw, 1 pulse, 2 triangle, 3 sine
    osc::EnabledRate rate;
    float phase = 0.0f;
    float lastReset = 0.0f;
    float lastOctave = osc::unsetOctave;
    osc::DpwIncrement step;
    float wavePhase = 0.0f;
    osc::DpwRamp ramp;
    float lastMod = 0.0f;   // last finite phaseMod sample
    float lastWidth = 0.0f; // last finite pulseWidth sample
};

class OscillatorDpwSync : public MpBase2 {
public:
    OscillatorDpwSync();

    void handlePinChange() override;
    void renderOscillator(int32_t frames);
    void renderSilence(int32_t frames);

private:
    template <int Waveform>
    void renderWave(int32_t frames);
    void updateRatio(float x, float y);

    BoolInPin enable;
    IntSelectorInPin wave;
    AudioInPin pitch;
    AudioInPin sync;
    AudioInPin reset;
    AudioInPin phaseMod;
    AudioInPin pulseWidth;
    AudioOutPin output;

    int32_t waveform = 0;
    osc::EnabledRate rate;
    float phase = 0.0f;
    float lastReset = 0.0f;
    bool syncActive = false;
    float lastOctave = osc::unsetOctave;
    osc::DpwIncrement step;
    float wavePhase = 0.0f;
    float lastSyncOctave = osc::unsetOctave;
    float syncRatio = 1.0f;
    float slaveScale = 0.0f;
    osc::DpwRamp master;
    osc::DpwRamp slave;
    float lastMod = 0.0f;
    float lastWidth = 0.0f;
};
