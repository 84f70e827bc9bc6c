// Hard-sync polyBLEP oscillator: a slave at up to half the sample rate restarted by the master,
// with saw, pulse, triangle and sine, corrected in closed form at every slave step.
#include "SyncPolyBlep.h"

#include "GeneratorGlue.h"
polyBlep::polyBlep()
{
    osc::registerPins(*this, pitch, sync, pulseWidth, reset, phaseMod, output);
}

void polyBlep::handlePinChange()
{
    takeSwitches();
}

template <int Waveform>
void polyBlep::renderWave(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* syncIn = sync.buffer + spanStart;
    const float* widthIn = pulseWidth.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* modIn = phaseMod.buffer + spanStart;
    float* out = output.buffer + spanStart;
    for (int32_t i = 0; i < frames; ++i) {
        voice.update(Waveform, 10.0f * pitchIn[i], 10.0f * syncIn[i], widthIn[i], rate);
        if (osc::resetEdge(resetIn[i], voice.lastReset))
            voice.phase = 0.0f;
        voice.phase = osc::advancePhase(voice.phase, voice.blep.increment);
        const float e = voice.wavePhase = osc::fastFrac(voice.phase + osc::keepFinite(modIn[i], lastMod));
        out[i] = 0.5f * voice.template value<Waveform>(e, false);
    }
}
