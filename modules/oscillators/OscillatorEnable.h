// The enable switch of the band-limited oscillators: enabling reads the sample rate and starts
// the working routine, disabling (or a rate no increment can come from) reports the output static
// and renders silence until the next enable with a usable rate.
#pragma once

#include <cmath>
#include <type_traits>

#include "framework/MpBase2.h"
#include "dsp/Math.h"

namespace osc {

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

} // namespace osc
