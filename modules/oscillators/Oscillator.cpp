// polyBLEP oscillator with saw, pulse, triangle and sine, audio-rate pitch, pulse width, reset
// and phase modulation.
#include "Oscillator.h"

Oscillator::Oscillator()
{
    registerPin(enable);
    registerPin(wave);
    registerPin(pitch);
    registerPin(pulseWidth);
    registerPin(reset);
    registerPin(phaseMod);
    registerPin(output);
}

void Oscillator::handlePinChange()
{
    if (enable.updated) {
        // The rate is read on every enable; the increment follows it at the next pitch change.
        const float rate = enable.value ? querySampleRate() : 0.0f;
        if (enable.value && osc::usableSampleRate(rate)) {
            inverseSampleRate = 1.0f / rate;
            maxOctave = osc::octaveLimit(rate);
            output.reportStreaming(true, -1);
            setSpanRoutine(&Oscillator::renderOscillator);
        } else {
            // Disabled, or a rate no increment can come from: silence until enabled with a
            // usable one.
            output.reportStreaming(false, -1);
            setSpanRoutine(&Oscillator::renderSilence);
        }
    }
    if (wave.updated && wave.value >= 0 && wave.value <= 3)
        waveform = wave.value;
}

void Oscillator::renderSilence(int32_t frames)
{
    osc::writeSilence(output.buffer + spanStart, frames);
}

void Oscillator::renderOscillator(int32_t frames)
{
    // The waveform changes only between spans, so it is chosen once per span.
    switch (waveform) {
    case 0: renderWave<0>(frames); break;
    case 1: renderWave<1>(frames); break;
    case 2: renderWave<2>(frames); break;
    default: renderWave<3>(frames); break;
    }
}

template <int Waveform>
void Oscillator::renderWave(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* widthIn = pulseWidth.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* modIn = phaseMod.buffer + spanStart;
    float* out = output.buffer + spanStart;

    // Locals, so that writes to the output cannot make the compiler reload the state.
    osc::BlepIncrement k = blep;
    float last = lastOctave;
    float previousReset = lastReset;
    float p = phase;
    float e = wavePhase;
    for (int32_t i = 0; i < frames; ++i) {
        const float x = 10.0f * pitchIn[i];
        if (osc::octaveChanged(x, last)) {
            last = x;
            k.set(osc::octaveIncrement(x, maxOctave, inverseSampleRate));
        }
        if (osc::resetEdge(resetIn[i], previousReset))
            p = 0.0f;
        p = osc::advancePhase(p, k.increment);
        e = osc::fastFrac(p + modIn[i]);
        if (Waveform == 0)
            out[i] = osc::blepSaw(e, k);
        else if (Waveform == 1)
            out[i] = osc::blepPulse(e, widthIn[i], k);
        else if (Waveform == 2)
            out[i] = osc::roundedTriangle(e, k);
        else
            out[i] = osc::halfSine(e);
    }
    blep = k;
    lastOctave = last;
    lastReset = previousReset;
    phase = p;
    wavePhase = e;
}
