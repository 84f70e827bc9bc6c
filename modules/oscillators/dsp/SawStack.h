// The plain saws of the unison stack.
#pragma once

#include "Math.h"

namespace osc {

// One saw of the stack.
struct UnisonVoice {
    float lastOctave = 0.0f;
    float increment = 0.0f;
    float phase = 0.0f;
    bool computed = false; // the increment has been computed once

    // Takes the voice's octave value and steps the phase; returns the saw, -0.5 .. +0.5.
    // NaN and infinite octave values keep the increment in use.
    float step(float v, float maxOctave, float inverseSampleRate)
    {
        if (std::isfinite(v) && (!computed || v < lastOctave || v > lastOctave)) {
            computed = true;
            lastOctave = v;
            increment = fastPow2(v < maxOctave ? v : maxOctave) * baseFrequency * inverseSampleRate;
        }
        phase = increment + phase;
        if (phase > 1.0f)
            phase = phase - 1.0f;
        return phase;
    }
};

} // namespace osc
