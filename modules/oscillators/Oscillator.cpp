// polyBLEP oscillator with saw, pulse, triangle and sine, audio-rate pitch, pulse width, reset
// and phase modulation.
#include "Oscillator.h"

#include "GeneratorGlue.h"
Oscillator::Oscillator()
{
    osc::registerPins(*this, pitch, pulseWidth, reset, phaseMod, output);
}

void Oscillator::handlePinChange()
{
    takeSwitches();
}

template <int Waveform>
void Oscillator::renderWave(int32_t frames)
{
    osc::renderSpan<Waveform>(oscillator, pitch.buffer + spanStart, reset.buffer + spanStart, phaseMod.buffer + spanStart, pulseWidth.buffer + spanStart, output.buffer + spanStart, frames, rate);
}
