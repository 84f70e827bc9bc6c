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
    const osc::SpanInputs span = osc::checkSpan(frames, modIn, pitchIn, syncIn, widthIn, resetIn);
    const bool held = span.held;
    const bool modZero = span.zero;
    for (int32_t i = 0; i < frames; ++i) {
        const float mod = osc::keepFinite(modIn[i], lastMod);
        if (modZero && i > 0)
            out[i] = 0.5f * voice.advance<Waveform, true>(mod, false);
        else if (held && i > 0)
            out[i] = 0.5f * voice.advance<Waveform>(mod, false);
        else
            out[i] = 0.5f * voice.next<Waveform>(10.0f * pitchIn[i], 10.0f * syncIn[i], widthIn[i], resetIn[i], mod, false, rate);
    }
}
