// DPW kernels: saw and pulse from differentiated parabolic waves, and a folded triangle.
#pragma once

#include "Math.h"

namespace osc {

// The parabola a DPW ramp differentiates: (2t - 1)^2, 1 at both ends of the cycle.
inline float dpwSquare(float t)
{
    const float a = 2.0f * t - 1.0f;
    return a * a;
}

// Increment and DPW gain 0.125 / increment for one frequency.
struct DpwIncrement {
    static constexpr float smallestIncrement = 1.17549435e-38f;

    float increment = 0.0f;
    float dpwScale = 0.0f;

    // Increments below the smallest normal float (pitches many octaves below hearing, or
    // absurd rates) are held there: the gain of a smaller one leaves the float range.
    void set(float frequency, const EnabledRate& rate)
    {
        increment = frequency * rate.inverseSampleRate;
        if (increment < smallestIncrement) {
            increment = smallestIncrement;
            dpwScale = 0.125f / smallestIncrement;
        } else {
            dpwScale = (0.125f / frequency) * rate.sampleRate;
        }
    }
};

// The differentiator memories of one DPW saw or pulse: the squares one sample earlier. After
// construction, a restart or a change of waveform they are taken from the phase one increment
// before the first new sample, as a ramp that had been running would hold them. Fixed start
// values would be right only for phase 0 without modulation; anywhere else the first
// difference, times a gain that grows as the pitch falls, is a spike of hundreds.
struct DpwRamp {
    float previousSquare = 1.0f;
    float previousSquare2 = 0.0f;
    bool primed = false;

    void restart() { primed = false; }

    // ePrevious: the ramp's phase one sample back; v: the pulse's second ramp's lead.
    void prime(float ePrevious, float v)
    {
        previousSquare = dpwSquare(ePrevious);
        previousSquare2 = dpwSquare(fastFrac(v + ePrevious));
        primed = true;
    }

    // Rising ramp -0.5 .. +0.5, half a sample late; the wrap shows only in one difference.
    float saw(float e, float scale)
    {
        const float s = dpwSquare(e);
        const float value = (s - previousSquare) * scale;
        previousSquare = s;
        return value;
    }

    // Lead of the pulse's second ramp for a pulse width.
    static float lead(float width) { return 0.5f - 0.5f * width; }

    // Difference of two ramps, the second (1 - width) / 2 ahead: low first, then high for the
    // last (1 - width) / 2 of the cycle, a height of 1 and a mean of 0.
    float pulse(float e, float width, float scale)
    {
        const float e2 = fastFrac(lead(width) + e);
        const float s1 = dpwSquare(e);
        const float s2 = dpwSquare(e2);
        const float value = (s1 - previousSquare) * scale - (s2 - previousSquare2) * scale;
        previousSquare = s1;
        previousSquare2 = s2;
        return value;
    }
};

// 0 at phase 0, -0.5 at 0.25, +0.5 at 0.75: straight lines with sharp corners.
inline float foldedTriangle(float e)
{
    float v = -2.0f * e;
    if (v < -0.5f)
        v = -1.0f - v;
    if (v > 0.5f)
        v = 1.0f - v;
    return v;
}

} // namespace osc
