// Unison polyBLEP oscillator: up to nine hard-sync polyBLEP voices spread symmetrically in
// pitch around one pitch input and summed without scaling.
#include "UnisonPolyBlep.h"

#include "GeneratorGlue.h"
UnisonPolyBlep::UnisonPolyBlep()
{
    osc::registerPins(*this, voices, pitch, detune, sync, pulseWidth, reset, phaseMod, output);
}

void UnisonPolyBlep::handlePinChange()
{
    takeSwitches();
    if (voices.updated) {
        // Stored as it comes; the voice loop stops at the ninth record. The spread follows the
        // value itself, computed without the int overflow that value - 1 would have at the
        // bottom of the range.
        voiceCount = voices.value;
        spread = static_cast<float>(static_cast<int64_t>(voices.value) - 1) * -0.5f;
    }
}

template <int Waveform>
void UnisonPolyBlep::renderWave(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* detuneIn = detune.buffer + spanStart;
    const float* syncIn = sync.buffer + spanStart;
    const float* widthIn = pulseWidth.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* modIn = phaseMod.buffer + spanStart;
    float* out = output.buffer + spanStart;
    const int32_t count = voiceCount < maxVoices ? voiceCount : maxVoices;
    const osc::SpanInputs span = osc::checkSpan(frames, modIn, pitchIn, syncIn, widthIn, resetIn, detuneIn);
    // Pitch, detune, sync and width held: taken at the first sample, they change nothing after
    // it, and a moving reset only has its edges found.
    const bool inputsHeld = span.held || osc::holdsOneValue(frames, pitchIn, syncIn, widthIn, detuneIn);
    // Voice by voice over each chunk: every voice adds its half value to the chunk's sums in
    // voice order, so each sample's sum is formed as a sample-by-sample loop over the voices
    // forms it, and each voice runs with its state in locals. Each voice sees the reset edge
    // against its own last sample, so a voice brought back by a larger count catches an edge
    // that is still high.
    float mods[osc::chunkSize];
    float sum[osc::chunkSize];
    float centre[osc::chunkSize];
    float step[osc::chunkSize];
    float x[osc::chunkSize];
    float y[osc::chunkSize];
    osc::walkChunks(
        frames,
        [&](const osc::Chunk& c, const float* p, const float* d, const float* s, const float* w, const float* r, const float* m, float* o)
            __attribute__((always_inline)) {
                const int32_t n = c.frames;
                for (int32_t i = 0; i < n; ++i) {
                    mods[i] = osc::keepFinite(m[i], lastMod);
                    sum[i] = 0.0f;
                }
                if (inputsHeld) {
                    const float heldCentre = 10.0f * pitchIn[0];
                    const float heldStep = detuneIn[0] * detuneScale;
                    for (int32_t v = 0; v < count; ++v) {
                        const float xv = (static_cast<float>(v) + spread) * heldStep + heldCentre;
                        if (span.zero)
                            voice[v].renderHeld<Waveform, true, true>(c.first, xv, 10.0f * syncIn[0], widthIn[0], r, false, mods, sum, n, true, rate);
                        else
                            voice[v].renderHeld<Waveform, true, false>(c.first, xv, 10.0f * syncIn[0], widthIn[0], r, !span.held, mods, sum, n, true, rate);
                    }
                } else {
                    for (int32_t i = 0; i < n; ++i) {
                        centre[i] = 10.0f * p[i];
                        step[i] = d[i] * detuneScale;
                        y[i] = 10.0f * s[i];
                    }
                    for (int32_t v = 0; v < count; ++v) {
                        const float offset = static_cast<float>(v) + spread;
                        for (int32_t i = 0; i < n; ++i)
                            x[i] = offset * step[i] + centre[i];
                        voice[v].renderMoving<Waveform, true>(x, y, w, r, mods, sum, n, true, rate, heldRatio);
                    }
                }
                for (int32_t i = 0; i < n; ++i)
                    o[i] = sum[i];
            },
        pitchIn, detuneIn, syncIn, widthIn, resetIn, modIn, out);
}
