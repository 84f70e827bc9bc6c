// Pin glue shared by the LFOs, the phasor, the sine and the shaper: selector values within a
// range, and the sample rate of a span that computes.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/PhaseEngine.h"

namespace osc {

// Registers pins in the order given: ids 0, 1, 2, ...
template <class... Pins>
void registerPins(MpBase2& module, Pins&... pins)
{
    (module.registerPin(pins), ...);
}

// The pin change of a generator that renders with one routine whether it works or not, and
// streams and stays awake exactly while it is enabled.
template <class Module>
void followEnable(Module& module, bool enabled, AudioOutPin& output, void (Module::*render)(int32_t))
{
    output.reportStreaming(enabled, -1);
    module.setSpanRoutine(render);
    module.allowSleep(!enabled);
}

// Takes the bipolar switch: shift bipolar when on, unipolar when off.
inline void takeBipolar(const BoolInPin& pin, float& shift, float bipolar, float unipolar)
{
    if (pin.updated)
        shift = pin.value ? bipolar : unipolar;
}

// Takes a selector's new value when it lies in 0 .. highest; any other value keeps the old one.
inline void takeSelection(const IntSelectorInPin& pin, int32_t highest, int32_t& selection)
{
    if (pin.updated && pin.value >= 0 && pin.value <= highest)
        selection = pin.value;
}

// The rate of a span of a generator that writes its own zeros: read only when it works (enabled,
// its output streaming); unusable otherwise, and the span is then silent.
inline SpanRate workingSpanRate(MpPluginBase& module, bool working)
{
    return SpanRate(working ? module.querySampleRate() : 0.0f);
}

// workingSpanRate for a span of frames at out; a span that does not work is written silent here.
inline SpanRate startSpan(MpPluginBase& module, bool working, float* out, int32_t frames)
{
    const SpanRate rate = workingSpanRate(module, working);
    if (!rate.usable)
        writeSilence(out, frames);
    return rate;
}

} // namespace osc
