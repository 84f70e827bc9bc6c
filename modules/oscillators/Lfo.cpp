// Shaped LFO: a skewed sine, a skewed triangle, a pulse of variable width and a smooth random
// wave, each bent by a per-sample shape parameter.
#include "Lfo.h"

#include "GeneratorGlue.h"
#include "dsp/PolyBlep.h"

LFO::LFO()
{
    registerPin(enable);
    registerPin(shapePin);
    registerPin(pitch);
    registerPin(shapeParameter);
    registerPin(reset);
    registerPin(phaseOffset);
    registerPin(bipolar);
    registerPin(output);
}

void LFO::handlePinChange()
{
    osc::takeSelection(shapePin, 3, shape);
    if (bipolar.updated)
        outputShift = bipolar.value ? 0.0f : 0.5f;
    output.reportStreaming(enable.value, -1);
    setSpanRoutine(&LFO::renderLfo);
    allowSleep(!enable.value);
}

void LFO::renderLfo(int32_t frames)
{
    float* out = output.buffer + spanStart;
    const osc::SpanRate rate = osc::workingSpanRate(*this, enable.value && output.streaming);
    if (!rate.usable) {
        osc::writeSilence(out, frames);
        return;
    }
    const float* pitchIn = pitch.buffer + spanStart;
    const float* parameterIn = shapeParameter.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    osc::PhaseEngine e = engine;
    osc::ShapedWave shaped = wave;
    const int32_t s = shape;
    const float shift = outputShift;
    for (int32_t i = 0; i < frames; ++i) {
        e.updateIncrement(pitchIn[i], rate.maxOctave, rate.inverseSampleRate);
        e.step(resetIn[i]);
        const float w = osc::floorWavePhase(offsetIn[i], e.phase);
        out[i] = shaped.value(s, w, parameterIn[i], e.increment) + shift;
    }
    engine = e;
    wave = shaped;
}
