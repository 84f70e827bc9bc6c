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
    constexpr int32_t chunk = osc::SyncShapeChunk::size;
    float mods[chunk];
    float x[chunk];
    float y[chunk];
    for (int32_t start = 0; start < frames; start += chunk) {
        const int32_t n = frames - start < chunk ? frames - start : chunk;
        for (int32_t i = 0; i < n; ++i)
            mods[i] = osc::keepFinite(modIn[start + i], lastMod);
        if (span.zero)
            voice.renderHeld<Waveform, false, true>(start == 0, 10.0f * pitchIn[0], 10.0f * syncIn[0], widthIn[0], resetIn[0], mods, out + start, n, false, rate);
        else if (span.held)
            voice.renderHeld<Waveform, false, false>(start == 0, 10.0f * pitchIn[0], 10.0f * syncIn[0], widthIn[0], resetIn[0], mods, out + start, n, false, rate);
        else {
            for (int32_t i = 0; i < n; ++i) {
                x[i] = 10.0f * pitchIn[start + i];
                y[i] = 10.0f * syncIn[start + i];
            }
            voice.renderMoving<Waveform, false>(x, y, widthIn + start, resetIn + start, mods, out + start, n, false, rate);
        }
    }
}
