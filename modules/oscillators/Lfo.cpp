// Shaped LFO: a skewed sine, a skewed triangle, a pulse of variable width and a smooth random
// wave, each bent by a per-sample shape parameter.
#include "Lfo.h"

#include "GeneratorGlue.h"
#include "dsp/PolyBlep.h"

LFO::LFO()
{
    // Pins take ids in this order, 0 to 7, so the order must match the host's pin layout.
    osc::registerPins(*this, enable, shapePin, pitch, shapeParameter, reset, phaseOffset, bipolar, output);
}

void LFO::handlePinChange()
{
    // Only shapes 0 to 3 are taken; any other selector value keeps the current shape.
    osc::takeSelection(shapePin, 3, shape);
    // The bipolar switch adds no shift when on and 0.5 when off.
    osc::takeBipolar(bipolar, outputShift, 0.0f, 0.5f);
    osc::followEnable(*this, enable.value, output, &LFO::renderLfo);
}

void LFO::renderLfo(int32_t frames)
{
    float* out = output.buffer + spanStart;
    // The span works only while enabled and streaming; otherwise the rate is unusable and
    // startSpan has already written the zeros.
    const osc::SpanRate rate = osc::startSpan(*this, enable.value && output.streaming, out, frames);
    if (!rate.usable)
        return;
    const float* pitchIn = pitch.buffer + spanStart;
    const float* parameterIn = shapeParameter.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    // Engine and wave state are copied into locals and written back after the loop, so phase and
    // shape memory carry across spans.
    osc::PhaseEngine e = engine;
    osc::ShapedWave shaped = wave;
    const int32_t s = shape;
    const float shift = outputShift;
    for (int32_t i = 0; i < frames; ++i) {
        // The increment is updated from this sample's pitch before stepping, so the step and the
        // shape both use the current pitch.
        e.updateIncrement(pitchIn[i], rate.maxOctave, rate.inverseSampleRate);
        e.step(resetIn[i]);
        const float w = osc::floorWavePhase(offsetIn[i], e.phase);
        out[i] = shaped.value(s, w, parameterIn[i], e.increment) + shift;
    }
    engine = e;
    wave = shaped;
}
