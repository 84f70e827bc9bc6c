// DPW oscillators: saw and pulse from differentiated parabolic waves, a folded triangle and a
// sine; one free-running, one a master with a hard-synced slave crossfaded at the master's wrap.
#pragma once

#include "OscillatorEnable.h"
#include "dsp/Dpw.h"

class OscillatorDpw : public osc::SwitchedOscillator<OscillatorDpw> {
public:
    OscillatorDpw();

    void handlePinChange() override;

    template <int Waveform>
    void renderWave(int32_t frames);

private:
    AudioInPin pitch;
    AudioInPin reset;
    AudioInPin phaseMod;
    AudioInPin pulseWidth;

    osc::DpwOscillator oscillator;
};

class OscillatorDpwSync : public osc::SwitchedOscillator<OscillatorDpwSync> {
public:
    OscillatorDpwSync();

    void handlePinChange() override;

    template <int Waveform>
    void renderWave(int32_t frames);

private:
    void updateRatio(float x, float y);
    osc::DpwSyncStep currentStep() const;
    void takeSteps(osc::DpwSyncSteps& k, const float* pitchIn, const float* syncIn, int32_t n);
    template <int Waveform>
    float sample(float resetSample, float mod, float widthSample, const osc::DpwSyncStep& k);

    AudioInPin pitch;
    AudioInPin sync;
    AudioInPin reset;
    AudioInPin phaseMod;
    AudioInPin pulseWidth;

    float phase = 0.0f;
    float lastReset = 0.0f;
    bool syncActive = false;
    float lastOctave = osc::unsetOctave;
    osc::DpwIncrement step;
    float lastSyncOctave = osc::unsetOctave;
    float syncRatio = 1.0f;
    float slaveScale = 0.0f;
    osc::DpwRamp master;
    osc::DpwRamp slave;
    float lastMod = 0.0f;
    float lastWidth = 0.0f;
};
