// Fast numeric helpers and the pitch, phase and reset steps shared by every generator: pure
// maths without pins, so that tests and benchmarks can call it directly.
// All arithmetic is single precision, evaluated in the order written.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace osc {

// c ? a : b through bit masks: both values are already formed, so no branch is needed, and
// loops over it vectorise (a conditional expression may be compiled as a branch).
inline float choose(bool c, float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    const uint32_t mask = 0u - static_cast<uint32_t>(c);
    const uint32_t bits = (x & mask) | (y & ~mask);
    float r;
    std::memcpy(&r, &bits, 4);
    return r;
}

// c ? a : b, through bit masks when Masked (for loops meant to vectorise), otherwise as the
// compiler likes it best in scalar code (usually a branch).
template <bool Masked>
inline float pick(bool c, float a, float b)
{
    return Masked ? choose(c, a, b) : (c ? a : b);
}

// Whole part of x, rounded toward zero, without ever converting a value an int32 cannot hold:
// every float of magnitude 2^23 or more is already whole, and NaN passes through unchanged.
// Masked: without a branch, for loops meant to vectorise.
template <bool Masked = false>
inline float truncate(float x)
{
    const bool small = std::fabs(x) < 8388608.0f;
    if (!Masked && !small)
        return x;
    const float t = static_cast<float>(static_cast<int32_t>(pick<Masked>(small, x, 0.0f)));
    // -0.5 truncates to -0, as the library's trunc does: a zero takes the sign of x from x * 0
    // (the same as copysign, without the sign masks that the compiler may fetch from memory
    // just after storing them).
    const float whole = pick<Masked>(t != 0.0f, t, x * 0.0f);
    return Masked ? choose(small, whole, x) : whole;
}

// Largest whole number not above x, with the same guards as truncate.
template <bool Masked = false>
inline float floorWhole(float x)
{
    const float t = truncate<Masked>(x);
    return pick<Masked>(t > x, t - 1.0f, t);
}

// 2^x with a relative error below 1e-4 for arguments up to 15. The argument is held within
// -126 .. 127 (NaN counts as -126), so the bit pattern built below is always a finite float
// and the conversion to an integer always holds its value.
inline float fastPow2(float x)
{
    float c = x > -126.0f ? x : -126.0f;
    c = c < 127.0f ? c : 127.0f;
    // c converts to an int32 as it is, and the sign of a zero whole part leaves z unchanged
    // (c - 0 and c + 0 are equal, and a zero c gives +0 once 0 is added), so truncate's
    // guards are not needed here; without them no sample with a moving pitch tests or moves
    // the whole part through an integer register.
    const float whole = static_cast<float>(static_cast<int32_t>(c));
    const float z = (c - whole) + (x < 0.0f ? 1.0f : 0.0f);
    float a = 27.728024f / (4.8425255f - z);
    a = a + c;
    a = a + 121.274055f;
    a = a - 1.4901291f * z;
    const uint32_t bits = static_cast<uint32_t>(static_cast<int64_t>(a * 8388608.0f));
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

// The odd polynomial tail shared by fastSin and phaseSin: b is the parabolic first guess,
// negative selects the sign of the correction terms.
inline float sinePolish(float b, bool negative)
{
    const float s = negative ? -1.0f : 1.0f;
    const float q = b * b;
    float y = ((s * -0.00322259f) * q + s * 0.015124941f) * q + s * 0.20363937f;
    return y * q + b * 0.78444487f;
}

// sin x for x in [-pi, pi], within 4e-5.
inline float fastSin(float x)
{
    const float b = x * 1.2732395f - (x * 0.40528473f) * std::fabs(x);
    return sinePolish(b, std::signbit(x));
}

// cos x for x in [-3pi/2, 5pi/2].
inline float fastCos(float x)
{
    return x <= 1.5707964f ? fastSin(x + 1.5707964f) : fastSin(x + -4.712389f);
}

// sin(2 pi t - pi), that is -sin(2 pi t), for a phase t in [0, 1].
inline float phaseSin(float t)
{
    const float x = t * 6.2831855f - 3.1415927f;
    const float b = (t * 8.0f - 4.0f) - (t * 2.5464792f - 1.2732396f) * std::fabs(x);
    return sinePolish(b, std::signbit(x));
}

// Two-sample polyBLEP residual of a wrapped phase t for the increment dt; subtracting half of
// it from a rising ramp spreads the ramp's step over the samples on either side of the wrap.
inline float polyBlepResidual(float t, float dt, float oneMinusDt, float inverseDt)
{
    if (t < dt) {
        const float r = t * inverseDt - 1.0f;
        return -(r * r);
    }
    if (t > oneMinusDt) {
        const float r = (t - 1.0f) * inverseDt + 1.0f;
        return r * r;
    }
    return 0.0f;
}

// x - floor(x), in [0, 1) for every finite x. The subtraction is exact except just below 0,
// where x + 1 rounds up to 1 for the smallest negatives; that is the wrap point itself, given
// as 0. NaN and infinities give NaN. Below 1 in magnitude (a phase, most often) the whole part
// is -1 or a zero of x's sign, so the scalar form takes the same fraction as x + 1 (that is,
// x - -1) or x less that zero, without the round trip through an integer register: a shorter
// chain where the fraction feeds the next sample.
template <bool Masked = false>
inline float floorFrac(float x)
{
    if (!Masked && std::fabs(x) < 1.0f) {
        const float f = x < 0.0f ? x + 1.0f : x - x * 0.0f;
        return f >= 1.0f ? 0.0f : f;
    }
    const float f = x - floorWhole<Masked>(x);
    return pick<Masked>(f >= 1.0f, 0.0f, f);
}

// x - trunc(x), keeping the sign of x.
inline float truncFrac(float x)
{
    return x - truncate(x);
}

// 0..32767 from one generator per thread, shared by every object that runs on that thread.
inline int32_t sharedRandom()
{
    static thread_local uint32_t state = 1;
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 32767u);
}

// A draw scaled to -0.5 .. +0.5 inclusive.
inline float sharedRandomBipolar()
{
    return static_cast<float>(sharedRandom()) * 3.051851e-05f - 0.5f;
}

// Pitch: one octave per 0.1, 0 is 13.75 Hz.
constexpr float baseFrequency = 13.75f;
constexpr float inverse27_5 = 0.036363635f; // octave limit at half the sample rate
constexpr float inverse55 = 0.018181818f;   // octave limit at a quarter of the sample rate

// Start value of a cached octave that no practical pitch equals, so the first sample computes.
constexpr float unsetOctave = -25.021978f;

// log2(sampleRate / 27.5) (or / 55 with inverse55): the highest octave value in use.
inline float octaveLimit(float sampleRate, float inverseBase = inverse27_5)
{
    return std::log(sampleRate * inverseBase) * 1.442695f;
}

// A rate the increments can be derived from: finite, above 0, with a finite reciprocal.
// With any other rate an oscillator renders silence rather than non-finite samples.
inline bool usableSampleRate(float sampleRate)
{
    return std::isfinite(sampleRate) && sampleRate > 0.0f && std::isfinite(1.0f / sampleRate);
}

// True when the octave value v should replace the cached one: it differs, and it is finite.
// NaN and infinite pitches keep the increment in use.
inline bool octaveChanged(float v, float lastOctave)
{
    return (v < lastOctave || v > lastOctave) && std::isfinite(v);
}

// Cycles per sample for octave value v, held at the octave limit.
inline float octaveIncrement(float v, float maxOctave, float inverseSampleRate)
{
    if (v > maxOctave)
        v = maxOctave;
    return fastPow2(v) * baseFrequency * inverseSampleRate;
}

// Rising edge of the reset input: r above 0 after a sample at or below 0. NaN never resets.
inline bool resetEdge(float r, float& lastReset)
{
    const bool edge = r > 0.0f && lastReset <= 0.0f;
    lastReset = r;
    return edge;
}

// Adds the increment and wraps once; a phase of exactly 1 stays for a sample. An increment
// above 1 (only at absurd rates or multipliers) is wrapped fully, so the phase never runs away.
inline float advancePhase(float phase, float increment)
{
    phase += increment;
    if (phase > 1.0f) {
        phase -= 1.0f;
        if (phase > 1.0f)
            phase = floorFrac(phase);
    }
    return phase;
}

// Sample rate and the two values derived from it when an oscillator is enabled.
struct EnabledRate {
    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;
    float maxOctave = 0.0f;
};

// Takes this sample's octave values of pitch and sync; true when either changed. NaN and
// infinite values count as no change and are never stored, so one input's bad sample cannot
// enter a recomputation the other one causes.
inline bool takeOctaves(float x, float y, float& lastOctave, float& lastSyncOctave)
{
    const bool pitchChanged = octaveChanged(x, lastOctave);
    const bool syncChanged = octaveChanged(y, lastSyncOctave);
    if (pitchChanged)
        lastOctave = x;
    if (syncChanged)
        lastSyncOctave = y;
    return pitchChanged || syncChanged;
}

// A control sample carried as audio, or the last finite one when it is NaN or infinite: one
// bad sample must not reach a waveform's memories and silence the oscillator for good.
inline float keepFinite(float x, float& last)
{
    if (std::isfinite(x))
        last = x;
    return last;
}

// 0 at phase 0, -0.5 at 0.25, +0.5 at 0.75: straight lines with sharp corners.
inline float foldedTriangle(float e)
{
    float v = -2.0f * e;
    if (v < -0.5f)
        v = -1.0f - v;
    if (v > 0.5f)
        v = 1.0f - v;
    return v;
}

// Silence for a span of one output.
inline void writeSilence(float* out, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i)
        out[i] = 0.0f;
}

} // namespace osc
