// The enable switch of the band-limited oscillators: enabling reads the sample rate and starts
// the working routine, disabling (or a rate no increment can come from) reports the output static
// and renders silence until the next enable with a usable rate.
#pragma once

#include <cmath>
#include <type_traits>

#include "framework/MpBase2.h"
#include "OscillatorMath.h"

namespace osc {

// Sample rate and the two values derived from it when the oscillator is enabled.
struct EnabledRate {
    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f;
};

// Call on an update of enable. Leaves rate untouched when the module goes silent, so that a
// later enable with a usable rate continues from the same increments.
template <class Module>
void switchOnEnable(Module& module, bool enabled, AudioOutPin& output, EnabledRate& rate,
                    void (Module::*render)(int32_t), void (Module::*silence)(int32_t))
{
    const float sampleRate = enabled ? module.querySampleRate() : 0.0f;
    const bool on = enabled && usableSampleRate(sampleRate);
    if (on) {
        rate.sampleRate = sampleRate;
        rate.inverseSampleRate = 1.0f / sampleRate;
        rate.maxOctave = octaveLimit(sampleRate);
    }
    output.reportStreaming(on, -1);
    module.setSpanRoutine(on ? render : silence);
}

// Calls render(std::integral_constant<int, W>) for waveform W of 0..3: the waveform changes
// only between spans, so each span runs a loop compiled for one waveform.
template <class Render>
void forWaveform(int32_t waveform, Render&& render)
{
    switch (waveform) {
    case 0: render(std::integral_constant<int, 0>()); break;
    case 1: render(std::integral_constant<int, 1>()); break;
    case 2: render(std::integral_constant<int, 2>()); break;
    default: render(std::integral_constant<int, 3>()); break;
    }
}

// Takes this sample's octave values of pitch and sync; true when either changed. NaN and
// infinite values count as no change and are never stored, so one input's bad sample cannot
// enter a recomputation the other one causes.
inline bool takeOctaves(float x, float y, float& lastOctave, float& lastSyncOctave)
{
    const bool pitchChanged = octaveChanged(x, lastOctave);
    const bool syncChanged = octaveChanged(y, lastSyncOctave);
    if (pitchChanged)
        lastOctave = x;
    if (syncChanged)
        lastSyncOctave = y;
    return pitchChanged || syncChanged;
}

// A control sample carried as audio, or the last finite one when it is NaN or infinite: one
// bad sample must not reach a waveform's memories and silence the oscillator for good.
inline float keepFinite(float x, float& last)
{
    if (std::isfinite(x))
        last = x;
    return last;
}

} // namespace osc
