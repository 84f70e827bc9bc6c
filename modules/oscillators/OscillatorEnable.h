// The enable switch and the waveform choice shared by the band-limited oscillators.
#pragma once

#include <type_traits>

#include "framework/MpBase2.h"
#include "dsp/Math.h"

namespace osc {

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

// Base of the band-limited oscillators: an enable switch and a waveform selector as pins 0 and 1,
// one output. Enabling reads the sample rate and starts the working routine; disabling (or a rate
// no increment can come from) reports the output static and renders silence until the next
// enable with a usable rate. The rate is left untouched then, so that a later enable continues
// from the same increments. Module provides renderWave<W>(frames) for the waveforms 0..3.
template <class Module>
class SwitchedOscillator : public MpBase2 {
public:
    void renderOscillator(int32_t frames)
    {
        forWaveform(waveform, [&](auto w) { static_cast<Module*>(this)->template renderWave<decltype(w)::value>(frames); });
    }
    void renderSilence(int32_t frames) { writeSilence(output.buffer + spanStart, frames); }

protected:
    SwitchedOscillator()
    {
        registerPin(enable);
        registerPin(wave);
    }

    // Takes the enable switch and the waveform of a pin change; true when a waveform in 0..3
    // arrived (any other value keeps the old one).
    bool takeSwitches()
    {
        if (enable.updated) {
            const float sampleRate = enable.value ? querySampleRate() : 0.0f;
            const bool on = enable.value && usableSampleRate(sampleRate);
            if (on) {
                rate.sampleRate = sampleRate;
                rate.inverseSampleRate = 1.0f / sampleRate;
                rate.maxOctave = octaveLimit(sampleRate);
            }
            output.reportStreaming(on, -1);
            if (on)
                setSpanRoutine(&SwitchedOscillator::renderOscillator);
            else
                setSpanRoutine(&SwitchedOscillator::renderSilence);
        }
        if (!(wave.updated && wave.value >= 0 && wave.value <= 3))
            return false;
        waveform = wave.value;
        return true;
    }

    BoolInPin enable;
    IntSelectorInPin wave;
    AudioOutPin output; // registered by the module, after its inputs

    int32_t waveform = 0; // 0 saw, 1 pulse, 2 triangle, 3 sine
    EnabledRate rate;
};

} // namespace osc
