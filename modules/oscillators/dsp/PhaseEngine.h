// Phase engine of the pitched LFOs, the phasor and the sine: the cached pitch increment, the
// reset edge, the phase step and the two offset forms, apart from any pin glue.
#pragma once

#include "Math.h"

namespace osc {

// Start values of the cached octave (values no first pitch is expected to equal): the LFOs,
// the phasor and the sine, and the saw LFO.
constexpr float lfoUnsetOctave = 11.769386f;
constexpr float sawUnsetOctave = 25.021978f;

// Values derived from the sample rate for one span. A rate no increment can come from leaves
// usable false, and the span renders silence.
struct SpanRate {
    explicit SpanRate(float rate) : usable(usableSampleRate(rate))
    {
        if (usable) {
            inverseSampleRate = 1.0f / rate;
            maxOctave = octaveLimit(rate);
        }
    }

    bool usable;
    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f;
};

struct PhaseEngine {
    explicit PhaseEngine(float initialOctave) : lastOctave(initialOctave) {}

    // Recomputes the increment when the octave value changes. StoreLimited caches the value
    // after the limit (so a pitch held above it recomputes every sample), otherwise before it.
    template <bool StoreLimited = true>
    void updateIncrement(float pitch, float maxOctave, float inverseSampleRate)
    {
        float v = pitch * 10.0f;
        if (!octaveChanged(v, lastOctave))
            return;
        increment = octaveIncrement(v, maxOctave, inverseSampleRate);
        if (StoreLimited && v > maxOctave)
            v = maxOctave;
        lastOctave = v;
    }

    void step(float resetSample)
    {
        if (resetEdge(resetSample, lastReset))
            phase = 0.0f;
        phase = advancePhase(phase, increment);
    }

    float lastOctave;
    float increment = 0.0f;
    float phase = 0.0f;
    float lastReset = 0.0f;
};

// Offset forms: the fraction toward zero (a negative offset is not wrapped upward, so the
// result lies in (-1, 1]), or the floor fraction (in [0, 1]); one wrap above 1 either way.
inline float truncatedWavePhase(float offset, float phase)
{
    const float w = truncFrac(offset) + phase;
    return w > 1.0f ? w - 1.0f : w;
}

inline float floorWavePhase(float offset, float phase)
{
    const float w = floorFrac(offset) + phase;
    return w > 1.0f ? w - 1.0f : w;
}

} // namespace osc
