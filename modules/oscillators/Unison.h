// Unison saw stack: up to 128 plain saws spread symmetrically in pitch around one pitch input,
// summed without scaling; always streaming, never asleep.
#pragma once

#include "framework/MpBase2.h"
#include "OscillatorMath.h"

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

class Unison : public MpBase2 {
public:
    static constexpr int32_t maxVoices = 128;

    Unison();

    int32_t prepare() override;
    void handlePinChange() override;
    void renderUnison(int32_t frames);

private:
    AudioInPin pitch;
    IntInPin voices;
    AudioInPin detune;
    AudioOutPin output;

    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f;
    bool silent = false; // the last rate read was unusable
    osc::UnisonVoice voice[maxVoices];
};
