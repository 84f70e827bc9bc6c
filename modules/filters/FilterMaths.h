// Filter maths shared by every filter: bit-pattern exponential, polynomial tangent and
// saturator, pitch to Hz, cutoff limiting, the per-span ramp and the float mode for processing.
// Everything is single-precision and evaluated in the order written, so that results match
// sample for sample wherever these are used.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define KV_FILTERS_HAVE_MXCSR 1
#endif

namespace filters {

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

// tanh(x), hard-limited to exactly -1 and 1 from |x| = 3 on.
inline float fastTanh(float x)
{
    float v = x > -3.0f ? x : -3.0f;
    v = v < 3.0f ? v : 3.0f;
    const float v2 = v * v;
    return ((v2 + 27.0f) * v) / (v2 * 9.0f + 27.0f);
}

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

private:
    static SampleRateConstants piOver(float rate, float cutoffLimit)
    {
        SampleRateConstants c;
        c.piOverSampleRate = 3.1415927f / rate;
        c.cutoffLimit = cutoffLimit;
        return c;
    }
};

// Linear ramp across one span from the previous span's value to the new one: the first sample
// uses exactly the previous value, so a new value takes full effect one span later and a
// coefficient change never clicks.
struct SpanRamp {
    // frames > 0; the reciprocal is formed once, t by one multiplication per sample.
    explicit SpanRamp(int32_t frames) : step(1.0f / static_cast<float>(frames)) {}
    float position(int32_t i) const { return static_cast<float>(i) * step; }
    static float at(float value, float previous, float t) { return (value - previous) * t + previous; }

    const float step;
};

// Sets flush-to-zero and denormals-are-zero for the filter maths of one span and restores the
// caller's mode afterwards: a decaying state never reaches the slow subnormal range.
class DenormalsOff {
public:
#ifdef KV_FILTERS_HAVE_MXCSR
    DenormalsOff() : saved(_mm_getcsr())
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr(saved | flushBits);
    }
    ~DenormalsOff()
    {
        if ((saved & flushBits) != flushBits)
            _mm_setcsr(saved);
    }
#else
    DenormalsOff() = default;
#endif
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

#ifdef KV_FILTERS_HAVE_MXCSR
private:
    static constexpr unsigned int flushBits = 0x8040u; // FTZ (bit 15) and DAZ (bit 6)
    const unsigned int saved;
#endif
};

} // namespace filters
