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
    float mods[osc::chunkSize];
    if (span.held || osc::holdsOneValue(frames, pitchIn, syncIn, widthIn)) {
        osc::walkChunks(
            frames,
            [&](const osc::Chunk& c, const float* r, const float* m, float* o) __attribute__((always_inline)) {
                for (int32_t i = 0; i < c.frames; ++i)
                    mods[i] = osc::keepFinite(m[i], lastMod);
                const float x = 10.0f * pitchIn[0], y = 10.0f * syncIn[0];
                if (span.zero)
                    voice.renderHeld<Waveform, false, true>(c.first, x, y, widthIn[0], r, false, mods, o, c.frames, false, rate);
                else
                    voice.renderHeld<Waveform, false, false>(c.first, x, y, widthIn[0], r, !span.held, mods, o, c.frames, false, rate);
            },
            resetIn, modIn, out);
        return;
    }
    float x[osc::chunkSize];
    float y[osc::chunkSize];
    osc::walkChunks(
        frames,
        [&](const osc::Chunk& c, const float* p, const float* s, const float* w, const float* r, const float* m, float* o) __attribute__((always_inline)) {
            for (int32_t i = 0; i < c.frames; ++i) {
                mods[i] = osc::keepFinite(m[i], lastMod);
                x[i] = 10.0f * p[i];
                y[i] = 10.0f * s[i];
            }
            voice.renderMoving<Waveform, false>(x, y, w, r, mods, o, c.frames, false, rate, heldRatio);
        },
        pitchIn, syncIn, widthIn, resetIn, modIn, out);
}
