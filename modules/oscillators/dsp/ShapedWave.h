// The four shapes of the shaped LFO: a skewed sine, a skewed triangle, a pulse of variable width
// and a smooth random wave.
#pragma once

#include "Math.h"

namespace osc {

// The four shapes of the shaped LFO, with the smooth random wave's state.
struct ShapedWave {
    bool firstHalf = false;  // the wave phase was at most 0.5 at shape 3's previous sample
    float randomTarget = 0.0f;
    float randomDelta = 0.0f;

    // Shapes 0 and 1: a triangle from +0.5 at w = 0 down to -0.5 at w = 1 - c and back up to
    // +0.5 at w = 1; shape 0 maps it through a sine. Each ramp lasts at least one increment.
    static float skewedTriangle(float w, float c, float increment)
    {
        float d = ((c - 0.5f) + c) - 0.5f;
        const float limit = 1.0f - (increment + increment);
        if (d > limit)
            d = limit;
        if (d < -limit)
            d = -limit;
        const float e = (w + w) - 1.0f;
        float f = (d + e) + 1.0f;
        if (f > 1.0f)
            f = f - 2.0f;
        const float denominator = 1.0f - d * d;
        // At |d| = 1 (a vanishing increment with c at 0 or 1) one ramp has no length left and
        // the triangle becomes the other ramp alone: the limit of the expression below.
        if (!(denominator > 0.0f))
            return d * e * 0.5f;
        return (e * e - f * f) * (0.5f / denominator);
    }

    // Shape 2: low while w <= 1 - c, high for the last fraction c of the cycle.
    static float pulse(float w, float c)
    {
        float q = floorFrac(c) + w;
        if (q > 1.0f)
            q = q - 1.0f;
        return (w - q) + (c - 0.5f);
    }

    // Shape 3: a new random target on each entry into the first half of the cycle, reached
    // from the previous one along a half cosine scaled by c.
    float smoothRandom(float w, float c)
    {
        const bool h = !(w > 0.5f);
        if (h != firstHalf) {
            firstHalf = h;
            if (h) {
                const float r = sharedRandomBipolar();
                randomDelta = r - randomTarget;
                randomTarget = r;
            }
        }
        const float k = fastCos(w * 3.1415927f);
        return randomTarget - ((k + 1.0f) * 0.5f * randomDelta) * c;
    }

    float value(int32_t shape, float w, float c, float increment)
    {
        switch (shape) {
        case 0: return fastSin(skewedTriangle(w, c, increment) * 3.1415927f) * 0.5f;
        case 1: return skewedTriangle(w, c, increment);
        case 2: return pulse(w, c);
        case 3: return smoothRandom(w, c);
        default: return 0.0f;
        }
    }
};

} // namespace osc
