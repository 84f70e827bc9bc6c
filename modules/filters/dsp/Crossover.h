// Crossover kernel, a band splitter: a high-pass and a low-pass chain of order-many linear
// two-integrator sections per channel, sharing damping and cutoff. All chains run as lanes of
// one register: the high chains of the channels, then their low chains.
#pragma once

#include "SectionChain.h"

namespace filters {

// A channel's state per section: the high chain's two integrators, then the low chain's.
template <int Channels>
struct CrossoverKernel : SectionStorage<Channels, 4> {
    static constexpr int channels = Channels, outputs = 2 * Channels, selectors = 1, controls = 1;
    static constexpr int variants = fixedOrders + 1;

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: order. A chain emptied by disabling is set up anew for the earlier order.
    int pinChange(bool enabled, const int32_t* selector, const bool* updated, const SampleRateConstants&)
    {
        return this->followOrder(*this, enabled, selector[0], updated[0]);
    }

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
            this->damping[2 * j] = v + v;
            this->damping[2 * j + 1] = v + v;
        }
        if (n % 2 != 0)
            this->damping[n - 1] = 2.0f;
    }
    void rebuild(int32_t n) { orderSetUp(n); }

    // controls: pitch. g is ramped from the previous span's value.
    void design(const float* control, const SampleRateConstants& k) { this->spanGain(control[0], k); }

    // A g that does not move within the span is formed once instead of at every sample.
    template <int Variant>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        const RampedValue g(this->gain.now[0], this->gain.previous[0]);
        if (g.delta == 0.0f)
            renderWith<Variant>(in, out, frames, HeldValue(g));
        else
            renderWith<Variant>(in, out, frames, g);
    }

    int32_t liveState() const { return SectionStorage<Channels, 4>::liveState(); }
    void endSpan() { this->gain.endSpan(); }

private:
    template <int Variant, class Gain>
    void renderWith(const float* const* in, float* const* out, int32_t frames, const Gain& g)
    {
        if constexpr (Variant > 0 && Variant < fixedOrders)
            runWavefront<Variant>(in, out, frames, g);
        else if constexpr (Variant < fixedOrders)
            run<Variant>(in, out, frames, Variant, g);
        else
            run<maxSections>(in, out, frames, this->activeSections, g);
    }

    // Each chain passes on only its own tap: the high chain the high-pass, the low chain the
    // low-pass.
    static Lanes section(Lanes x, Lanes g, Lanes k, Lanes& s1, Lanes& s2)
    {
        const Lanes high = Channels == 1 ? Lanes(_mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0)))
                                         : Lanes(_mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0)));
        const Lanes kg = k + g;
        const CoreTaps<Lanes> t = twoIntegratorStep<false>(x, kg, g, kg * g + 1.0f, s1, s2);
        return select(high, t.hp, t.lp);
    }

    static Lanes inputAt(const float* const* in, int32_t i)
    {
        return Channels == 1 ? Lanes(in[0][i]) : Lanes::of(in[0][i], in[1][i], in[0][i], in[1][i]);
    }

    // The damping and the state of the first `sections` sections, in and out of lanes.
    void loadSections(int32_t sections, Lanes* k, Lanes* s1, Lanes* s2) const
    {
        for (int32_t s = 0; s < sections; ++s) {
            k[s] = this->damping[s];
            s1[s] = loadSection(4 * s);
            s2[s] = loadSection(4 * s + 1);
        }
    }
    void storeSections(int32_t sections, const Lanes* s1, const Lanes* s2)
    {
        for (int32_t s = 0; s < sections; ++s) {
            storeSection(4 * s, s1[s]);
            storeSection(4 * s + 1, s2[s]);
        }
    }

    template <int MaxSections, class Gain>
    void run(const float* const* in, float* const* out, int32_t frames, int32_t sections, const Gain& g)
    {
        constexpr int n = MaxSections > 0 ? MaxSections : 1;
        Lanes k[n], s1[n], s2[n];
        loadSections(sections, k, s1, s2);
        const SpanRamp position(frames);
        for (int32_t i = 0; i < frames; ++i) {
            const Lanes gi = g.at(position.position(i));
            Lanes x = inputAt(in, i);
            for (int32_t s = 0; s < sections; ++s)
                x = section(x, gi, k[s], s1[s], s2[s]);
            storeOutputs(out, i, x);
        }
        storeSections(sections, s1, s2);
    }

    // A chain of known length as a wavefront of its sections (see runSectionWavefront), with the
    // same operations per section and sample as run.
    template <int N, class Gain>
    void runWavefront(const float* const* in, float* const* out, int32_t frames, const Gain& g)
    {
        Lanes k[N], s1[N], s2[N];
        loadSections(N, k, s1, s2);
        const SpanRamp position(frames);
        // A sample's integrator gain travels with it from section to section.
        struct Value {
            Lanes x, g;
        };
        runSectionWavefront<N, Value>(
            frames, [&](int32_t i) { return Value{inputAt(in, i), g.at(position.position(i))}; },
            [&](int j, int32_t, Value v) { return Value{section(v.x, v.g, k[j], s1[j], s2[j]), v.g}; },
            [&](int32_t i, Value v) { storeOutputs(out, i, v.x); });
        storeSections(N, s1, s2);
    }

    static void storeOutputs(float* const* out, int32_t i, Lanes x)
    {
        alignas(16) float y[4];
        _mm_store_ps(y, x.v);
        for (int o = 0; o < 2 * Channels; ++o)
            out[o][i] = y[o];
    }

    // Lanes: the high chains, then the low chains (mono: high, low).
    Lanes loadSection(int32_t k) const
    {
        if constexpr (Channels == 1)
            return Lanes::of(this->state[0][k], this->state[0][k + 2]);
        else
            return Lanes::of(this->state[0][k], this->state[1][k], this->state[0][k + 2], this->state[1][k + 2]);
    }
    void storeSection(int32_t k, Lanes v)
    {
        alignas(16) float f[4];
        _mm_store_ps(f, v.v);
        if constexpr (Channels == 1) {
            this->state[0][k] = f[0];
            this->state[0][k + 2] = f[1];
        } else {
            this->state[0][k] = f[0];
            this->state[1][k] = f[1];
            this->state[0][k + 2] = f[2];
            this->state[1][k + 2] = f[3];
        }
    }
};

} // namespace filters
