// Through-zero cross-modulation oscillator: a triangle driven by a linear frequency input that
// may go negative, with its corners rounded over one increment while it runs forward.
#include "CrossMod.h"

#include "GeneratorGlue.h"

CrossMod::CrossMod()
{
    osc::registerPins(*this, enable, frequency, reset, phaseOffset, output);
}

int32_t CrossMod::prepare()
{
    const float rate = querySampleRate();
    if (osc::usableSampleRate(rate)) {
        inverseSampleRate = 1.0f / rate;
        nyquist = rate * 0.5f;
    } else {
        // No increment can come from this rate: silence until a later prepare brings one.
        inverseSampleRate = 0.0f;
        nyquist = 0.0f;
    }
    return MpBase2::prepare();
}

void CrossMod::handlePinChange()
{
    if (!enable.updated)
        return;
    if (enable.value)
        setSpanRoutine(&CrossMod::renderOscillator);
    else
        setSpanRoutine(&CrossMod::renderSilence);
    output.reportStreaming(enable.value, -1);
    allowSleep(!enable.value);
}

void CrossMod::renderSilence(int32_t frames)
{
    osc::writeSilence(output.buffer + spanStart, frames);
}

void CrossMod::renderOscillator(int32_t frames)
{
    if (!(nyquist > 0.0f)) {
        renderSilence(frames);
        return;
    }
    float b = increment;
    float previousReset = lastReset;
    float p = phase;
    osc::walkChunks(
        frames,
        [&](osc::Chunk chunk, const float* frequencyIn, const float* resetIn, const float* offsetIn, float* out) {
            osc::renderCrossModChunk(frequencyIn, resetIn, offsetIn, out, chunk.frames, nyquist, inverseSampleRate, b, previousReset, p);
        },
        frequency.buffer + spanStart, reset.buffer + spanStart, phaseOffset.buffer + spanStart, output.buffer + spanStart);
    increment = b;
    lastReset = previousReset;
    phase = p;
}
