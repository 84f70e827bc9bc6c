// White noise from a per-object generator, and a phasor that puts out the phase engine's
// increment and ramp.
#include "NoisePhasor.h"

#include <cstring>

#include "GeneratorGlue.h"
#include "dsp/PolyBlep.h"

namespace {

// Next state of the 32-bit linear congruential generator, and its low 23 bits as a sample in
// [-0.5, 0.5): the mantissa of a float in [1, 2), less 1.5.
inline float noiseSample(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    const uint32_t bits = (state & 0x7FFFFFu) | 0x3F800000u;
    float value;
    std::memcpy(&value, &bits, 4);
    return value - 1.5f;
}

} // namespace

// ---- Noise ----

Noise::Noise()
{
    osc::registerPins(*this, enable, output);
}

void Noise::handlePinChange()
{
    osc::followEnable(*this, enable.value, output, &Noise::renderNoise);
}

void Noise::renderNoise(int32_t frames)
{
    float* out = output.buffer + spanStart;
    if (!enable.value || !output.streaming) {
        osc::writeSilence(out, frames);
        return;
    }
    uint32_t state = noiseState;
    for (int32_t i = 0; i < frames; ++i)
        out[i] = noiseSample(state);
    noiseState = state;
}

// ---- Phasor ----

Phasor::Phasor()
{
    osc::registerPins(*this, enable, pitch, reset, phaseOffset, bipolar, incrementOut, rampOut);
}

void Phasor::handlePinChange()
{
    osc::takeBipolar(bipolar, outputShift, 0.0f, 0.5f);
    incrementOut.reportStreaming(enable.value, -1);
    osc::followEnable(*this, enable.value, rampOut, &Phasor::renderPhasor);
}

void Phasor::renderPhasor(int32_t frames)
{
    float* incrementOutput = incrementOut.buffer + spanStart;
    float* rampOutput = rampOut.buffer + spanStart;
    const osc::SpanRate rate = osc::startSpan(*this, enable.value && rampOut.streaming, rampOutput, frames);
    if (!rate.usable) {
        osc::writeSilence(incrementOutput, frames);
        return;
    }
    const float* pitchIn = pitch.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* offsetIn = phaseOffset.buffer + spanStart;
    osc::PhaseEngine e = engine;
    const float shift = outputShift;
    for (int32_t i = 0; i < frames; ++i) {
        e.updateIncrement(pitchIn[i], rate.maxOctave, rate.inverseSampleRate);
        e.step(resetIn[i]);
        incrementOutput[i] = e.increment;
        rampOutput[i] = (osc::floorWavePhase(offsetIn[i], e.phase) - 0.5f) + shift;
    }
    engine = e;
}
