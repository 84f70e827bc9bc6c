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
    constexpr int32_t chunk = osc::SyncShapeChunk::size;
    float mods[chunk];
    float sum[chunk];
    float centre[chunk];
    float step[chunk];
    float x[chunk];
    float y[chunk];
    for (int32_t start = 0; start < frames; start += chunk) {
        const int32_t n = frames - start < chunk ? frames - start : chunk;
        for (int32_t i = 0; i < n; ++i) {
            mods[i] = osc::keepFinite(modIn[start + i], lastMod);
            sum[i] = 0.0f;
        }
        if (inputsHeld) {
            const float heldCentre = 10.0f * pitchIn[0];
            const float heldStep = detuneIn[0] * detuneScale;
            for (int32_t v = 0; v < count; ++v) {
                const float xv = (static_cast<float>(v) + spread) * heldStep + heldCentre;
                if (span.zero)
                    voice[v].renderHeld<Waveform, true, true>(start == 0, xv, 10.0f * syncIn[0], widthIn[0], resetIn + start, false, mods, sum, n, true, rate);
                else
                    voice[v].renderHeld<Waveform, true, false>(start == 0, xv, 10.0f * syncIn[0], widthIn[0], resetIn + start, !span.held, mods, sum, n, true, rate);
            }
        } else {
            for (int32_t i = 0; i < n; ++i) {
                centre[i] = 10.0f * pitchIn[start + i];
                step[i] = detuneIn[start + i] * detuneScale;
                y[i] = 10.0f * syncIn[start + i];
            }
            for (int32_t v = 0; v < count; ++v) {
                const float offset = static_cast<float>(v) + spread;
                for (int32_t i = 0; i < n; ++i)
                    x[i] = offset * step[i] + centre[i];
                voice[v].renderMoving<Waveform, true>(x, y, widthIn + start, resetIn + start, mods, sum, n, true, rate, heldRatio);
            }
        }
        for (int32_t i = 0; i < n; ++i)
            out[start + i] = sum[i];
    }
}
