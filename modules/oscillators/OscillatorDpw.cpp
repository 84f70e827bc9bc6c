// DPW oscillators: saw and pulse from differentiated parabolic waves, a folded triangle and a
// sine; one free-running, one a master with a hard-synced slave crossfaded at the master's wrap.
#include "OscillatorDpw.h"

#include "GeneratorGlue.h"
#include "dsp/PolyBlep.h"

OscillatorDpw::OscillatorDpw()
{
    osc::registerPins(*this, pitch, reset, phaseMod, pulseWidth, output);
}

void OscillatorDpw::handlePinChange()
{
    // The saw and the pulse take up their memories again at their next sample.
    if (takeSwitches() && waveform <= 1)
        oscillator.ramp.restart();
}

template <int Waveform>
void OscillatorDpw::renderWave(int32_t frames)
{
    osc::renderSpan<Waveform>(oscillator, pitch.buffer + spanStart, reset.buffer + spanStart, phaseMod.buffer + spanStart, pulseWidth.buffer + spanStart, output.buffer + spanStart, frames, rate);
}

OscillatorDpwSync::OscillatorDpwSync()
{
    osc::registerPins(*this, pitch, sync, reset, phaseMod, pulseWidth, output);
}

void OscillatorDpwSync::handlePinChange()
{
    if (takeSwitches() && waveform <= 1) {
        master.restart();
        slave.restart();
    }
}

// x and y are the last finite octave values of pitch and sync, so that a NaN or infinite
// sample of one input never enters the other's recomputation.
void OscillatorDpwSync::updateRatio(float x, float y)
{
    if (x > rate.maxOctave)
        x = rate.maxOctave;
    step.set(osc::fastPow2(x) * osc::baseFrequency, rate);
    // The slave stays at or below half the sample rate.
    if (x + y > rate.maxOctave)
        y = rate.maxOctave - x;
    syncActive = y > 0.0f;
    syncRatio = osc::fastPow2(y);
    slaveScale = step.dpwScale / syncRatio;
}

template <int Waveform>
void OscillatorDpwSync::renderWave(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* syncIn = sync.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* modIn = phaseMod.buffer + spanStart;
    const float* widthIn = pulseWidth.buffer + spanStart;
    float* out = output.buffer + spanStart;
    // The crossfade window is half a slave cycle wide for the saw, a quarter for the others.
    const float windowScale = Waveform == 0 ? 1.0f : 2.0f;

    for (int32_t i = 0; i < frames; ++i) {
        const float x = 10.0f * pitchIn[i];
        const float y = 10.0f * syncIn[i];
        if (osc::takeOctaves(x, y, lastOctave, lastSyncOctave))
            updateRatio(lastOctave, lastSyncOctave);
        if (osc::resetEdge(resetIn[i], lastReset)) {
            phase = 0.0f;
            master.restart();
            slave.restart();
        }
        phase = osc::advancePhase(phase, step.increment);
        const float e = wavePhase = osc::floorFrac(phase + osc::keepFinite(modIn[i], lastMod));

        // The slave runs r times faster and its cycles end exactly at the master's wrap.
        const float r = syncRatio;
        const float slaveOffset = osc::floorFrac(r);
        const float es = osc::floorFrac(r * e - slaveOffset);
        const float width = Waveform == 1 ? osc::keepFinite(widthIn[i], lastWidth) : 0.0f;
        if (Waveform <= 1 && !master.primed) {
            const float ePrevious = osc::floorFrac(e - step.increment);
            master.prime(ePrevious, osc::DpwRamp::lead(width));
            slave.prime(osc::floorFrac(r * ePrevious - slaveOffset), osc::DpwRamp::lead(width));
        }
        float masterValue, slaveValue;
        if (Waveform == 0) {
            masterValue = master.saw(e, step.dpwScale);
            slaveValue = slave.saw(es, slaveScale);
        } else if (Waveform == 1) {
            masterValue = master.pulse(e, width, step.dpwScale);
            slaveValue = slave.pulse(es, width, slaveScale);
        } else if (Waveform == 2) {
            masterValue = osc::foldedTriangle(e);
            slaveValue = osc::foldedTriangle(es);
        } else {
            masterValue = 0.5f * osc::fastSin(3.1415927f * (2.0f * e - 1.0f));
            slaveValue = 0.5f * osc::fastSin(3.1415927f * (2.0f * es - 1.0f));
        }
        if (syncActive) {
            // Around each master wrap the master alone hides the slave's phase jump; the
            // raised cosine takes the output over to the slave away from it. With e in [0, 1)
            // the window lies in 0 .. 1; it is held there all the same, since the fast cosine
            // leaves the float range far outside 0 .. pi and a ratio may be as large as 1e15.
            const float k = windowScale * r;
            const float m = std::fmin(std::fmax(k * std::fabs(2.0f * e - 1.0f) - k + 1.0f, 0.0f), 1.0f);
            const float crossfade = (1.0f - osc::fastCos(3.1415927f * m)) * 0.5f;
            out[i] = (1.0f - crossfade) * slaveValue + crossfade * masterValue;
        } else {
            // Without sync the output is the master; the slave's memories still follow.
            out[i] = masterValue;
        }
    }
}
