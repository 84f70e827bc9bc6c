// What the chains of two-pole sections (Butterworth and crossover kernels) share: the bounds of
// a chain's length, and the storage of its damping and state that follows the `order` pin.
#pragma once

#include <type_traits>

#include "FilterMaths.h"

namespace filters {

// Highest number of sections a chain runs: an `order` above it is held there, one below 0
// counts as 0, so that no pin value can size the chain beyond its storage or stall the host.
constexpr int32_t maxSections = 32;

inline int32_t sectionsOfOrder(int32_t order)
{
    return order < 0 ? 0 : (order > maxSections ? maxSections : order);
}

// Orders 0 .. fixedOrders - 1 run with their length known to the compiler; longer ones as
// the last routine of a tap.
constexpr int fixedOrders = 9;
inline int orderRoutine(int32_t sections) { return sections < fixedOrders ? static_cast<int>(sections) : fixedOrders; }

// Calls f(std::integral_constant<int, j>) for j = J, J - 1, .., 0, so that every index into
// arrays of registers is known to the compiler.
template <int J, class F>
[[gnu::always_inline]] inline void forEachSectionDown(F&& f)
{
    if constexpr (J >= 0) {
        f(std::integral_constant<int, J>{});
        forEachSectionDown<J - 1>(f);
    }
}

// The steps of a wavefront whose last section runs `lag` steps behind the first: step(t, edge)
// for t = 0 .. frames + lag - 1, with edge std::true_type in the first and last lag steps, where
// some sections have no sample, and std::false_type in the steps between, where all have one.
template <class Step>
[[gnu::always_inline]] inline void runWavefrontSteps(int32_t frames, int32_t lag, Step&& step)
{
    const int32_t steps = frames + lag;
    const int32_t steadyBegin = lag < steps ? lag : steps;
    const int32_t steadyEnd = frames > steadyBegin ? frames : steadyBegin;
    int32_t t = 0;
    for (; t < steadyBegin; ++t)
        step(t, std::true_type{});
    for (; t < steadyEnd; ++t)
        step(t, std::false_type{});
    for (; t < steps; ++t)
        step(t, std::true_type{});
}

// One span of a chain of N sections as a wavefront across steps: at step t section j takes
// sample t - j, the value section j - 1 gave at step t - 1 (section 0 the input), so that the
// sections of one step do not wait for each other and only each section's own recurrence binds
// the pace. Every section still does exactly its own sample sequence; a section outside the
// span's samples does nothing. in(i) gives the value of input sample i, section(j, i, v) runs
// section j on sample i and returns the value it passes on, out(i, v) takes the chain's value of
// sample i. A value may carry more than the signal (what its sample's sections share).
template <int N, class Value, class Input, class Section, class Output>
[[gnu::always_inline]] inline void runSectionWavefront(int32_t frames, Input&& in, Section&& section, Output&& out)
{
    Value y[N];
    // A lambda's always_inline is written in the GNU form after its parameters, where GCC and
    // clang both give it to the call operator. The standard [[...]] form in that place belongs
    // to the lambda's type: clang rejects it there, and GCC does not force the inlining with it.
    // Sections from the last to the first, so that y[j - 1] is still the value of the step before.
    auto step = [&](int32_t t, auto edge) __attribute__((always_inline)) {
        forEachSectionDown<N - 1>([&](auto j) __attribute__((always_inline)) {
            const int32_t i = t - j;
            if (decltype(edge)::value && (i < 0 || i >= frames))
                return;
            if constexpr (j == 0)
                y[0] = section(j, i, in(i));
            else
                y[j] = section(j, i, y[j - 1]);
        });
        if (t >= N - 1)
            out(t - (N - 1), y[N - 1]);
    };
    runWavefrontSteps(frames, N - 1, step);
}

// Damping and state of a chain of sections, each section's state FloatsPerSection floats of a
// channel. While enabled the storage holds activeSections entries and none while disabled, so a
// re-enabled chain restarts at rest.
template <int Channels, int FloatsPerSection>
struct SectionStorage : ChannelState<Channels, FloatsPerSection * maxSections> {
    static constexpr int stateSize = FloatsPerSection * maxSections;

    // The set-up at a pin event: while enabled an `order` event sets the chain up for its value
    // (held to 0 .. maxSections), and a chain emptied by disabling is rebuilt for the earlier
    // order; disabling empties the chain. Returns the order routine.
    template <class Kernel>
    int followOrder(Kernel& kernel, bool enabled, int32_t order, bool orderUpdated)
    {
        if (enabled) {
            if (orderUpdated)
                kernel.orderSetUp(sectionsOfOrder(order));
            else if (activeSections < sectionCount)
                kernel.rebuild(sectionCount);
        } else {
            activeSections = 0;
        }
        return orderRoutine(activeSections);
    }

    // Keeps the sections that remain; new ones start at rest with damping 2.
    void resizeSections(int32_t n)
    {
        for (int32_t s = activeSections; s < n; ++s) {
            damping[s] = 2.0f;
            for (auto& channel : this->state)
                for (int k = 0; k < FloatsPerSection; ++k)
                    channel[FloatsPerSection * s + k] = 0.0f;
        }
        activeSections = n;
    }

    // The integrator gain of the span from its pitch; a non-finite value leaves the previous one.
    void spanGain(float pitch, const SampleRateConstants& k)
    {
        const float next[1] = {k.gainOfPitch(pitch)};
        gain.take(next);
    }

    int32_t liveState() const { return FloatsPerSection * activeSections; }

    int32_t sectionCount = 0;   // N of the last order set-up
    int32_t activeSections = 0; // entries in use; 0 while disabled
    float damping[maxSections] = {};
    Ramp<1> gain; // integrator gain of the current span and of the one before
};

} // namespace filters
