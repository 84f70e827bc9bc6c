// Pin glue of the filters that derive a set of coefficients from their control inputs once per
// span and ramp each of them across the span (Sallen-Key, state-variable, EQ and phaser), so
// that each family only supplies its design and its per-sample kernel.
#pragma once

#include <cmath>
#include <cstddef>

#include "FilterBase.h"
#include "FilterMaths.h"
#include "FilterPins.h"

namespace filters {

// Coefficients of the current span and of the previous one; each is ramped by itself, so a
// ramped product is never the product of ramped factors.
template <int Count>
struct RampedCoefficients {
    using Set = float[Count];

    // A new set is taken only when every value is finite; otherwise the previous span's set stays.
    void take(const Set& next)
    {
        for (float v : next)
            if (!std::isfinite(v))
                return;
        for (int k = 0; k < Count; ++k)
            now[k] = next[k];
    }

    void at(float t, Set& values) const
    {
        for (int k = 0; k < Count; ++k)
            values[k] = SpanRamp::at(now[k], previous[k], t);
    }

    // The new values become the start of the next span's ramp.
    void endSpan()
    {
        for (int k = 0; k < Count; ++k)
            previous[k] = now[k];
    }

    Set now = {};
    Set previous = {};
};

// A family supplies (all static):
//   using Pins = ...;  using Channel = ...;  (Channel: the state of one channel, zero when
//                                              value-initialised, with bool finite() const)
//   static constexpr int coefficientCount;  static constexpr int shapes;  (span routines)
//   static SampleRateConstants constants(float rate);
//   static int shapeOf(int selector);       (the routine for a selector value, 0 .. shapes - 1)
//   template <int Shape> static void design(const float* controls, const SampleRateConstants&, Set&);
//       (controls: each control input's sample at spanStart, in pin order; Set holds the current
//        coefficients, and a value the shape does not compute keeps its value)
//   template <int Shape> static float tick(Channel&, int channel, float x, const Set&, int selector);
template <class Base, class Family, int Channels>
class RampedFilter : public Base {
public:
    using Pins = typename Family::Pins;
    using Coefficients = RampedCoefficients<Family::coefficientCount>;

    RampedFilter() { pins.registerWith(*this); }

    int32_t prepare() override
    {
        if (const float rate = this->queryUsableSampleRate())
            constants = Family::constants(rate);
        return Base::prepare();
    }

    void handlePinChange() override { follow<0>(pins.enable.value, Family::shapeOf(pins.selectors[0].value)); }

    bool inputsQuiet() override { return pins.inputsQuiet(); }

    template <int Shape>
    void render(int32_t frames)
    {
        // Nothing of the span is read: at a block's end spanStart may lie past its buffers.
        if (frames <= 0) {
            coefficients.endSpan();
            return;
        }
        if (!this->sampleRateKnown) {
            this->renderSilence(frames);
            return;
        }
        DenormalsOff denormalsOff;
        const int32_t i0 = this->spanStart;
        constexpr size_t controlCount = sizeof(pins.controls) / sizeof(pins.controls[0]);
        float controls[controlCount];
        for (size_t k = 0; k < controlCount; ++k)
            controls[k] = pins.controls[k].buffer[i0];
        typename Coefficients::Set next;
        for (int k = 0; k < Family::coefficientCount; ++k)
            next[k] = coefficients.now[k];
        Family::template design<Shape>(controls, constants, next);
        coefficients.take(next);

        const float* in[Channels];
        float* out[Channels];
        for (int c = 0; c < Channels; ++c) {
            in[c] = pins.inputs[c].buffer + i0;
            out[c] = pins.outputs[c].buffer + i0;
        }
        const int selector = pins.selectors[0].value; // events split spans: constant in one
        const SpanRamp ramp(frames);
        typename Coefficients::Set v;
        for (int32_t i = 0; i < frames; ++i) {
            coefficients.at(ramp.position(i), v);
            for (int c = 0; c < Channels; ++c)
                out[c][i] = Family::template tick<Shape>(channel[c], c, in[c][i], v, selector);
        }
        // One bad sample must not silence the filter for good: a spoiled state restarts from 0.
        for (int c = 0; c < Channels; ++c)
            if (!channel[c].finite())
                channel[c] = typename Family::Channel{};
        coefficients.endSpan();
    }

protected:
    // The working routine of shape (or silence when disabled), through the bases' common steps.
    template <int Shape>
    void follow(bool enabled, int shape)
    {
        if constexpr (Shape + 1 < Family::shapes) {
            if (shape != Shape) {
                follow<Shape + 1>(enabled, shape);
                return;
            }
        }
        this->followEnable(enabled, &RampedFilter::template render<Shape>);
    }

    Pins pins;
    SampleRateConstants constants;
    Coefficients coefficients;
    typename Family::Channel channel[Channels] = {};
};

// The module classes: the named output operations on top of the glue.
template <class Family>
class MonoRampedFilter : public RampedFilter<sFilterBase, Family, 1> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
};

template <class Family>
class StereoRampedFilter : public RampedFilter<sFilterBaseStereo, Family, 2> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return this->pins.outputs[1]; }
};

// The state of one channel of a two-integrator core.
struct TwoIntegratorChannel {
    float s1 = 0.0f;
    float s2 = 0.0f;
    bool finite() const { return std::isfinite(s1) && std::isfinite(s2); }
};

// A family with one span routine, whatever its selector.
struct OneShapeFamily {
    static constexpr int shapes = 1;
    static int shapeOf(int) { return 0; }
};

// Drive gain a = 2^(5 drive - 4) and its reciprocal, for the filters with drive. A subnormal a
// (drive below about -24.4) would read as 0 or not depending on the float mode, so it gives a
// NaN instead, which drops the span's coefficient set like any non-finite value.
inline void setDriveGains(float drive, float& a, float& inverse)
{
    a = fastExp2(5.0f * drive - 4.0f);
    inverse = std::isnormal(a) ? 1.0f / a : std::nanf("");
}

// True when every value of a state array is finite.
template <size_t N>
inline bool allFinite(const float (&values)[N])
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace filters
