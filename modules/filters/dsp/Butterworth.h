// Butterworth kernel: a chain of order-many linear two-integrator sections damped as a squared
// Butterworth response, resonance splitting each pole pair, and four taps.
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

// The tap every section passes on, by mode: 0 low-pass, 1 band-pass, 2 high-pass, 3 band-reject.
template <int Tap, class V>
inline V butterworthTap(V x, V k, const CoreTaps<V>& t)
{
    if constexpr (Tap == 1)
        return t.bp;
    else if constexpr (Tap == 2)
        return t.hp;
    else if constexpr (Tap == 3)
        return x - k * t.bp;
    else
        return t.lp;
}

// Chains of up to two sections run the channels as lanes, longer ones as a wavefront of sections
// across lanes; g and the damping hold for the whole span (the chain is not ramped).
template <int Channels>
struct ButterworthKernel : SectionStorage<Channels, 2> {
    static constexpr int channels = Channels, outputs = Channels, selectors = 2, controls = 2;
    static constexpr int variants = 4 * (fixedOrders + 1); // tap by mode, then the order routine

    static SampleRateConstants constants(float rate) { return SampleRateConstants::common(rate); }

    // selectors: mode, order.
    int pinChange(bool enabled, const int32_t* selector, const bool* updated, const SampleRateConstants&)
    {
        const int orders = this->followOrder(*this, enabled, selector[1], updated[1]);
        return selectorIndex(selector[0], 4, 0) * (fixedOrders + 1) + orders;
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

    // controls: pitch, resonance. The damping is designed anew only when the resonance moves.
    void design(const float* control, const SampleRateConstants& k)
    {
        this->spanGain(control[0], k);
        const float r = control[1];
        if (r < lastResonance || r > lastResonance) { // a NaN never differs
            lastResonance = r;
            ButterworthDesign::design(r, this->sectionCount, pairCount, angleStep, this->damping);
        }
    }

    template <int Variant>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        constexpr int tap = Variant / (fixedOrders + 1);
        constexpr int orders = Variant % (fixedOrders + 1);
        if constexpr (orders >= 3)
            runWavefront<tap, orders < fixedOrders ? (orders + 3) / 4 : maxSections / 4>(
                in, out, frames, orders < fixedOrders ? orders : this->activeSections);
        else if constexpr (orders < fixedOrders)
            run<tap, orders>(in, out, frames, orders);
        else
            run<tap, maxSections>(in, out, frames, this->activeSections);
    }

    int32_t liveState() const { return SectionStorage<Channels, 2>::liveState(); }
    void endSpan() {}

    int32_t pairCount = 0;
    float lastResonance = -25.021978f; // no usual resonance: the first span designs
    float angleStep = 0.0f;

private:
    // A chain of three or more sections runs as a wavefront across lanes, channel by channel:
    // lane j of group q is section 4 q + j, which at step t takes sample t - (4 q + j), the
    // output its predecessor gave at step t - 1. Every section thus does exactly its own sample
    // sequence, four sections per register op; a section outside its samples keeps its state.
    // The channels' wavefronts are independent and run side by side.
    template <int Tap, int Groups>
    void runWavefront(const float* const* in, float* const* out, int32_t frames, int32_t sections)
    {
        if (sections < 1)
            return;
        const float g0 = this->gain.now[0];
        const Lanes g = g0;
        Lanes k[Groups], kg[Groups], norm[Groups], s1[Channels][Groups], s2[Channels][Groups], y[Channels][Groups];
        __m128i index[Groups];
        for (int q = 0; q < Groups; ++q) {
            alignas(16) float kk[4], kgk[4], nk[4], a[Channels][4], b[Channels][4];
            for (int j = 0; j < 4; ++j) {
                const int32_t s = 4 * q + j;
                const bool used = s < sections;
                kk[j] = used ? this->damping[s] : 2.0f;
                kgk[j] = kk[j] + g0;
                nk[j] = kgk[j] * g0 + 1.0f;
                for (int c = 0; c < Channels; ++c) {
                    a[c][j] = used ? this->state[c][2 * s] : 0.0f;
                    b[c][j] = used ? this->state[c][2 * s + 1] : 0.0f;
                }
            }
            k[q] = Lanes(_mm_load_ps(kk));
            kg[q] = Lanes(_mm_load_ps(kgk));
            norm[q] = Lanes(_mm_load_ps(nk));
            for (int c = 0; c < Channels; ++c) {
                s1[c][q] = Lanes(_mm_load_ps(a[c]));
                s2[c][q] = Lanes(_mm_load_ps(b[c]));
            }
            index[q] = _mm_setr_epi32(4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3);
        }
        const int32_t last = sections - 1;
        const __m128i none = _mm_set1_epi32(-1), count = _mm_set1_epi32(frames);
        // In edge steps a section outside its samples keeps its state.
        auto step = [&](int32_t t, auto edge) __attribute__((always_inline)) {
            const __m128i now = _mm_set1_epi32(t);
            const int32_t i = t < frames ? t : frames - 1;
            for (int c = 0; c < Channels; ++c) {
                Lanes carry = Lanes(_mm_load_ss(in[c] + i));
                for (int q = 0; q < Groups; ++q) {
                    // Lane j takes lane j - 1's output of the step before, lane 0 the previous
                    // group's last lane (or the input).
                    const __m128 low = _mm_unpacklo_ps(carry.v, y[c][q].v); // carry, y0, .., y1
                    const Lanes x(_mm_shuffle_ps(low, y[c][q].v, _MM_SHUFFLE(2, 1, 1, 0)));
                    carry = Lanes(_mm_shuffle_ps(y[c][q].v, y[c][q].v, 0xFF));
                    if constexpr (decltype(edge)::value) {
                        const __m128i sample = _mm_sub_epi32(now, index[q]);
                        const Lanes active(_mm_castsi128_ps(
                            _mm_and_si128(_mm_cmpgt_epi32(sample, none), _mm_cmpgt_epi32(count, sample))));
                        Lanes a = s1[c][q], b = s2[c][q];
                        y[c][q] = butterworthTap<Tap>(x, k[q], twoIntegratorStep<false>(x, kg[q], g, norm[q], a, b));
                        s1[c][q] = select(active, a, s1[c][q]);
                        s2[c][q] = select(active, b, s2[c][q]);
                    } else {
                        y[c][q] = butterworthTap<Tap>(x, k[q],
                                                      twoIntegratorStep<false>(x, kg[q], g, norm[q], s1[c][q], s2[c][q]));
                    }
                }
                if (t >= last)
                    out[c][t - last] = y[c][last / 4][last % 4];
            }
        };
        runWavefrontSteps(frames, last, step);
        for (int c = 0; c < Channels; ++c)
            for (int32_t s = 0; s < sections; ++s) {
                this->state[c][2 * s] = s1[c][s / 4][s % 4];
                this->state[c][2 * s + 1] = s2[c][s / 4][s % 4];
            }
    }

    // MaxSections bounds the chain at compile time, sections is its length.
    template <int Tap, int MaxSections>
    void run(const float* const* in, float* const* out, int32_t frames, int32_t sections)
    {
        using V = LanesOf<Channels>;
        constexpr int n = MaxSections > 0 ? MaxSections : 1;
        V k[n], kg[n], norm[n], s1[n], s2[n];
        const float g0 = this->gain.now[0];
        const V g = g0;
        for (int32_t s = 0; s < sections; ++s) {
            const float kPlusG = this->damping[s] + g0;
            k[s] = this->damping[s];
            kg[s] = kPlusG;
            norm[s] = kPlusG * g0 + 1.0f;
            s1[s] = this->lanesAt(2 * s);
            s2[s] = this->lanesAt(2 * s + 1);
        }
        for (int32_t i = 0; i < frames; ++i) {
            V x = gather<Channels>(in, i);
            for (int32_t s = 0; s < sections; ++s)
                x = butterworthTap<Tap>(x, k[s], twoIntegratorStep<false>(x, kg[s], g, norm[s], s1[s], s2[s]));
            scatter<Channels>(out, i, x);
        }
        for (int32_t s = 0; s < sections; ++s) {
            this->setLanesAt(2 * s, s1[s]);
            this->setLanesAt(2 * s + 1, s2[s]);
        }
    }
};

} // namespace filters
