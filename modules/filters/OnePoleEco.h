// Cheapest filters of the set: one first-order low-pass per channel, high-pass as input minus it.
#pragma once

#include "FilterBase.h"
#include "FilterMaths.h"
#include "FilterPins.h"

namespace filters {

// The 1-pole maths, apart from pins: the coefficient from a pitch sample, and one span of the
// recurrence y = (1 - a) y + a x with a and 1 - a ramped from the previous span's values.
struct OnePoleEcoStage {
    // a = cutoff * 2 pi / rate; the cutoff scale is 13.75 Hz * 2^(8.57 pitch) (about 270 Hz at
    // pitch 0.5, 5.3 kHz at 1), limited to rate / 2 pi so that a never exceeds 1.
    static float coefficient(float pitch, float cutoffLimit, float twoPiOverSampleRate)
    {
        const float hz = 13.75f * fastExp2(8.57f * pitch);
        return limitCutoff(hz, cutoffLimit) * twoPiOverSampleRate;
    }

    // Coefficients a and 1 - a of the current and of the previous span.
    struct Coefficients {
        float a = 0.0f;
        float b = 0.0f;
    };

    // Channels share a and b and nothing else. A state that has become non-finite (one bad input
    // sample) is cleared at the end of the span so that the filter recovers.
    template <int Channels, bool HighPass>
    static void renderSpan(const float* const* in, float* const* out, float* state, Coefficients now,
                           Coefficients previous, int32_t frames)
    {
        const SpanRamp ramp(frames);
        float y[Channels];
        for (int c = 0; c < Channels; ++c)
            y[c] = state[c];
        for (int32_t i = 0; i < frames; ++i) {
            const float t = ramp.position(i);
            const float a = SpanRamp::at(now.a, previous.a, t);
            const float b = SpanRamp::at(now.b, previous.b, t);
            for (int c = 0; c < Channels; ++c) {
                const float x = in[c][i];
                y[c] = b * y[c] + a * x;
                out[c][i] = HighPass ? x - y[c] : y[c];
            }
        }
        for (int c = 0; c < Channels; ++c)
            state[c] = std::isfinite(y[c]) ? y[c] : 0.0f;
    }
};

// Pins and span glue for Channels channels: enable, mode, the signal inputs, pitch, the outputs.
template <class Base, int Channels>
class OnePoleEcoFilter : public Base, public OnePoleEcoStage {
public:
    OnePoleEcoFilter() { pins.registerWith(*this); }

    int32_t prepare() override
    {
        if (const float rate = this->queryUsableSampleRate())
            constants = SampleRateConstants::onePole(rate);
        return Base::prepare();
    }

    void handlePinChange() override
    {
        const bool enabled = pins.enable.value;
        if (mode().value == 1)
            this->followEnable(enabled, &OnePoleEcoFilter::template render<true>);
        else
            this->followEnable(enabled, &OnePoleEcoFilter::template render<false>);
    }

    bool inputsQuiet() override { return pins.inputsQuiet(); }

    // renderHighPass (true) and renderLowPass (false).
    template <bool HighPass>
    void render(int32_t frames)
    {
        if (frames <= 0) {
            previousCoefficients = coefficients;
            return;
        }
        if (!this->sampleRateKnown) {
            this->renderSilence(frames);
            return;
        }
        DenormalsOff denormalsOff;
        const int32_t i0 = this->spanStart;
        const float a = coefficient(pitch().buffer[i0], constants.cutoffLimit, constants.twoPiOverSampleRate);
        if (std::isfinite(a)) // otherwise the previous span's coefficients stay
            coefficients = {a, 1.0f - a};

        const float* in[Channels];
        float* out[Channels];
        for (int c = 0; c < Channels; ++c) {
            in[c] = pins.inputs[c].buffer + i0;
            out[c] = pins.outputs[c].buffer + i0;
        }
        renderSpan<Channels, HighPass>(in, out, lowPassState, coefficients, previousCoefficients, frames);
        previousCoefficients = coefficients;
    }

protected:
    IntInPin& mode() { return pins.selectors[0]; }
    AudioInPin& pitch() { return pins.controls[0]; }

    OnePolePins<Channels> pins;
    SampleRateConstants constants;
    Coefficients coefficients;
    Coefficients previousCoefficients;
    float lowPassState[Channels] = {};
};

class OnePoleEco final : public OnePoleEcoFilter<sFilterBase, 1> {
public:
    AudioOutPin& outputPin1() override { return pins.outputs[0]; }
};

class OnePoleEcoStereo final : public OnePoleEcoFilter<sFilterBaseStereo, 2> {
public:
    AudioOutPin& outputPin1() override { return pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return pins.outputs[1]; }
};

} // namespace filters
