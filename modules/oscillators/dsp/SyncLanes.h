// Four samples at a time in SSE2 (the x86-64 baseline): the scalar helpers of Math.h that the
// hard-sync recomputation uses, with the same operations in the same order, so that every lane
// carries the bits the scalar form gives for its sample.
#pragma once

#include <emmintrin.h>

namespace osc {

// mask ? a : b, lane by lane; mask lanes are all ones or all zeros.
inline __m128 laneChoose(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// floorWhole of four lanes: |x| below 2^23 truncated through an integer, a zero whole part
// taking the sign of x from x * 0, larger magnitudes, infinities and NaN passed through.
inline __m128 floorWholeLanes(__m128 x)
{
    const __m128 magnitude = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(small, x)));
    const __m128 whole = laneChoose(_mm_cmpneq_ps(t, _mm_setzero_ps()), t, _mm_mul_ps(x, _mm_setzero_ps()));
    const __m128 truncated = laneChoose(small, whole, x);
    return laneChoose(_mm_cmpgt_ps(truncated, x), _mm_sub_ps(truncated, _mm_set1_ps(1.0f)), truncated);
}

// fastPow2 of four lanes. max and min give the scalar selects exactly (x > -126 ? x : -126
// turns NaN into -126 as they do); the argument held within -126 .. 127 keeps a * 2^23 between
// 2^23 and 2^31, so the 32-bit conversion gives the low bits of the 64-bit one.
inline __m128 fastPow2Lanes(__m128 x)
{
    __m128 c = _mm_max_ps(x, _mm_set1_ps(-126.0f));
    c = _mm_min_ps(c, _mm_set1_ps(127.0f));
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(c));
    const __m128 negative = _mm_and_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 z = _mm_add_ps(_mm_sub_ps(c, whole), negative);
    __m128 a = _mm_div_ps(_mm_set1_ps(27.728024f), _mm_sub_ps(_mm_set1_ps(4.8425255f), z));
    a = _mm_add_ps(a, c);
    a = _mm_add_ps(a, _mm_set1_ps(121.274055f));
    a = _mm_sub_ps(a, _mm_mul_ps(_mm_set1_ps(1.4901291f), z));
    return _mm_castsi128_ps(_mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(8388608.0f))));
}

} // namespace osc
