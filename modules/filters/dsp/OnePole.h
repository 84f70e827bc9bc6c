// 1-pole kernel, the cheapest filter of the set: one first-order low-pass per channel,
// y = (1 - a) y + a x, the high-pass as the input minus it.
#pragma once

#include "FilterMaths.h"

namespace filters {

template <int Channels>
struct OnePoleKernel : ChannelState<Channels, 1> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 1, controls = 1;
    static constexpr int variants = 2; // low-pass, high-pass (mode 1)
    static constexpr int stateSize = 1;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::onePole(rate); }

    // a = cutoff * 2 pi / rate; the cutoff scale is 13.75 Hz * 2^(8.57 pitch) (about 270 Hz at
    // pitch 0.5, 5.3 kHz at 1), limited to rate / 2 pi so that a never exceeds 1.
    static float coefficient(float pitch, const SampleRateConstants& k)
    {
        const float hz = 13.75f * fastExp2(8.57f * pitch);
        return limitCutoff(hz, k.cutoffLimit) * k.twoPiOverSampleRate;
    }

    int pinChange(bool, const int32_t* selector, const bool*, const SampleRateConstants&)
    {
        return selector[0] == 1 ? 1 : 0;
    }

    // a and 1 - a, ramped each by itself.
    void design(const float* control, const SampleRateConstants& k)
    {
        const float a = coefficient(control[0], k);
        const float next[2] = {a, 1.0f - a};
        ramp.take(next);
    }

    // Channels share a and b and nothing else; each keeps its state in a register.
    template <int HighPass>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        const SpanRamp position(frames);
        const RampedSet<2> v(ramp);
        float y[Channels];
        for (int c = 0; c < Channels; ++c)
            y[c] = this->state[c][0];
        for (int32_t i = 0; i < frames; ++i) {
            const float t = position.position(i);
            const float a = v.at(0, t);
            const float b = v.at(1, t);
            // Every channel's input is read before any output is written, so that no input
            // load waits behind an output store that might share its buffer.
            float x[Channels];
            for (int c = 0; c < Channels; ++c)
                x[c] = in[c][i];
            for (int c = 0; c < Channels; ++c) {
                y[c] = b * y[c] + a * x[c];
                out[c][i] = HighPass ? x[c] - y[c] : y[c];
            }
        }
        for (int c = 0; c < Channels; ++c)
            this->state[c][0] = y[c];
    }

    int32_t liveState() const { return 1; }
    void endSpan() { ramp.endSpan(); }

    Ramp<2> ramp;
};

} // namespace filters
