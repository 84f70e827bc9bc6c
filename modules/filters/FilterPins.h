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

// Layouts by family, for Channels 1 (mono) or 2 (stereo: left before right).
// 1-pole: mode; pitch.
template <int Channels> using OnePolePins = FilterPins<1, Channels, 1, Channels>;
// Butterworth: mode, order; pitch, resonance.
template <int Channels> using ButterworthPins = FilterPins<2, Channels, 2, Channels>;
// Crossover: order; pitch; the high outputs of every channel, then the low ones.
template <int Channels> using CrossoverPins = FilterPins<1, Channels, 1, 2 * Channels>;
// Diode, ladder, Sallen-Key and state-variable: mode; pitch, resonance, drive.
template <int Channels> using DrivenFilterPins = FilterPins<1, Channels, 3, Channels>;
// EQ: mode; pitch, sharpness, gain.
template <int Channels> using EqPins = FilterPins<1, Channels, 3, Channels>;
// Phaser: stages; a pitch per channel, feedback, mix.
template <int Channels> using PhaserPins = FilterPins<1, Channels, Channels + 2, Channels>;

} // namespace filters
