// White noise from a per-object generator, and a phasor that puts out the phase engine's
// increment and ramp.
#include "NoisePhasor.h"

#include "GeneratorGlue.h"
#include "dsp/Noise.h"
#include "dsp/PolyBlep.h"

// ---- Noise ----

Noise::Noise()
{
    // Pin ids are 0 for enable and 1 for output.
    osc::registerPins(*this, enable, output);
}

void Noise::handlePinChange()
{
    osc::followEnable(*this, enable.value, output, &Noise::renderNoise);
}

void Noise::renderNoise(int32_t frames)
{
    float* out = output.buffer + spanStart;
    // A disabled or non-streaming span writes zeros and leaves noiseState untouched, so the
    // sequence resumes where it stopped.
    if (!enable.value || !output.streaming) {
        osc::writeSilence(out, frames);
        return;
    }
    osc::renderNoise(noiseState, out, frames);
}

// ---- Phasor ----

Phasor::Phasor()
{
    osc::registerPins(*this, enable, pitch, reset, phaseOffset, bipolar, incrementOut, rampOut);
}

void Phasor::handlePinChange()
{
    osc::takeBipolar(bipolar, outputShift, 0.0f, 0.5f);
    // The increment output is reported streaming together with the ramp, which followEnable
    // reports.
    incrementOut.reportStreaming(enable.value, -1);
    osc::followEnable(*this, enable.value, rampOut, &Phasor::renderPhasor);
}

void Phasor::renderPhasor(int32_t frames)
{
    float* incrementOutput = incrementOut.buffer + spanStart;
    float* rampOutput = rampOut.buffer + spanStart;
    // Only the ramp output decides whether the span works. startSpan silences only the ramp, so
    // the increment output is zeroed separately below.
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
        // The ramp is centred by subtracting 0.5 before the shift. For example, a phase of 0.25
        // gives -0.25 when bipolar and 0.25 when unipolar.
        rampOutput[i] = (osc::floorWavePhase(offsetIn[i], e.phase) - 0.5f) + shift;
    }
    // The engine is written back only after a working span, so silent spans leave the phase where
    // it was.
    engine = e;
}
