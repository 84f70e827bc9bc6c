// Pin glue shared by the LFOs, the phasor, the sine and the shaper: selector values within a
// range, and the sample rate of a span that computes.
#pragma once

#include "framework/MpBase2.h"
#include "dsp/PhaseEngine.h"

namespace osc {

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

} // namespace osc
