// Chain of order-many two-pole sections damped as a squared Butterworth response, with resonance splitting each pole pair and four taps.
#pragma once

#include "SectionChain.h"

namespace filters {

// Damping of the sections: the Butterworth pole angles of order N, each pair used twice, pushed
// apart by a resonance angle h (one section more damped, one less).
struct ButterworthDesign {
    // About 2 cos x on 0 to pi: 2 at 0, 0 at pi / 2.
    static float fastDoubleCos(float x)
    {
        const float l = 1.0f - std::fabs(x) * 0.63661975f;
        return ((1.0f - l * l) * l) * 1.0928267f + (l + l);
    }

    // Writes the sectionCount damping values for resonance r. Resonance is held to 0 .. 0.96875,
    // which keeps every |angle +- h| below pi / 2 and so every section stable.
    static void design(float r, int32_t sectionCount, int32_t pairCount, float angleStep, float* k)
    {
        if (sectionCount <= 0)
            return;
        float clamped = r < 0.0f ? 0.0f : r;
        if (!(clamped < 0.96875f))
            clamped = 0.96875f;
        const float h = std::acos(1.0f - clamped) / static_cast<float>(sectionCount);
        if (sectionCount % 2 != 0) {
            k[0] = fastDoubleCos(h);
            for (int32_t j = 1; j <= pairCount; ++j) {
                const float theta = static_cast<float>(j) * angleStep;
                k[2 * j - 1] = fastDoubleCos(theta - h);
                k[2 * j] = fastDoubleCos(theta + h);
            }
        } else {
            for (int32_t j = 0; j < pairCount; ++j) {
                const float theta = static_cast<float>(2 * j + 1) * angleStep;
                k[2 * j] = fastDoubleCos(theta - h);
                k[2 * j + 1] = fastDoubleCos(theta + h);
            }
        }
    }
};

// The tap every section passes on, by mode.
enum class ButterworthTap { LowPass, BandPass, HighPass, BandReject };

template <ButterworthTap Tap>
inline float sectionOutput(float x, float k, const SvfSection::Taps& t)
{
    switch (Tap) {
    case ButterworthTap::BandPass: return t.bp;
    case ButterworthTap::HighPass: return t.hp;
    case ButterworthTap::BandReject: return x - k * t.bp;
    default: return t.lp;
    }
}

// One span of the chain for Channels channels; g and the damping hold for the whole span.
template <ButterworthTap Tap, int Channels>
inline void runButterworthChain(const float* const* in, float* const* out, SvfSection (*state)[maxSections],
                                const float* damping, int32_t sections, float g, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        float x[Channels];
        for (int c = 0; c < Channels; ++c)
            x[c] = in[c][i];
        for (int32_t s = 0; s < sections; ++s) {
            const float k = damping[s];
            for (int c = 0; c < Channels; ++c)
                x[c] = sectionOutput<Tap>(x[c], k, state[c][s].step(x[c], k, g));
        }
        for (int c = 0; c < Channels; ++c)
            out[c][i] = x[c];
    }
}

template <class Base, int Channels>
class ButterworthFilterBase : public SectionChainFilter<Base, ButterworthPins<Channels>, SvfSection, Channels> {
public:
    void handlePinChange() override
    {
        this->followOrder(order(), &ButterworthFilterBase::orderSetUp, &ButterworthFilterBase::rebuild,
                          &ButterworthFilterBase::renderFilter);
    }

    void renderFilter(int32_t frames)
    {
        if (frames <= 0)
            return; // nothing ramps, and no sample of the span may be read
        if (!this->sampleRateKnown) {
            this->renderSilence(frames);
            return;
        }
        DenormalsOff denormalsOff;
        const int32_t i0 = this->spanStart;
        this->spanGain(i0);
        const float r = this->pins.controls[1].buffer[i0];
        if (r < lastResonance || r > lastResonance) { // a NaN never differs
            lastResonance = r;
            ButterworthDesign::design(r, this->sectionCount, pairCount, angleStep, this->sectionDamping);
        }

        const float* in[Channels];
        float* out[Channels];
        for (int c = 0; c < Channels; ++c) {
            in[c] = this->pins.inputs[c].buffer + i0;
            out[c] = this->pins.outputs[c].buffer + i0;
        }
        // Events split spans, so the mode read here holds for the span.
        switch (mode().value) {
        case 1: run<ButterworthTap::BandPass>(in, out, frames); break;
        case 2: run<ButterworthTap::HighPass>(in, out, frames); break;
        case 3: run<ButterworthTap::BandReject>(in, out, frames); break;
        default: run<ButterworthTap::LowPass>(in, out, frames); break;
        }
        clearSpoiledChannels(this->sectionState, this->activeSections);
    }

protected:
    IntInPin& mode() { return this->pins.selectors[0]; }
    IntInPin& order() { return this->pins.selectors[1]; }

    template <ButterworthTap Tap>
    void run(const float* const* in, float* const* out, int32_t frames)
    {
        runButterworthChain<Tap, Channels>(in, out, this->sectionState, this->sectionDamping, this->activeSections, this->g, frames);
    }

    void orderSetUp(int32_t n)
    {
        this->sectionCount = n;
        if (n > 0) {
            const float reciprocal = 1.0f / static_cast<float>(n);
            angleStep = n % 2 != 0 ? reciprocal * 3.1415927f : reciprocal * 1.5707964f;
        }
        pairCount = n % 2 != 0 ? (n - 1) / 2 : n / 2;
        rebuild(n);
    }

    // The resonance of the last design is nudged so that the next span designs the chain anew.
    void rebuild(int32_t n)
    {
        lastResonance = lastResonance + 0.001f;
        this->resizeSections(n);
    }

    int32_t pairCount = 0;
    float lastResonance = -25.021978f; // no usual resonance: the first span designs
    float angleStep = 0.0f;
};

class ButterworthFilter final : public ButterworthFilterBase<sFilterBase, 1> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
};

class ButterworthFilterStereo final : public ButterworthFilterBase<sFilterBaseStereo, 2> {
public:
    AudioOutPin& outputPin1() override { return this->pins.outputs[0]; }
    AudioOutPin& outputPin2() override { return this->pins.outputs[1]; }
};

} // namespace filters
