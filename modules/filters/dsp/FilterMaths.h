// Filter maths shared by every filter kernel: bit-pattern exponential, polynomial tangent and
// saturator, pitch to Hz, cutoff limiting, the sample-rate constants, the per-span ramp, the
// drive gain, the two trapezoidal building blocks (one-pole stage and two-integrator core), the
// float mode for processing, and four-lane SSE2 values for running channels side by side.
// Everything is single-precision and evaluated in the order written, so that results match
// sample for sample wherever these are used; a lane value does exactly the scalar operations in
// each lane, so a channel run in a lane gives the samples it gives alone.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace filters {

// Four floats in one SSE2 register, with the arithmetic of float lane by lane. A float converts
// to all four lanes.
struct Lanes {
    __m128 v;
    Lanes() : v(_mm_setzero_ps()) {}
    Lanes(float x) : v(_mm_set1_ps(x)) {}
    explicit Lanes(__m128 x) : v(x) {}
    static Lanes of(float a, float b, float c = 0.0f, float d = 0.0f) { return Lanes(_mm_setr_ps(a, b, c, d)); }
    float operator[](int lane) const
    {
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        return f[lane];
    }
};
inline Lanes operator+(Lanes a, Lanes b) { return Lanes(_mm_add_ps(a.v, b.v)); }
inline Lanes operator-(Lanes a, Lanes b) { return Lanes(_mm_sub_ps(a.v, b.v)); }
inline Lanes operator*(Lanes a, Lanes b) { return Lanes(_mm_mul_ps(a.v, b.v)); }
inline Lanes operator/(Lanes a, Lanes b) { return Lanes(_mm_div_ps(a.v, b.v)); }
inline Lanes operator-(Lanes a) { return Lanes(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }

// x > low ? x : low (a NaN gives low), and x < high ? x : high (a NaN gives high), lane by lane
// and without a branch: with a predicted branch a saturated sample would skip the wait for its
// input, so the cost would depend on the signal (a decaying input, never saturated, ran slower
// than noise that often saturates).
inline Lanes atLeast(Lanes x, Lanes low) { return Lanes(_mm_max_ps(x.v, low.v)); }
inline Lanes atMost(Lanes x, Lanes high) { return Lanes(_mm_min_ps(x.v, high.v)); }
// Lane by lane: whenTrue where mask is set, else whenFalse.
inline Lanes select(Lanes mask, Lanes whenTrue, Lanes whenFalse)
{
    return Lanes(_mm_or_ps(_mm_and_ps(mask.v, whenTrue.v), _mm_andnot_ps(mask.v, whenFalse.v)));
}

// The value type of a kernel running channels as lanes. One channel runs in lane 0 of lanes
// too: the vector forms of the clamps and the arithmetic stay in registers, where the scalar
// forms would go through general registers to clear the upper lanes.
template <int N>
using LanesOf = Lanes;

// Moving the samples of n channels (at most 4) in and out of lanes 0 .. n - 1.
template <int N>
inline Lanes gather(const float* const* in, int32_t i)
{
    if constexpr (N == 1)
        return Lanes(_mm_load_ss(in[0] + i));
    else
        return Lanes::of(in[0][i], in[1][i]);
}
template <int N>
inline void scatter(float* const* out, int32_t i, Lanes y)
{
    if constexpr (N == 1) {
        _mm_store_ss(out[0] + i, y.v);
    } else {
        alignas(16) float f[4];
        _mm_store_ps(f, y.v);
        out[0][i] = f[0];
        out[1][i] = f[1];
    }
}
inline float laneOf(Lanes v, int lane) { return v[lane]; }

// 2^x from the bit pattern of a float; about 3% low (fastExp2(0) is 0.971...).
// The argument is floored at -126 (a NaN counts as -126) and capped at 128, where the result
// is still finite: larger arguments would build the bit pattern of infinity or a NaN.
inline float fastExp2(float x)
{
    float c = x > -126.0f ? x : -126.0f;
    c = c < 128.0f ? c : 128.0f;
    const float s = c * 8388608.0f + 1064872512.0f;
    const int32_t i = static_cast<int32_t>(s); // s lies in [7907904, 2138614272]
    float result;
    std::memcpy(&result, &i, sizeof result);
    return result;
}

// tan(w) for w in [0, pi/2): a rational approximation with no division by zero there.
inline float fastTan(float w)
{
    const float w2 = w * w;
    return (w * 105.0f - (w2 * w) * 10.0f) / ((105.0f - w2 * 45.0f) + w2 * w2);
}

// fastTanh for an argument known to lie within [-3, 3], where the limits do nothing: the
// rational part alone, without the clamps on the argument's path.
template <class V>
inline V fastTanhWithinLimits(V v)
{
    const V v2 = v * v;
    return ((v2 + 27.0f) * v) / (v2 * 9.0f + 27.0f);
}

// tanh(x), hard-limited to exactly -1 and 1 from |x| = 3 on (a NaN counts as -3).
template <class V>
inline V fastTanh(V x)
{
    V v = atLeast(x, V(-3.0f));
    v = atMost(v, V(3.0f));
    return fastTanhWithinLimits(v);
}

// The same for one value, computed in lane 0.
inline float fastTanh(float x) { return _mm_cvtss_f32(fastTanh(Lanes(x)).v); }

// Cutoff in Hz from a pitch sample: 0.1 per octave around 13.75 Hz at 0.
inline float pitchToHz(float pitch) { return 13.75f * fastExp2(10.0f * pitch); }

// Keeps a cutoff at or below the module's limit.
inline float limitCutoff(float hz, float cutoffLimit) { return cutoffLimit < hz ? cutoffLimit : hz; }

// Per-module constants from the host's sample rate (rate finite and above 0). The divisions are
// true divisions, not multiplications by a reciprocal.
struct SampleRateConstants {
    float piOverSampleRate = 0.0f;    // pi / rate (every filter but the 1-pole ones)
    float twoPiOverSampleRate = 0.0f; // 2 pi / rate (1-pole filters)
    float cutoffLimit = 0.0f;         // highest cutoff in Hz
    bool oversampled = false;         // diode filters: the chain runs at twice the rate

    // Butterworth, crossover, ladder, phaser, Sallen-Key and state-variable filters.
    static SampleRateConstants common(float rate) { return piOver(rate, rate * 0.4535147f); }
    // EQ filters: up to just under Nyquist.
    static SampleRateConstants eq(float rate) { return piOver(rate, rate * 0.4999999f); }
    // Diode filters run their chain at twice a rate below 80 kHz.
    static SampleRateConstants diode(float rate)
    {
        const bool twice = !(rate >= 80000.0f);
        const float chainRate = twice ? rate + rate : rate;
        SampleRateConstants c = piOver(chainRate, chainRate * 0.139f);
        c.oversampled = twice;
        return c;
    }
    // 1-pole filters: a = cutoff * 2 pi / rate reaches exactly 1 at the limit rate / 2 pi.
    static SampleRateConstants onePole(float rate)
    {
        SampleRateConstants c;
        c.cutoffLimit = rate * 0.15915494f;
        c.twoPiOverSampleRate = 6.2831855f / rate;
        return c;
    }

    // The integrator gain g = tan(w) of a pitch sample, with the cutoff at or below the limit.
    float gainOfPitch(float pitch) const { return fastTan(limitCutoff(pitchToHz(pitch), cutoffLimit) * piOverSampleRate); }

private:
    static SampleRateConstants piOver(float rate, float cutoffLimit)
    {
        SampleRateConstants c;
        c.piOverSampleRate = 3.1415927f / rate;
        c.cutoffLimit = cutoffLimit;
        return c;
    }
};

// True when every value of an array is finite.
template <int N>
inline bool allFinite(const float (&values)[N])
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Values set once per span and ramped linearly across it from the previous span's values: the
// first sample uses exactly the previous value, so a new value takes full effect one span later
// and a coefficient change never clicks. Each value is ramped by itself, so a ramped product is
// never the product of ramped factors.
template <int Count>
struct Ramp {
    using Set = float[Count];

    // A new set is taken only when every value is finite; otherwise the previous span's set stays.
    bool take(const Set& next)
    {
        if (!allFinite(next))
            return false;
        for (int k = 0; k < Count; ++k)
            now[k] = next[k];
        return true;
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

// One span's walk along a Ramp: position i of frames, t = i / frames by one multiplication.
struct SpanRamp {
    explicit SpanRamp(int32_t frames) : step(1.0f / static_cast<float>(frames)) {}
    float position(int32_t i) const { return static_cast<float>(i) * step; }
    const float step;
};

// A ramped value within a span: (now - previous) t + previous.
struct RampedValue {
    RampedValue() = default;
    RampedValue(float now, float before) : delta(now - before), previous(before) {}
    float at(float t) const { return delta * t + previous; }
    float delta = 0.0f;
    float previous = 0.0f;
};

// A RampedValue that does not move within the span (a change of zero, of either sign): the
// change times any position t >= 0 is the same zero, so every sample's value is the one at
// t = 0, bit for bit (a previous value of -0 plus a change of +0 included), formed once.
struct HeldValue {
    explicit HeldValue(const RampedValue& ramped) : value(ramped.at(0.0f)) {}
    float at(float) const { return value; }
    float value;
};

// All Count values of a Ramp, for one span.
template <int Count>
struct RampedSet {
    explicit RampedSet(const Ramp<Count>& ramp)
    {
        for (int k = 0; k < Count; ++k)
            value[k] = RampedValue(ramp.now[k], ramp.previous[k]);
    }
    float at(int k, float t) const { return value[k].at(t); }
    // True when no value moves within the span (each change is a zero of either sign).
    bool held() const
    {
        bool still = true;
        for (const RampedValue& v : value)
            still = still && v.delta == 0.0f;
        return still;
    }
    RampedValue value[Count];
};

// The values of a RampedSet that does not move within the span, each a HeldValue.
template <int Count>
struct HeldSet {
    explicit HeldSet(const RampedSet<Count>& ramped)
    {
        for (int k = 0; k < Count; ++k)
            value[k] = HeldValue(ramped.value[k]).value;
    }
    float at(int k, float) const { return value[k]; }
    float value[Count];
};

// The state of Channels channels of StateSize floats each, zero at rest.
template <int Channels, int StateSize>
struct ChannelState {
    // Float k of every channel's state, one channel per lane.
    LanesOf<Channels> lanesAt(int32_t k) const
    {
        if constexpr (Channels == 1)
            return Lanes(_mm_set_ss(state[0][k]));
        else
            return Lanes::of(state[0][k], state[1][k]);
    }
    void setLanesAt(int32_t k, LanesOf<Channels> v)
    {
        for (int c = 0; c < Channels; ++c)
            state[c][k] = laneOf(v, c);
    }

    float state[Channels][StateSize] = {};
};

// One span of a kernel whose channels run as lanes: the first Live floats of each channel's
// state are held in locals for the whole span and written back once, and tick(t, x, s) gives
// each sample's output from its ramp position t, its input lanes x and the state s.
template <int Live, int Channels, int StateSize, class Tick>
inline void runLanes(ChannelState<Channels, StateSize>& channels, const float* const* in, float* const* out,
                     int32_t frames, Tick&& tick)
{
    using V = LanesOf<Channels>;
    V s[Live];
    for (int k = 0; k < Live; ++k)
        s[k] = channels.lanesAt(k);
    const SpanRamp ramp(frames);
    for (int32_t i = 0; i < frames; ++i)
        scatter<Channels>(out, i, tick(ramp.position(i), gather<Channels>(in, i), s));
    for (int k = 0; k < Live; ++k)
        channels.setLanesAt(k, s[k]);
}

// A kernel whose span values are one Ramp of Count values and whose channels run as lanes with
// the first Live of their StateSize state floats in use. Kernel supplies
//   void designSet(const float* controls, const SampleRateConstants&, float (&set)[Count]);
//       (set holds the current values; one the design does not compute keeps its value)
//   template <int Variant, class Set> static V tick(const Set&, float t, V x, V (&s)[Live]);
//       (Set is a RampedSet<Count>, or a HeldSet<Count> in a span where nothing moves)
template <class Kernel, int Channels, int Count, int StateSize, int Live = StateSize>
struct RampedKernel : ChannelState<Channels, StateSize> {
    static constexpr int stateSize = StateSize;
    using V = LanesOf<Channels>;

    void design(const float* control, const SampleRateConstants& limits)
    {
        float v[Count];
        for (int k = 0; k < Count; ++k)
            v[k] = ramp.now[k];
        static_cast<Kernel&>(*this).designSet(control, limits, v);
        ramp.take(v);
    }

    template <int Variant>
    void render(const float* const* in, float* const* out, int32_t frames)
    {
        renderTicks<Variant>(in, out, frames);
    }

    // The span with Kernel::tick<Tick> (a kernel may pick a tick per span). Where no value
    // moves, the values are formed once for the span instead of at every sample.
    template <int Tick>
    void renderTicks(const float* const* in, float* const* out, int32_t frames)
    {
        const RampedSet<Count> r(ramp);
        if (r.held()) {
            const HeldSet<Count> h(r);
            runLanes<Live>(*this, in, out, frames,
                           [&h](float t, V x, V (&s)[Live]) { return Kernel::template tick<Tick>(h, t, x, s); });
        } else {
            runLanes<Live>(*this, in, out, frames,
                           [&r](float t, V x, V (&s)[Live]) { return Kernel::template tick<Tick>(r, t, x, s); });
        }
    }

    int32_t liveState() const { return Live; }
    void endSpan() { ramp.endSpan(); }

    Ramp<Count> ramp;
};

// Index of a selector value among Count routines: values 0 .. Count - 1 stand for themselves,
// anything else for fallback.
inline int selectorIndex(int32_t value, int count, int fallback)
{
    return value >= 0 && value < count ? static_cast<int>(value) : fallback;
}

// Drive gain a = 2^(5 drive - 4) (0.8 gives about 0.971, every 0.2 more doubles it) and its
// reciprocal, for the filters with drive. A subnormal a (drive below about -24.4) would read as
// 0 or not depending on the float mode, so it counts as unusable: its reciprocal is a NaN,
// which drops the span's set like any non-finite value.
inline void setDriveGains(float drive, float& a, float& inverse)
{
    a = fastExp2(5.0f * drive - 4.0f);
    inverse = std::isnormal(a) ? 1.0f / a : std::nanf("");
}

// One trapezoidal one-pole stage with gain G = g / (g + 1): returns the low-pass output
// y = G v + s and moves the state s on by 2 G (v - y).
template <class V>
inline V onePoleStage(V v, V G, V& s)
{
    const V y = G * v + s;
    s = s + 2.0f * G * (v - y);
    return y;
}

// Four one-pole stages in a row with gains G[j] in [0, 1), each fed through fastTanh: u into the
// first, each stage's output into the next; y receives the outputs. Only the first stage's
// saturator needs its limits. A stage's state moves on as s' = (1 - 2G) s + 2G (1 - G) v, which
// keeps |s| <= 1 (up to rounding) for any gains in [0, 1] while |v| <= 1, and every saturator
// output lies within [-1, 1]; the states start at 0 and are reset to 0, so a later stage's input
// |G v + s| stays below 2, where the limits at 3 do nothing.
template <class V, class Gains>
inline void saturatedStages(V u, const Gains& G, V (&s)[4], V (&y)[4])
{
    y[0] = onePoleStage(fastTanh(u), G(0), s[0]);
    for (int j = 1; j < 4; ++j)
        y[j] = onePoleStage(fastTanhWithinLimits(y[j - 1]), G(j), s[j]);
}

// The three outputs of a two-integrator core.
template <class V>
struct CoreTaps {
    V hp, bp, lp;
};

// One sample of the trapezoidal two-integrator core (zero-delay state-variable filter) with
// damping plus gain kg = k + g and integrator gain g: hp = (x - kg s1 - s2) / norm, where the
// caller gives norm = kg g + 1. Saturated, bp and lp pass through fastTanh and the high-pass is
// multiplied by a reciprocal normaliser instead (norm = 1 / (kg g + 1)). LowPassWithinLimits
// says the caller knows the low-pass saturator's argument to lie within [-3, 3].
template <bool Saturated, bool LowPassWithinLimits = false, class V>
inline CoreTaps<V> twoIntegratorStep(V x, V kg, V g, V norm, V& s1, V& s2)
{
    CoreTaps<V> t;
    if constexpr (Saturated) {
        t.hp = (x - kg * s1 - s2) * norm;
        t.bp = fastTanh(g * t.hp + s1);
        s1 = t.bp + g * t.hp;
        const V lowPassIn = g * t.bp + s2;
        t.lp = LowPassWithinLimits ? fastTanhWithinLimits(lowPassIn) : fastTanh(lowPassIn);
        s2 = t.lp + g * t.bp;
    } else {
        t.hp = (x - s1 * kg - s2) / norm;
        const V v = t.hp * g;
        t.bp = s1 + v;
        s1 = t.bp + v;
        const V u = t.bp * g;
        t.lp = s2 + u;
        s2 = t.lp + u;
    }
    return t;
}

// Flush-to-zero and denormals-are-zero for the filter maths, so that a decaying state never
// reaches the slow subnormal range: enter() sets them once, leave() gives the caller back the
// mode it had. Both are cheap to call again.
class FloatMode {
public:
    void enter()
    {
        if (entered)
            return;
        saved = _mm_getcsr();
        entered = true;
        if ((saved & flushBits) != flushBits)
            _mm_setcsr(saved | flushBits);
    }
    void leave()
    {
        if (!entered)
            return;
        entered = false;
        if ((saved & flushBits) != flushBits)
            _mm_setcsr(saved);
    }

private:
    static constexpr unsigned int flushBits = 0x8040u; // FTZ (bit 15) and DAZ (bit 6)
    unsigned int saved = 0;
    bool entered = false;
};

} // namespace filters
