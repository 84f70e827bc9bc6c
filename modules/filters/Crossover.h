// Band splitter: a high-pass and a low-pass chain of order-many two-pole sections per channel, sharing damping and cutoff.
#pragma once

#include "SectionChain.h"

namespace filters {

// One section of both chains of one channel.
struct CrossoverSection {
    SvfSection high;
    SvfSection low;

    bool finite() const { return high.finite() && low.finite(); }
};

// One span of both chains for Channels channels, with g ramped from the previous span's value.
// Each chain passes on only its own tap: the high chain the high-pass, the low chain the low-pass.
template <int Channels>
inline void runCrossoverChains(const float* const* in, float* const* high, float* const* low,
                               CrossoverSection (*state)[maxSections], const float* damping, int32_t sections,
                               float g, float previousG, int32_t frames)
{
    const SpanRamp ramp(frames);
    for (int32_t i = 0; i < frames; ++i) {
        const float gi = SpanRamp::at(g, previousG, ramp.position(i));
        float xh[Channels], xl[Channels];
        for (int c = 0; c < Channels; ++c)
            xh[c] = xl[c] = in[c][i];
        for (int32_t s = 0; s < sections; ++s) {
            const float k = damping[s];
            for (int c = 0; c < Channels; ++c)
                xh[c] = state[c][s].high.step(xh[c], k, gi).hp;
            for (int c = 0; c < Channels; ++c)
                xl[c] = state[c][s].low.step(xl[c], k, gi).lp;
        }
        for (int c = 0; c < Channels; ++c) {
            high[c][i] = xh[c];
            low[c][i] = xl[c];
        }
    }
}

// Outputs in pin order: the high band of every channel, then the low bands.
template <class Base, int Channels>
class CrossoverFilterBase : public SectionChainFilter<Base, CrossoverPins<Channels>, CrossoverSection, Channels> {
public:
    void handlePinChange() override
    {
        this->followOrder(this->pins.selectors[0], &CrossoverFilterBase::orderSetUp, &CrossoverFilterBase::orderSetUp,
                          &CrossoverFilterBase::renderFilter);
    }

    void renderFilter(int32_t frames)
    {
        // Nothing of the span is read: at a block's end spanStart may lie past its buffers.
        if (frames <= 0) {
            previousG = this->g;
            return;
        }
        if (!this->sampleRateKnown) {
            this->renderSilence(frames);
            return;
        }
        DenormalsOff denormalsOff;
        const int32_t i0 = this->spanStart;
        this->spanGain(i0);

        const float* in[Channels];
        float* high[Channels];
        float* low[Channels];
        for (int c = 0; c < Channels; ++c) {
            in[c] = this->pins.inputs[c].buffer + i0;
            high[c] = this->pins.outputs[c].buffer + i0;
            low[c] = this->pins.outputs[Channels + c].buffer + i0;
        }
        runCrossoverChains<Channels>(in, high, low, this->sectionState, this->sectionDamping, this->activeSections,
                                     this->g, previousG, frames);
        previousG = this->g;
        clearSpoiledChannels(this->sectionState, this->activeSections);
    }

protected:
    // Pairs of sections share the Butterworth damping 2 cos((2j + 1) pi / 2N); an odd last
    // section is critically damped.
    void orderSetUp(int32_t n)
    {
        this->sectionCount = n;
        this->resizeSections(n);
        if (n <= 0)
            return;
        const float c = 1.5707964f / static_cast<float>(n);
        for (int32_t j = 0; j < n / 2; ++j) {
            const float v = std::cos(static_cast<float>(2 * j + 1) * c);
            this->sectionDamping[2 * j] = v + v;
            this->sectionDamping[2 * j + 1] = v + v;
        }
        if (n % 2 != 0)
            this->sectionDamping[n - 1] = 2.0f;
    }

    float previousG = 0.0f; // start of the ramp of g
};

class CrossoverFilter final : public CrossoverFilterBase<sFilterBaseStereo, 1> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return this->pins.outputs[1]; }
};

class CrossoverFilterStereo final : public CrossoverFilterBase<sFilterBaseDualStereo, 2> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return this->pins.outputs[1]; }
    AudioOutPin& outputPin3() override { return this->pins.outputs[2]; }
    AudioOutPin& outputPin4() override { return this->pins.outputs[3]; }
};

} // namespace filters
