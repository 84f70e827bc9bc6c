// Through-zero cross-modulation oscillator: a triangle driven by a linear frequency input that
// may go negative, with its corners rounded over one increment while it runs forward.
#include "CrossMod.h"

#include "GeneratorGlue.h"
#include "dsp/PolyBlep.h"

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
    const float* frequencyIn = frequency.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    float* out = output.buffer + spanStart;
    float b = increment;
    float previousReset = lastReset;
    float p = phase;
    for (int32_t i = 0; i < frames; ++i) {
        const float hz = frequencyIn[i] * 10000.0f;
        if (std::isfinite(hz))
            b = (hz < nyquist ? hz : nyquist) * inverseSampleRate;
        if (osc::resetEdge(resetIn[i], previousReset))
            p = 0.0f;
        p = b + p;
        if (p > 1.0f)
            p = p - 1.0f;
        else if (p < 0.0f)
            p = p + 1.0f;
        // Below -1 cycle per sample one upward wrap is not enough; wrap fully.
        if (p < 0.0f)
            p = osc::floorFrac(p);
        out[i] = osc::roundedCrossModTriangle(osc::floorFrac(p + offsetIn[i]), b);
    }
    increment = b;
    lastReset = previousReset;
    phase = p;
}
