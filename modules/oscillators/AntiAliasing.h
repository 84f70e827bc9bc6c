// Memoryless shaper that takes the step out of full-range signals: folds both ends of the range
// back to the centre, or squares the signal and rounds the top of the square.
#pragma once

#include <cmath>

#include "framework/MpBase2.h"

namespace osc {

// The bend of a width: the inverse width k and the threshold t above which the bend acts.
struct CornerBend {
    float lastCornerWidth = 0.0f;
    float inverseWidth = 0.0f;
    float threshold = 0.0f;

    // A new c = 2 * width; NaN and infinite widths keep the bend in use. A width too small for
    // a finite inverse bends nothing (as a first width of 0 does).
    void set(float c)
    {
        if (!(c < lastCornerWidth || c > lastCornerWidth) || !std::isfinite(c))
            return;
        lastCornerWidth = c;
        const float k = 1.0f / c;
        inverseWidth = std::isfinite(k) ? k : 0.0f;
        threshold = 1.0f - c;
    }

    // The bend's square grows without bound as the width vanishes; held where it stays a float.
    static float limited(float l)
    {
        constexpr float largest = 1e18f;
        return l > largest ? largest : l < -largest ? -largest : l;
    }

    // Mode 0: beyond +-t, subtract the square of the distance over the width, so that x = +-1
    // maps to 0.
    float fold(float x) const
    {
        if (x > threshold) {
            const float l = limited((x - threshold) * inverseWidth);
            x = x - std::fabs(l) * l;
        }
        if (x < -threshold) {
            const float l = limited((x + threshold) * inverseWidth);
            x = x - std::fabs(l) * l;
        }
        return x * 0.5f;
    }

    // Mode 1: x squared, bent above t into a parabola with slope 0 at 1.
    float roundedSquare(float x) const
    {
        float q = x * x;
        if (q > threshold) {
            const float g = limited((q - threshold) * inverseWidth);
            q = q + ((g * g) * (lastCornerWidth * 0.25f)) * -2.0f;
        }
        return q * 0.5f;
    }
};

} // namespace osc

class AntiAliasing : public MpBase2 {
public:
    AntiAliasing();

    void handlePinChange() override;

    void renderAntiAlias(int32_t frames);

private:
    IntSelectorInPin modePin;
    AudioInPin cornerWidth;
    AudioInPin signal;
    BoolInPin bipolar;
    AudioOutPin output;

    int32_t mode = 0; // 0 fold to the centre, 1 square with rounded top
    float centre = 0.0f;
    osc::CornerBend bend;
};
