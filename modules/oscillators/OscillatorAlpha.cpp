// Oscillator Alpha: a master saw or square gated by slave pulses synced to the master, the gate
// blended from start-aligned to end-aligned slave pulses after each master wrap.
#include "OscillatorAlpha.h"

#include "GeneratorGlue.h"
OscillatorAlpha::OscillatorAlpha()
{
    osc::registerPins(*this, enable, variant, pitch, sync, width, unused5, unused6, output);
}

void OscillatorAlpha::handlePinChange()
{
    // Every call reads the rate; the increments follow it at the next pitch or sync change.
    const float rate = querySampleRate();
    rateUsable = osc::usableSampleRate(rate);
    if (rateUsable) {
        inverseSampleRate = 1.0f / rate;
        maxOctave = osc::octaveLimit(rate, osc::inverse55);
    }
    if (variant.updated && (variant.value == 0 || variant.value == 1))
        selectedVariant = variant.value;
    // enable only says what the output is reported as; the oscillator renders either way
    // (silence without a usable rate, which is static too).
    output.reportStreaming(enable.value && rateUsable, -1);
    setSpanRoutine(&OscillatorAlpha::renderOscillator);
}

void OscillatorAlpha::renderOscillator(int32_t frames)
{
    if (!rateUsable)
        osc::writeSilence(output.buffer + spanStart, frames);
    else if (selectedVariant == 0)
        renderVariant<0>(frames);
    else
        renderVariant<1>(frames);
}

// x and y: the last finite octave values of pitch and sync.
void OscillatorAlpha::updateIncrements(float x, float y)
{
    if (x > maxOctave)
        x = maxOctave;
    master.set(osc::fastPow2(x) * osc::baseFrequency * inverseSampleRate);
    if (x + y > maxOctave)
        y = maxOctave - x;
    syncRatio = osc::fastPow2(y);
    slave.set(syncRatio * master.increment);
}

template <int Variant>
void OscillatorAlpha::renderVariant(int32_t frames)
{
    const float* pitchIn = pitch.buffer + spanStart;
    const float* syncIn = sync.buffer + spanStart;
    const float* widthIn = width.buffer + spanStart;
    float* out = output.buffer + spanStart;
    for (int32_t i = 0; i < frames; ++i) {
        const float x = 10.0f * pitchIn[i];
        const float y = 10.0f * syncIn[i];
        if (osc::takeOctaves(x, y, lastOctave, lastSyncOctave))
            updateIncrements(lastOctave, lastSyncOctave);
        const float inc = master.increment;
        const float si = slave.increment;
        const float r = syncRatio;

        float d = phase = osc::advancePhase(phase, inc);
        const bool inMasterBlep = d < inc || d > master.oneMinusIncrement;
        const float f = osc::blepBend(d, master);

        // Every gate pulse stays at least three slave increments long, on and off.
        float h = widthIn[i];
        if (!(h >= 3.0f * si))
            h = 0.0f; // NaN too
        if (h > 1.0f - 3.0f * si)
            h = 1.0f - 3.0f * si;

        float s = 0.5f; // where the square rises: at 1 - s of the master cycle
        float gate = 1.0f;
        float centring = 1.0f;
        if (h >= 3.0f * si) {
            const float t = d * r;
            const float a4 = 4.0f * t;
            const float window = 0.5f * (1.0f + osc::fastCos(3.1415927f * (a4 < 1.0f ? a4 : 1.0f)));
            float pa = osc::floorFrac(t);                      // slave cycles from the master's wrap
            float pb = osc::floorFrac(t - osc::floorFrac(r));   // slave cycles ending at the wrap
            float qa = osc::floorFrac(pa + 1.0f - h);
            float qb = osc::floorFrac(pb + 1.0f - h);
            if (!inMasterBlep) {
                pa -= osc::blepBend(pa, slave);
                qa -= osc::blepBend(qa, slave);
                pb -= osc::blepBend(pb, slave);
                qb -= osc::blepBend(qb, slave);
            }
            const float A = pa - qa + (1.0f - h);
            const float B = pb - qb + (1.0f - h);
            gate = B * (1.0f - window) + A * window;
            centring = 1.0f - h;
            if (Variant == 1) {
                const float hr = osc::floorFrac(r * 0.5f);
                const float q = osc::floorFrac(hr + h);
                if (q < si || q > 1.0f - si)
                    s = 0.5f + 2.0f * inc;
                if (hr < si || hr > 1.0f - si)
                    s = 0.5f - 2.0f * inc;
            }
        }
        if (Variant == 1) {
            // The 0/1 square: rises at 1 - s with its own correction, falls at the master's
            // wrap, corrected by f.
            float c = osc::floorFrac(s + d);
            c -= osc::blepBend(c, master);
            d = d - c + s;
        }
        out[i] = gate * d - f - 0.5f * centring;
    }
}
