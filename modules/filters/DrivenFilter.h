// Pin glue of the four-stage filters with a drive gain (ladder and diode): the signal is scaled
// up by the drive before the chain and down by the same factor after it, and a mode pin picks
// one of nine taps. Each family supplies a kernel that owns its per-channel chains.
#pragma once

#include <cmath>

#include "FilterBase.h"
#include "FilterMaths.h"
#include "FilterPins.h"

namespace filters {

// Drive gain a and its reciprocal from a drive sample: 0.8 gives about 0.971 and every 0.2 more
// doubles a. The level through the chain does not depend on it while the saturators stay linear.
struct DriveGains {
    float a = 0.0f;
    float inverse = 0.0f;

    static DriveGains of(float drive)
    {
        const float a = fastExp2(5.0f * drive - 4.0f);
        return {a, 1.0f / a};
    }
    // A gain that is subnormal (drive below about -24.4) would be flushed to 0 or not depending
    // on the float mode at the point of the division, so it counts as unusable like infinity.
    bool usable() const { return std::isnormal(a) && std::isfinite(inverse); }
};

// The output of a four-stage chain by mode, from the chain input u and the stage outputs y.
// Mode 7 subtracts y1 - last, where last is y4 for the ladder and y3 for the diode.
inline float fourStageTap(int32_t mode, float u, const float (&y)[4], float last)
{
    switch (mode) {
    case 1: return y[2];
    case 2: return y[1];
    case 3: return 2.0f * (y[1] - y[2]);
    case 4: return u - y[2];
    case 5: return u - y[1];
    case 6: return u - y[0];
    case 7: return u - (y[0] - last);
    case 8: return u;
    default: return y[3];
    }
}

// Four stage states of one channel; a state spoiled by one bad sample restarts from zero.
struct FourStageState {
    float stageState[4] = {};

    void clearIfNotFinite()
    {
        for (float s : stageState)
            if (!std::isfinite(s)) {
                for (float& t : stageState)
                    t = 0.0f;
                return;
            }
    }
};

// A kernel supplies:
//   static constexpr int channels;
//   static SampleRateConstants constants(float rate);        (oversampled chooses the routine)
//   void design(float pitch, float resonance, float drive, int32_t mode, const SampleRateConstants&);
//   template <bool Oversampled> void renderSpan(const float* const* in, float* const* out, int32_t frames);
//   void endSpan();                                           (this span's values start the next ramp)
template <class Base, class Kernel>
class DrivenFilter : public Base {
public:
    static constexpr int Channels = Kernel::channels;

    DrivenFilter() { pins.registerWith(*this); }

    int32_t prepare() override
    {
        if (const float rate = this->queryUsableSampleRate())
            constants = Kernel::constants(rate);
        return Base::prepare();
    }

    // The oversampling choice of the last prepare is picked up here, at the next pin event.
    void handlePinChange() override
    {
        const bool enabled = pins.enable.value;
        if (constants.oversampled)
            this->followEnable(enabled, &DrivenFilter::template render<true>);
        else
            this->followEnable(enabled, &DrivenFilter::template render<false>);
    }

    bool inputsQuiet() override { return pins.inputsQuiet(); }

    // renderOversampled (true) and renderFilter (false).
    template <bool Oversampled>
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
        DenormalsOff denormalsOff;
        const int32_t i0 = this->spanStart;
        // Control inputs count at the span's first sample; events split spans, so the mode
        // read here holds for every sample of the span.
        kernel.design(pins.controls[0].buffer[i0], pins.controls[1].buffer[i0], pins.controls[2].buffer[i0],
                      pins.selectors[0].value, constants);
        const float* in[Channels];
        float* out[Channels];
        for (int c = 0; c < Channels; ++c) {
            in[c] = pins.inputs[c].buffer + i0;
            out[c] = pins.outputs[c].buffer + i0;
        }
        kernel.template renderSpan<Oversampled>(in, out, frames);
        kernel.endSpan();
    }

protected:
    DrivenFilterPins<Channels> pins;
    SampleRateConstants constants;
    Kernel kernel;
};

template <class Kernel>
class MonoDrivenFilter : public DrivenFilter<sFilterBase, Kernel> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
};

template <class Kernel>
class StereoDrivenFilter : public DrivenFilter<sFilterBaseStereo, Kernel> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return this->pins.outputs[1]; }
};

} // namespace filters
