// Chains of two-pole sections (Butterworth and crossover filters): the section, a linear
// two-integrator state-variable filter in trapezoidal (zero-delay) form; the bounds of a chain's
// length; and the pin glue both families share around their section storage.
#pragma once

#include <cmath>
#include <cstdint>

#include "FilterBase.h"
#include "FilterMaths.h"
#include "FilterPins.h"

namespace filters {

// Highest number of sections a chain runs: an `order` above it is held there, one below 0
// counts as 0, so that no pin value can size the chain beyond its storage or stall the host.
constexpr int32_t maxSections = 32;

inline int32_t sectionsOfOrder(int32_t order)
{
    return order < 0 ? 0 : (order > maxSections ? maxSections : order);
}

struct SvfSection {
    struct Taps {
        float hp, bp, lp;
    };

    // One sample with damping k and integrator gain g = tan(w).
    Taps step(float x, float k, float g)
    {
        const float hp = (x - s1 * (k + g) - s2) / ((k + g) * g + 1.0f);
        const float v = hp * g;
        const float bp = s1 + v;
        s1 = bp + v;
        const float u = bp * g;
        const float lp = s2 + u;
        s2 = lp + u;
        return {hp, bp, lp};
    }

    bool finite() const { return std::isfinite(s1) && std::isfinite(s2); }

    float s1 = 0.0f;
    float s2 = 0.0f;
};

// Restarts at rest every channel one of whose first `sections` sections has become non-finite,
// so that one bad sample cannot silence a channel for good.
template <class Section, int Channels>
inline void clearSpoiledChannels(Section (&state)[Channels][maxSections], int32_t sections)
{
    for (auto& channel : state) {
        bool finite = true;
        for (int32_t s = 0; s < sections; ++s)
            finite = finite && channel[s].finite();
        if (!finite)
            for (Section& section : channel)
                section = Section{};
    }
}

// Glue around a chain of Section (one per section and channel) whose length follows the
// `order` pin: the storage holds activeSections entries while enabled and none while disabled,
// so a re-enabled chain restarts at rest.
template <class Base, class Pins, class Section, int Channels>
class SectionChainFilter : public Base {
public:
    SectionChainFilter() { pins.registerWith(*this); }

    int32_t prepare() override
    {
        if (const float rate = this->queryUsableSampleRate())
            constants = SampleRateConstants::common(rate);
        return Base::prepare();
    }

    bool inputsQuiet() override { return pins.inputsQuiet(); }

protected:
    // The set-up step of handlePinChange and the common steps after it: while enabled, an
    // `order` event sets the chain up for its value (held to 0 .. maxSections), and a chain
    // emptied by disabling is rebuilt for the earlier order; disabling empties the chain.
    template <class Module>
    void followOrder(IntInPin& order, void (Module::*orderSetUp)(int32_t), void (Module::*rebuild)(int32_t),
                     void (Module::*working)(int32_t))
    {
        Module& module = static_cast<Module&>(*this);
        const bool enabled = pins.enable.value;
        if (enabled) {
            if (order.updated)
                (module.*orderSetUp)(sectionsOfOrder(order.value));
            else if (activeSections < sectionCount)
                (module.*rebuild)(sectionCount);
        } else {
            activeSections = 0;
        }
        this->followEnable(enabled, working);
    }

    // Keeps the sections that remain; new ones start at rest with damping 2.
    void resizeSections(int32_t n)
    {
        for (int32_t s = activeSections; s < n; ++s) {
            sectionDamping[s] = 2.0f;
            for (auto& channel : sectionState)
                channel[s] = Section{};
        }
        activeSections = n;
    }

    // The integrator gain g = tan(w) of the span from the pitch sample at i0; a non-finite
    // value leaves the previous span's g in place.
    void spanGain(int32_t i0)
    {
        const float w = limitCutoff(pitchToHz(pins.controls[0].buffer[i0]), constants.cutoffLimit) * constants.piOverSampleRate;
        const float next = fastTan(w);
        if (std::isfinite(next))
            g = next;
    }

    Pins pins;
    SampleRateConstants constants;
    int32_t sectionCount = 0;   // N of the last order set-up
    int32_t activeSections = 0; // entries held by sectionDamping and sectionState; 0 while disabled
    float sectionDamping[maxSections] = {};
    Section sectionState[Channels][maxSections] = {};
    float g = 0.0f; // integrator gain of the current span
};

} // namespace filters
