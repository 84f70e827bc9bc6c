// The pin layouts of the filter families. Every filter declares, in this order: `enable`, its
// integer selectors, one signal input per channel, its control inputs carried as audio, and its
// outputs; the ids follow that order from 0 and are the module's contract with the host.
#pragma once

#include "framework/MpBase2.h"

namespace filters {

template <int Selectors, int Channels, int Controls, int Outputs>
struct FilterPins {
    // Registers every pin with module in declaration order, without a callback.
    void registerWith(MpBase2& module)
    {
        module.registerPin(enable);
        for (IntInPin& pin : selectors)
            module.registerPin(pin);
        for (AudioInPin& pin : inputs)
            module.registerPin(pin);
        for (AudioInPin& pin : controls)
            module.registerPin(pin);
        for (AudioOutPin& pin : outputs)
            module.registerPin(pin);
    }

    // True when no audio input streams, signal and control inputs alike.
    bool inputsQuiet() const
    {
        for (const AudioInPin& pin : inputs)
            if (pin.streaming)
                return false;
        for (const AudioInPin& pin : controls)
            if (pin.streaming)
                return false;
        return true;
    }

    BoolInPin enable;
    IntInPin selectors[Selectors];
    AudioInPin inputs[Channels];
    AudioInPin controls[Controls];
    AudioOutPin outputs[Outputs];
};

} // namespace filters
