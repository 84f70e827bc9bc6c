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
    const float* pitchIn = pitch.buffer + spanStart;
    const float* widthIn = pulseWidth.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* modIn = phaseMod.buffer + spanStart;
    float* out = output.buffer + spanStart;
    if (!(osc::holdsOneValue(pitchIn, frames) && osc::holdsOneValue(resetIn, frames)))
        oscillator.render<Waveform>(pitchIn, widthIn, resetIn, modIn, out, frames, rate);
    else if (osc::holdsZero(modIn, frames))
        oscillator.renderHeld<Waveform, true>(pitchIn[0], widthIn, resetIn[0], modIn, out, frames, rate);
    else
        oscillator.renderHeld<Waveform, false>(pitchIn[0], widthIn, resetIn[0], modIn, out, frames, rate);
}
