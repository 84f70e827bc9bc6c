// Sine oscillator for phase-modulation patches: a frequency multiplier, a phase offset, the
// product of two modulation inputs and feedback of its own previous sample.
#include "Sine.h"

#include "GeneratorGlue.h"
#include "dsp/PolyBlep.h"

namespace {

// Frequency factor of a multiplier sample: ten times it, or one half unless that is above 0.
inline float frequencyFactor(float multiplier)
{
    const float k = multiplier * 10.0f;
    return k > 0.0f ? k : 0.5f;
}

// 0.5 sin(2 pi g) for a phase g in [0, 1]: 0 at g = 0, rising first.
inline float sineOfPhase(float g)
{
    return osc::fastSin(((0.5f - g) * 3.1415927f) * 2.0f) * 0.5f;
}

} // namespace

Sine::Sine()
{
    registerPin(enable);
    registerPin(pitch);
    registerPin(multiplier);
    registerPin(reset);
    registerPin(phaseOffset);
    registerPin(modDepth);
    registerPin(modInput);
    registerPin(feedback);
    registerPin(output);
}

void Sine::handlePinChange()
{
    output.reportStreaming(enable.value, -1);
    setSpanRoutine(&Sine::renderOscillator);
    allowSleep(!enable.value);
}

void Sine::renderOscillator(int32_t frames)
{
    float* out = output.buffer + spanStart;
    const osc::SpanRate rate = osc::workingSpanRate(*this, enable.value && output.streaming);
    if (!rate.usable) {
        osc::writeSilence(out, frames);
        return;
    }
    const float* pitchIn = pitch.buffer + spanStart;
    const float* multiplierIn = multiplier.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    const float* depthIn = modDepth.buffer + spanStart;
    const float* modIn = modInput.buffer + spanStart;
    const float* feedbackIn = feedback.buffer + spanStart;
    osc::PhaseEngine e = engine;
    float lastK = lastMultiplier;
    float previous = previousOutput;
    for (int32_t i = 0; i < frames; ++i) {
        float v = pitchIn[i] * 10.0f;
        const float k = frequencyFactor(multiplierIn[i]);
        // A non-finite octave or factor, or a product beyond the float range, keeps the
        // increment in use.
        const bool changed = v < e.lastOctave || v > e.lastOctave || k < lastK || k > lastK;
        if (changed && std::isfinite(v) && std::isfinite(k)) {
            if (v > rate.maxOctave)
                v = rate.maxOctave;
            const float increment = ((osc::fastPow2(v) * k) * osc::baseFrequency) * rate.inverseSampleRate;
            if (std::isfinite(increment)) {
                e.increment = increment;
                e.lastOctave = v;
                lastK = k;
            }
        }
        e.step(resetIn[i]);
        const float c = osc::floorWavePhase(offsetIn[i], e.phase);
        const float d = feedbackIn[i] * previous + depthIn[i] * modIn[i];
        float g = osc::floorFrac(d) + c;
        if (g > 1.0f)
            g = g - 1.0f;
        const float y = sineOfPhase(g);
        // A non-finite sample (from non-finite inputs) is not fed back, so the feedback path
        // recovers as soon as the inputs are finite again.
        previous = std::isfinite(y) ? y : 0.0f;
        out[i] = y;
    }
    engine = e;
    lastMultiplier = lastK;
    previousOutput = previous;
}
