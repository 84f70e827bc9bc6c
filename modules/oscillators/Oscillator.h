// polyBLEP oscillator with saw, pulse, triangle and sine, audio-rate pitch, pulse width, reset
// and phase modulation.
#pragma once

#include "OscillatorEnable.h"
#include "dsp/PolyBlep.h"

class Oscillator : public osc::SwitchedOscillator<Oscillator> {
public:
    Oscillator();

    void handlePinChange() override;

    template <int Waveform>
    void renderWave(int32_t frames);

private:
    AudioInPin pitch;
    AudioInPin pulseWidth;
    AudioInPin reset;
    AudioInPin phaseMod;

    osc::BlepOscillator oscillator;
};
