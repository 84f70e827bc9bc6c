// Through-zero cross-modulation triangle: the increment of a linear frequency sample, the phase
// chain that runs through zero, and the triangle with its corners rounded over one increment,
// per sample and four samples at a time. Pure maths without pins, as the other generators' dsp
// headers, so that tests and benchmarks call it directly.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "Chunks.h"
#include "Lanes.h"
#include "Math.h"

namespace osc {

// The triangle of a wave phase e in [0, 1): 0 at 0, +0.5 at 0.25, 0 at 0.5, -0.5 at 0.75, with
// each corner replaced by a parabola over one increment b when b is positive.
inline float roundedCrossModTriangle(float e, float b)
{
    e = e + e;
    if (e > 1.5f)
        e = e - 2.0f;
    else if (e > 0.5f)
        e = 1.0f - e;
    const float lo = b - 0.5f;
    const float hi = 0.5f - b;
    if (e < lo || e > hi) {
        const float g = e > hi ? (e - hi) / b : (e - lo) / b;
        e = e + (std::fabs(g) * b) * (g * -0.5f);
    }
    return e;
}

// The increment b of a frequency sample, in cycles per sample: limited at the top, at half the
// sample rate, and unbounded below. A NaN or infinite sample keeps the last b.
inline float crossModIncrement(float frequency, float nyquist, float inverseSampleRate, float b)
{
    const float hz = frequency * 10000.0f;
    return std::isfinite(hz) ? (hz < nyquist ? hz : nyquist) * inverseSampleRate : b;
}

// One step of the phase chain with the sample's increment b: the reset edge, then p = b + p
// wrapped once either way.
inline float advanceCrossModPhase(float p, float b, float reset, float& lastReset)
{
    if (resetEdge(reset, lastReset))
        p = 0.0f;
    p = b + p;
    if (p > 1.0f)
        p = p - 1.0f;
    else if (p < 0.0f)
        p = p + 1.0f;
    // Below -1 cycle per sample one upward wrap is not enough; wrap fully.
    if (p < 0.0f)
        p = floorFrac(p);
    return p;
}

namespace lanes {

// The first steps of roundedCrossModTriangle in each lane: e + e, folded into the triangle.
inline __m128 foldCrossModTriangle(__m128 e)
{
    e = _mm_add_ps(e, e);
    const __m128 inner = select(_mm_cmpgt_ps(e, _mm_set1_ps(0.5f)), _mm_sub_ps(_mm_set1_ps(1.0f), e), e);
    return select(_mm_cmpgt_ps(e, _mm_set1_ps(1.5f)), _mm_sub_ps(e, _mm_set1_ps(2.0f)), inner);
}

// The last step of roundedCrossModTriangle in each lane: the corners of a folded triangle e
// rounded over the increment b. Every lane divides by its b and forms its sum; a lane at a
// corner takes e + (|g| b)(g -0.5), in the scalar order, and every other lane keeps e as it is.
// Taking a term of the other sign away in every lane instead, +0 where no corner is, gives the
// same bits only in the rounding modes that treat both signs alike: rounding down or up,
// (|g| b)(g 0.5) and (|g| b)(g -0.5) round to different magnitudes, and rounding down
// +0 - (+0) is -0. b <= 0 puts no lane at a corner, so the quotients of b = 0 and the NaNs they
// bring stay in lanes that are dropped.
inline __m128 roundCrossModCorners(__m128 e, __m128 b)
{
    const __m128 lo = _mm_sub_ps(b, _mm_set1_ps(0.5f));
    const __m128 hi = _mm_sub_ps(_mm_set1_ps(0.5f), b);
    const __m128 above = _mm_cmpgt_ps(e, hi);
    const __m128 corner = _mm_or_ps(_mm_cmplt_ps(e, lo), above);
    const __m128 g = _mm_div_ps(_mm_sub_ps(e, select(above, hi, lo)), b);
    const __m128 term = _mm_mul_ps(_mm_mul_ps(magnitude(g), b), _mm_mul_ps(g, _mm_set1_ps(-0.5f)));
    return select(corner, _mm_add_ps(e, term), e);
}

// roundedCrossModTriangle of each lane.
inline __m128 roundedCrossModTriangle(__m128 e, __m128 b)
{
    return roundCrossModCorners(foldCrossModTriangle(e), b);
}

// The folded triangle of four samples from their phases and offsets: floorFrac(offset + phase)
// folded. A NaN offset comes out as itself (quieted) whatever the phase, as the module has
// always given it: its loop a sample at a time was written phase + offset, but compiled to an
// addition with the offset as its first operand, and of two NaNs the first operand's comes out.
inline __m128 crossModTriangle(__m128 phases, __m128 offsets)
{
    return foldCrossModTriangle(floorFracWide(addNaNFirst(offsets, phases)));
}

} // namespace lanes

// One chunk (1 .. chunkSize frames) of the oscillator, in passes over the chunk: the increments
// four at a time, the phase chain sample by sample, the folded triangles four at a time, then
// their rounded corners. Each group's lanes are many steps deep; as passes of their own they
// measured faster than a group's wave formed right after its four chain steps, or its triangle
// and corners in one pass. A tail of fewer than four goes through the same lanes, padded, so
// that a sample has the same bits wherever it falls. b, lastReset and p carry the chain from
// chunk to chunk.
inline void renderCrossModChunk(const float* frequency, const float* reset, const float* offset, float* out, int32_t frames,
                                float nyquist, float inverseSampleRate, float& b, float& lastReset, float& p)
{
    alignas(16) float increments[chunkSize];
    alignas(16) float waves[chunkSize];
    const int32_t whole = frames & ~3;
    // A NaN or infinite frequency keeps the increment before it, which a group of four finite
    // ones never needs.
    float last = b;
    auto oneByOne = [&](int32_t from, int32_t to) {
        for (int32_t k = from; k < to; ++k)
            last = increments[k] = crossModIncrement(frequency[k], nyquist, inverseSampleRate, last);
    };
    for (int32_t i = 0; i < whole; i += 4) {
        const __m128 hz = _mm_mul_ps(_mm_loadu_ps(frequency + i), _mm_set1_ps(10000.0f));
        if (_mm_movemask_ps(lanes::finite(hz)) == 15) {
            // The scalar choice (hz < nyquist ? hz : nyquist) is minps's for a finite hz.
            const __m128 group = _mm_mul_ps(_mm_min_ps(hz, _mm_set1_ps(nyquist)), _mm_set1_ps(inverseSampleRate));
            _mm_store_ps(increments + i, group);
            last = lanes::lastLane(group);
        } else {
            oneByOne(i, i + 4);
        }
    }
    oneByOne(whole, frames);
    b = last;

    float phase = p;
    float previousReset = lastReset;
    for (int32_t i = 0; i < frames; ++i) {
        phase = advanceCrossModPhase(phase, increments[i], reset[i], previousReset);
        waves[i] = phase;
    }
    p = phase;
    lastReset = previousReset;

    for (int32_t i = 0; i < whole; i += 4)
        _mm_store_ps(waves + i, lanes::crossModTriangle(_mm_load_ps(waves + i), _mm_loadu_ps(offset + i)));
    for (int32_t i = 0; i < whole; i += 4)
        _mm_storeu_ps(out + i, lanes::roundCrossModCorners(_mm_load_ps(waves + i), _mm_load_ps(increments + i)));
    if (whole == frames)
        return;
    alignas(16) float tail[3][4] = {};
    for (int32_t k = 0; whole + k < frames; ++k) {
        tail[0][k] = waves[whole + k];
        tail[1][k] = offset[whole + k];
        tail[2][k] = increments[whole + k];
    }
    const __m128 e = lanes::crossModTriangle(_mm_load_ps(tail[0]), _mm_load_ps(tail[1]));
    _mm_store_ps(tail[0], lanes::roundCrossModCorners(e, _mm_load_ps(tail[2])));
    for (int32_t k = 0; whole + k < frames; ++k)
        out[whole + k] = tail[0][k];
}

} // namespace osc
