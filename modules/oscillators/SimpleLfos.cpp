// Simple LFOs on one phase engine: a saw, a five-shape LFO with sample-and-hold, and a triangle
// with one output or two independently offset ones.
#include "SimpleLfos.h"

#include "GeneratorGlue.h"
#include "dsp/PolyBlep.h"

namespace {

// Triangle of a wave phase w: 1 at w = 0, 0 at w = 0.5, 1 at w = 1.
inline float unipolarTriangle(float w)
{
    return std::fabs(0.5f - w) * 2.0f;
}

// Sample-and-hold state of the five-shape LFO.
struct HeldRandom {
    float lastShapeValue;
    float heldValue;

    // Draws when d = 0.5 - w rises, that is when the wave phase falls (a wrap, a reset, an
    // offset moving back).
    float next(float d)
    {
        if (d > lastShapeValue)
            heldValue = osc::sharedRandomBipolar();
        lastShapeValue = d;
        return heldValue;
    }
};

// One sample of shape 0-3 from d = 0.5 - w, with w in (-1, 1].
inline float simpleShape(int32_t shape, float d)
{
    switch (shape) {
    case 0:
        // sin(2 pi w); d above 0.5 comes only from a negative offset and is taken a cycle down
        // into the sine's domain.
        return osc::fastSin((d > 0.5f ? d - 1.0f : d) * 6.2831855f) * 0.5f;
    case 1: return std::fabs(d) * 2.0f - 0.5f;
    case 2: return d;
    case 3: return d > 0.0f ? 0.5f : -0.5f;
    default: return 0.0f;
    }
}

} // namespace

// ---- LfoSaw ----

LfoSaw::LfoSaw()
{
    osc::registerPins(*this, enable, pitch, reset, phaseOffset, output);
}

void LfoSaw::handlePinChange()
{
    bool working = false;
    if (enable.value) {
        const osc::SpanRate rate(querySampleRate());
        if (rate.usable) {
            inverseSampleRate = rate.inverseSampleRate;
            maxOctave = rate.maxOctave;
            working = true;
        }
    }
    // A rate no increment can come from silences the saw like a disable, until a usable one
    // arrives with the next pin change.
    if (working)
        setSpanRoutine(&LfoSaw::renderLfo);
    else
        setSpanRoutine(&LfoSaw::renderSilence);
    output.reportStreaming(working, -1);
    allowSleep(!working);
}

void LfoSaw::renderSilence(int32_t frames)
{
    osc::writeSilence(output.buffer + spanStart, frames);
}

void LfoSaw::renderLfo(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    float* out = output.buffer + spanStart;
    osc::PhaseEngine e = engine;
    for (int32_t i = 0; i < frames; ++i) {
        e.updateIncrement<false>(pitchIn[i], maxOctave, inverseSampleRate);
        e.step(resetIn[i]);
        out[i] = osc::truncatedWavePhase(offsetIn[i], e.phase) - 0.5f;
    }
    engine = e;
}

// ---- LfoSimple ----

LfoSimple::LfoSimple()
{
    osc::registerPins(*this, enable, shapePin, pitch, reset, phaseOffset, bipolar, output);
}

void LfoSimple::handlePinChange()
{
    osc::takeSelection(shapePin, 4, shape);
    osc::takeBipolar(bipolar, outputShift, 0.0f, 0.5f);
    osc::followEnable(*this, enable.value, output, &LfoSimple::renderLfo);
}

void LfoSimple::renderLfo(int32_t frames)
{
    float* out = output.buffer + spanStart;
    const osc::SpanRate rate = osc::startSpan(*this, enable.value && output.streaming, out, frames);
    if (!rate.usable)
        return;
    const float* pitchIn = pitch.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    osc::PhaseEngine e = engine;
    HeldRandom held{lastShapeValue, heldValue};
    const int32_t s = shape;
    const float shift = outputShift;
    for (int32_t i = 0; i < frames; ++i) {
        e.updateIncrement(pitchIn[i], rate.maxOctave, rate.inverseSampleRate);
        e.step(resetIn[i]);
        const float d = 0.5f - osc::truncatedWavePhase(offsetIn[i], e.phase);
        const float y = s == 4 ? held.next(d) : simpleShape(s, d);
        out[i] = y + shift;
    }
    engine = e;
    lastShapeValue = held.lastShapeValue;
    heldValue = held.heldValue;
}

// ---- LfoTriangle and LfoStereo ----

template <int Channels>
TriangleLfo<Channels>::TriangleLfo()
{
    osc::registerPins(*this, enable, pitch, reset);
    for (auto& pin : phaseOffset)
        registerPin(pin);
    registerPin(bipolar);
    for (auto& pin : output)
        registerPin(pin);
}

template <int Channels>
void TriangleLfo<Channels>::handlePinChange()
{
    osc::takeBipolar(bipolar, outputShift, -0.5f, 0.0f);
    for (auto& pin : output)
        pin.reportStreaming(enable.value, -1);
    if (enable.value)
        this->setSpanRoutine(&TriangleLfo::renderLfo);
    else
        this->setSpanRoutine(&TriangleLfo::renderSilence);
    allowSleep(!enable.value);
}

template <int Channels>
void TriangleLfo<Channels>::renderSilence(int32_t frames)
{
    for (auto& pin : output)
        osc::writeSilence(pin.buffer + spanStart, frames);
}

template <int Channels>
void TriangleLfo<Channels>::renderLfo(int32_t frames)
{
    const osc::SpanRate rate(querySampleRate());
    if (!rate.usable) {
        renderSilence(frames);
        return;
    }
    const float* pitchIn = pitch.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn[Channels];
    float* out[Channels];
    for (int c = 0; c < Channels; ++c) {
        offsetIn[c] = phaseOffset[c].buffer + spanStart;
        out[c] = output[c].buffer + spanStart;
    }
    osc::PhaseEngine e = engine;
    const float shift = outputShift;
    for (int32_t i = 0; i < frames; ++i) {
        e.updateIncrement(pitchIn[i], rate.maxOctave, rate.inverseSampleRate);
        e.step(resetIn[i]);
        for (int c = 0; c < Channels; ++c)
            out[c][i] = unipolarTriangle(osc::truncatedWavePhase(offsetIn[c][i], e.phase)) + shift;
    }
    engine = e;
}

template class TriangleLfo<1>;
template class TriangleLfo<2>;
