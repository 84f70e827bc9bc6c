// The one span path of every filter module: pins, the usable sample rate, the design from the
// span's first control samples, the kernel's span, the reset of a spoiled channel and the start
// of the next ramp, on top of the bases' enable switch and settle-then-static. A family supplies
// a kernel (see dsp/), and a module is FilterModule<Kernel>, made by createFilter<Kernel> in the
// family's own source (see Families.h).
//
// A kernel supplies:
//   static constexpr int channels, outputs, selectors, controls;  (the pin layout, FilterPins)
//   static constexpr int variants;          (span routines: render<0> .. render<variants - 1>)
//   static constexpr int stateSize;         (floats of one channel's state)
//   static SampleRateConstants constants(float rate);
//   int pinChange(bool enabled, const int32_t* selectors, const bool* updated, const SampleRateConstants&);
//       (at every pin event: its own set-up, and the routine for the selectors)
//   void design(const float* controls, const SampleRateConstants&);
//       (each control input's sample at the span's start, in pin order; a set that is not usable
//        is dropped and the previous span's stays)
//   template <int Variant> void render(const float* const* in, float* const* out, int32_t frames);
//   int32_t liveState() const;              (how many floats of a channel's state are in use)
//   void endSpan();                          (this span's values start the next ramp)
//   float state[channels][stateSize];
#pragma once

#include <array>
#include <utility>

#include "Families.h"
#include "FilterBase.h"
#include "FilterPins.h"
#include "dsp/FilterMaths.h"

namespace filters {

// The named output operations of the bases, answered from the pins.
template <class Pins, int Outputs>
class FilterOutputs;

template <class Pins>
class FilterOutputs<Pins, 1> : public sFilterBase {
public:
    AudioOutPin& outputPin1() override { return pins.outputs[0]; }

protected:
    Pins pins;
};

template <class Pins>
class FilterOutputs<Pins, 2> : public sFilterBaseStereo {
public:
    AudioOutPin& outputPin1() override { return pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return pins.outputs[1]; }

protected:
    Pins pins;
};

template <class Pins>
class FilterOutputs<Pins, 4> : public sFilterBaseDualStereo {
public:
    AudioOutPin& outputPin1() override { return pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return pins.outputs[1]; }
    AudioOutPin& outputPin3() override { return pins.outputs[2]; }
    AudioOutPin& outputPin4() override { return pins.outputs[3]; }

protected:
    Pins pins;
};

template <class Kernel>
using KernelPins = FilterPins<Kernel::selectors, Kernel::channels, Kernel::controls, Kernel::outputs>;

template <class Kernel>
class FilterModule final : public FilterOutputs<KernelPins<Kernel>, Kernel::outputs> {
public:
    FilterModule() { this->pins.registerWith(*this); }

    int32_t prepare() override
    {
        if (const float rate = this->queryUsableSampleRate())
            constants = Kernel::constants(rate);
        return FilterOutputs<KernelPins<Kernel>, Kernel::outputs>::prepare();
    }

    void handlePinChange() override
    {
        const bool enabled = this->pins.enable.value;
        int32_t values[Kernel::selectors];
        bool updated[Kernel::selectors];
        for (int s = 0; s < Kernel::selectors; ++s) {
            values[s] = this->pins.selectors[s].value;
            updated[s] = this->pins.selectors[s].updated;
        }
        const int variant = kernel.pinChange(enabled, values, updated, constants);
        this->followEnable(enabled, routines[static_cast<size_t>(variant)]);
    }

    bool inputsQuiet() override { return this->pins.inputsQuiet(); }

    // Settled, the outputs hold their last values, written straight into the pins' buffers.
    void goStatic() override
    {
        FilterOutputs<KernelPins<Kernel>, Kernel::outputs>::goStatic();
        this->setSpanRoutine(&FilterModule::renderHeld);
    }

    void renderHeld(int32_t frames)
    {
        for (int o = 0; o < Kernel::outputs; ++o) {
            float* out = this->pins.outputs[o].buffer + this->spanStart;
            const float value = this->lastOutput[o];
            for (int32_t i = 0; i < frames; ++i)
                out[i] = value;
        }
    }

    template <int Variant>
    void render(int32_t frames)
    {
        // Nothing of the span is read: at a block's end spanStart may lie past its buffers.
        if (frames <= 0) {
            kernel.endSpan();
            return;
        }
        if (!this->sampleRateKnown) {
            this->renderSilence(frames);
            return;
        }
        this->floatMode.enter();
        const int32_t i0 = this->spanStart;
        float controls[Kernel::controls];
        for (int k = 0; k < Kernel::controls; ++k)
            controls[k] = this->pins.controls[k].buffer[i0];
        kernel.design(controls, constants);

        const float* in[Kernel::channels];
        float* out[Kernel::outputs];
        for (int c = 0; c < Kernel::channels; ++c)
            in[c] = this->pins.inputs[c].buffer + i0;
        for (int o = 0; o < Kernel::outputs; ++o)
            out[o] = this->pins.outputs[o].buffer + i0;
        kernel.template render<Variant>(in, out, frames);

        // One bad sample must not silence the filter for good: a spoiled channel restarts at rest.
        const int32_t live = kernel.liveState();
        for (auto& channel : kernel.state) {
            bool finite = true;
            for (int32_t k = 0; k < live; ++k)
                finite = finite && std::isfinite(channel[k]);
            if (!finite)
                for (float& s : channel)
                    s = 0.0f;
        }
        kernel.endSpan();
    }

private:
    using Routine = void (FilterModule::*)(int32_t);
    template <size_t... I>
    static constexpr std::array<Routine, sizeof...(I)> routinesOf(std::index_sequence<I...>)
    {
        return {&FilterModule::template render<static_cast<int>(I)>...};
    }
    static constexpr std::array<Routine, Kernel::variants> routines =
        routinesOf(std::make_index_sequence<Kernel::variants>{});

    SampleRateConstants constants;
    Kernel kernel;
};

template <class Kernel>
kv::IMpUnknown* createFilter()
{
    return MpPluginBase::createInstanceOf<FilterModule<Kernel>>();
}

} // namespace filters
