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
    const bool held = span.held;
    const bool modZero = span.zero;
    for (int32_t i = 0; i < frames; ++i) {
        const float centre = 10.0f * pitchIn[i];
        const float step = detuneIn[i] * detuneScale;
        const float y = 10.0f * syncIn[i];
        const float mod = osc::keepFinite(modIn[i], lastMod);
        float sum = 0.0f;
        // Each voice sees the reset edge against its own last sample, so a voice brought back
        // by a larger count catches an edge that is still high.
        for (int32_t v = 0; v < count; ++v) {
            if (modZero && i > 0)
                sum += 0.5f * voice[v].advance<Waveform, true>(mod, true);
            else if (held && i > 0)
                sum += 0.5f * voice[v].advance<Waveform>(mod, true);
            else
                sum += 0.5f * voice[v].next<Waveform>((static_cast<float>(v) + spread) * step + centre, y, widthIn[i], resetIn[i], mod, true, rate);
        }
        out[i] = sum;
    }
}
