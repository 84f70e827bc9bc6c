// The unison stack: up to 128 plain saws spread symmetrically in pitch around one pitch,
// summed without scaling.
#pragma once

#include "Math.h"

namespace osc {

// One saw of the stack.
struct UnisonVoice {
    float lastOctave = 0.0f;
    float increment = 0.0f;
    float phase = 0.0f;
    bool computed = false; // the increment has been computed once

    // Takes the voice's octave value. NaN and infinite values keep the increment in use.
    void takeOctave(float v, float maxOctave, float inverseSampleRate)
    {
        if (std::isfinite(v) && (!computed || v < lastOctave || v > lastOctave)) {
            computed = true;
            lastOctave = v;
            increment = fastPow2(v < maxOctave ? v : maxOctave) * baseFrequency * inverseSampleRate;
        }
    }

    // Takes the octave value and steps the phase; returns the phase, 0 .. 1.
    float step(float v, float maxOctave, float inverseSampleRate)
    {
        takeOctave(v, maxOctave, inverseSampleRate);
        phase = advancePhase(phase, increment);
        return phase;
    }
};

struct SawStack {
    static constexpr int32_t maxVoices = 128;

    UnisonVoice voice[maxVoices];

    // Octave value of voice k of count: neighbours step apart, centred on centre.
    static float octaveOf(int32_t k, float middle, float step, float centre) { return (static_cast<float>(k) - middle) * step + centre; }

    // Every input read at every sample; count voices (1 .. 128), each sample's sum taken from
    // voice 0 up.
    void render(const float* pitch, const float* detune, float* out, int32_t frames, int32_t count, float maxOctave, float inverseSampleRate)
    {
        const float middle = static_cast<float>(count - 1) * 0.5f;
        for (int32_t i = 0; i < frames; ++i) {
            const float centre = pitch[i] * 10.0f;
            const float step = detune[i] * 0.020833334f; // neighbours 1/48 octave apart per unit
            float sum = 0.0f;
            for (int32_t k = 0; k < count; ++k)
                sum = (voice[k].step(octaveOf(k, middle, step, centre), maxOctave, inverseSampleRate) + sum) - 0.5f;
            out[i] = sum;
        }
    }

    // Pitch and detune held over the span: each voice takes its octave value once, then the
    // voices are stepped four at a time over the whole span, each sample's sum still taken
    // from voice 0 up. The four phase chains run side by side instead of one long sum chain.
    void renderHeld(float pitch, float detune, float* out, int32_t frames, int32_t count, float maxOctave, float inverseSampleRate)
    {
        const float middle = static_cast<float>(count - 1) * 0.5f;
        const float centre = pitch * 10.0f;
        const float step = detune * 0.020833334f;
        for (int32_t k = 0; k < count; ++k)
            voice[k].takeOctave(octaveOf(k, middle, step, centre), maxOctave, inverseSampleRate);
        for (int32_t i = 0; i < frames; ++i)
            out[i] = 0.0f;
        int32_t k = 0;
        for (; k + 4 <= count; k += 4) {
            float p[4], inc[4];
            for (int32_t j = 0; j < 4; ++j) {
                p[j] = voice[k + j].phase;
                inc[j] = voice[k + j].increment;
            }
            for (int32_t i = 0; i < frames; ++i) {
                float sum = out[i];
                for (int32_t j = 0; j < 4; ++j) {
                    p[j] = advancePhase(p[j], inc[j]);
                    sum = (p[j] + sum) - 0.5f;
                }
                out[i] = sum;
            }
            for (int32_t j = 0; j < 4; ++j)
                voice[k + j].phase = p[j];
        }
        for (; k < count; ++k) {
            float p = voice[k].phase;
            const float inc = voice[k].increment;
            for (int32_t i = 0; i < frames; ++i) {
                p = advancePhase(p, inc);
                out[i] = (p + out[i]) - 0.5f;
            }
            voice[k].phase = p;
        }
    }
};

} // namespace osc
