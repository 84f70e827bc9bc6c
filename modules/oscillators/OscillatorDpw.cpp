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

osc::DpwSyncStep OscillatorDpwSync::currentStep() const
{
    osc::DpwSyncStep k;
    k.increment = step.increment;
    k.dpwScale = step.dpwScale;
    k.syncRatio = syncRatio;
    k.slaveScale = slaveScale;
    k.active = syncActive ? 1.0f : 0.0f;
    return k;
}

// The steps of a chunk of moving samples, as updateRatio would leave them at each sample: the
// octave values taken sample by sample (a cheap serial pass), the steps of every sample formed
// from them four at a time, and where a sample takes no change, the last step in its place.
void OscillatorDpwSync::takeSteps(osc::DpwSyncSteps& k, const float* pitchIn, const float* syncIn, int32_t n)
{
    alignas(16) float x[osc::chunkSize], y[osc::chunkSize];
    bool changes[osc::chunkSize];
    bool everyChange = true;
    for (int32_t i = 0; i < n; ++i) {
        changes[i] = osc::takeOctaves(10.0f * pitchIn[i], 10.0f * syncIn[i], lastOctave, lastSyncOctave);
        everyChange = everyChange && changes[i];
        x[i] = lastOctave;
        y[i] = lastSyncOctave;
    }
    for (int32_t i = n; i % 4; ++i) {
        x[i] = x[n - 1];
        y[i] = y[n - 1];
    }
    for (int32_t i = 0; i < n; i += 4)
        k.form(i, _mm_load_ps(x + i), _mm_load_ps(y + i), rate);
    osc::DpwSyncStep current = currentStep();
    for (int32_t i = 0; i < n && !everyChange; ++i) {
        if (changes[i])
            current = k.at(i);
        else
            k.put(i, current);
    }
    current = k.at(n - 1);
    step.increment = current.increment;
    step.dpwScale = current.dpwScale;
    syncRatio = current.syncRatio;
    slaveScale = current.slaveScale;
    syncActive = current.active != 0.0f;
}

// One sample after the pitch and sync are taken, with k the step they give.
template <int Waveform>
float OscillatorDpwSync::sample(float resetSample, float mod, float widthSample, const osc::DpwSyncStep& k)
{
    // The crossfade window is half a slave cycle wide for the saw, a quarter for the others.
    const float windowScale = Waveform == 0 ? 1.0f : 2.0f;
    if (osc::resetEdge(resetSample, lastReset)) {
        phase = 0.0f;
        master.restart();
        slave.restart();
    }
    phase = osc::advancePhase(phase, k.increment);
    const float e = osc::floorFrac(phase + osc::keepFinite(mod, lastMod));

    // The slave runs r times faster and its cycles end exactly at the master's wrap.
    const float r = k.syncRatio;
    const float slaveOffset = osc::floorFrac(r);
    const float es = osc::floorFrac(r * e - slaveOffset);
    const float width = Waveform == 1 ? osc::keepFinite(widthSample, lastWidth) : 0.0f;
    if (Waveform <= 1 && !master.primed) {
        const float ePrevious = osc::floorFrac(e - k.increment);
        master.prime(ePrevious, osc::DpwRamp::lead(width));
        slave.prime(osc::floorFrac(r * ePrevious - slaveOffset), osc::DpwRamp::lead(width));
    }
    float masterValue, slaveValue;
    if (Waveform == 0) {
        masterValue = master.saw(e, k.dpwScale);
        slaveValue = slave.saw(es, k.slaveScale);
    } else if (Waveform == 1) {
        masterValue = master.pulse(e, width, k.dpwScale);
        slaveValue = slave.pulse(es, width, k.slaveScale);
    } else if (Waveform == 2) {
        masterValue = osc::foldedTriangle(e);
        slaveValue = osc::foldedTriangle(es);
    } else {
        masterValue = 0.5f * osc::fastSin(3.1415927f * (2.0f * e - 1.0f));
        slaveValue = 0.5f * osc::fastSin(3.1415927f * (2.0f * es - 1.0f));
    }
    if (k.active == 0.0f)
        return masterValue; // without sync the output is the master; the slave's memories still follow
    // Around each master wrap the master alone hides the slave's phase jump; the raised cosine
    // takes the output over to the slave away from it. With e in [0, 1) the window lies in
    // 0 .. 1; it is held there all the same, since the fast cosine leaves the float range far
    // outside 0 .. pi and a ratio may be as large as 1e15.
    const float w = windowScale * r;
    const float m = std::fmin(std::fmax(w * std::fabs(2.0f * e - 1.0f) - w + 1.0f, 0.0f), 1.0f);
    const float crossfade = (1.0f - osc::fastCos(3.1415927f * m)) * 0.5f;
    return (1.0f - crossfade) * slaveValue + crossfade * masterValue;
}

// Pitch and sync held over the span: taken at its first sample, they change nothing after it.
// Otherwise the steps of each chunk are formed before its samples.
template <int Waveform>
void OscillatorDpwSync::renderWave(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* syncIn = sync.buffer + spanStart;
    const float* resetIn = reset.buffer + spanStart;
    const float* modIn = phaseMod.buffer + spanStart;
    const float* widthIn = pulseWidth.buffer + spanStart;
    float* out = output.buffer + spanStart;
    if (osc::holdsOneValue(frames, pitchIn, syncIn)) {
        if (osc::takeOctaves(10.0f * pitchIn[0], 10.0f * syncIn[0], lastOctave, lastSyncOctave))
            updateRatio(lastOctave, lastSyncOctave);
        const osc::DpwSyncStep k = currentStep();
        for (int32_t i = 0; i < frames; ++i)
            out[i] = sample<Waveform>(resetIn[i], modIn[i], widthIn[i], k);
        return;
    }
    osc::DpwSyncSteps k;
    osc::walkChunks(
        frames,
        [&](const osc::Chunk& c, const float* p, const float* s, const float* r, const float* m, const float* w, float* o) __attribute__((always_inline)) {
            takeSteps(k, p, s, c.frames);
            for (int32_t i = 0; i < c.frames; ++i)
                o[i] = sample<Waveform>(r[i], m[i], w[i], k.at(i));
        },
        pitchIn, syncIn, resetIn, modIn, widthIn, out);
}
