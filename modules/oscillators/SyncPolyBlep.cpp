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
    // Pitch, sync and width held: taken at the first sample, they change nothing after it, and
    // a moving reset only has its edges found.
    const bool resetMoves = !span.held;
    if (span.held || osc::holdsOneValue(frames, pitchIn, syncIn, widthIn)) {
        for (int32_t i = 0; i < frames; ++i) {
            const float mod = osc::keepFinite(modIn[i], lastMod);
            if (i == 0)
                out[i] = 0.5f * voice.next<Waveform>(10.0f * pitchIn[i], 10.0f * syncIn[i], widthIn[i], resetIn[i], mod, false, rate);
            else if (span.zero)
                out[i] = 0.5f * voice.advance<Waveform, true>(mod, false);
            else {
                if (resetMoves && osc::resetEdge(resetIn[i], voice.lastReset))
                    voice.phase = 0.0f;
                out[i] = 0.5f * voice.advance<Waveform>(mod, false);
            }
        }
        return;
    }
    constexpr int32_t chunk = osc::SyncShapeChunk::size;
    float mods[chunk];
    float x[chunk];
    float y[chunk];
    for (int32_t start = 0; start < frames; start += chunk) {
        const int32_t n = frames - start < chunk ? frames - start : chunk;
        for (int32_t i = 0; i < n; ++i) {
            mods[i] = osc::keepFinite(modIn[start + i], lastMod);
            x[i] = 10.0f * pitchIn[start + i];
            y[i] = 10.0f * syncIn[start + i];
        }
        voice.renderMoving<Waveform, false>(x, y, widthIn + start, resetIn + start, mods, out + start, n, false, rate, heldRatio);
    }
}
