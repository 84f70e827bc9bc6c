// Four floats at a time in SSE2, which every x86-64 processor has. Every lane holds the bits the
// scalar helper of Math.h gives for its value, in every float mode a host may run in (flushing
// subnormals, reading them as zero, rounding in any direction): most helpers do the scalar
// operations in the scalar order, lane by lane, and where one takes another way (floorFracWide,
// floorFracWithinOne, allWithinOne, addNaNFirst) its comment says why the bits are still the
// same. A lane that a mask leaves alone keeps its value by a select (or takes away a zero of its
// own sign), not by an added or subtracted +0 that the scalar form does not have, unless its
// comment shows that no zero it meets changes: rounding down, +0 - +0 is -0, and rounding to
// nearest, -0 + +0 is +0. No fused multiply-add, no wider instruction set: the Windows and Linux
// files compute the same bits.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace osc::lanes {

// mask ? a : b in each lane, for masks made by comparisons (all ones or all zeros).
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// All ones where a and b have the same bits (bitsOf(a) == bitsOf(b)): -0 differs from +0, and a
// NaN equals a NaN of the same pattern.
inline __m128 sameBits(__m128 a, __m128 b)
{
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b)));
}

// |x| in each lane: the sign bit cleared, as fabs.
inline __m128 magnitude(__m128 x)
{
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// a + b in each lane, a NaN in a coming out (quieted) even where b holds a NaN too: the sum of
// a scalar addition that takes a as its first operand. A packed addition alone may have its
// operands swapped by the compiler, and of two NaNs the first operand's comes out. Where a is a
// NaN, b is replaced by +0, and a NaN plus anything is that NaN quieted in every float mode;
// elsewhere the sum is a + b itself.
inline __m128 addNaNFirst(__m128 a, __m128 b)
{
    return _mm_add_ps(a, _mm_andnot_ps(_mm_cmpunord_ps(a, a), b));
}

// The last lane of x.
inline float lastLane(__m128 x)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3)));
}

// All ones where x is finite (not NaN, not infinite).
inline __m128 finite(__m128 x)
{
    return _mm_cmplt_ps(magnitude(x), _mm_set1_ps(INFINITY));
}

// The lanes of x each moved one place up, the last lane of before entering at the bottom:
// for four consecutive samples, each one's predecessor.
inline __m128 previous(__m128 x, __m128 before)
{
    const __m128 t = _mm_shuffle_ps(before, x, _MM_SHUFFLE(0, 0, 3, 3)); // b3 b3 x0 x0
    return _mm_shuffle_ps(t, x, _MM_SHUFFLE(2, 1, 2, 0));                // b3 x0 x1 x2
}

// v held at limit when above it (strictly), as in octaveIncrement: minps gives its first
// operand when that is below the second, otherwise the second, NaN included.
inline __m128 limitAbove(__m128 v, __m128 limit)
{
    return _mm_min_ps(limit, v);
}

// fastPow2 of each lane. The scalar form takes the low 32 bits of a 64-bit truncation; the value
// truncated lies between 1 and 2^31 for every argument (the argument is held within -126 .. 127
// first), so the 32-bit truncation gives the same bits.
inline __m128 fastPow2(__m128 x)
{
    // x > -126 ? x : -126, then c < 127 ? c : 127: maxps and minps give the second operand
    // unless the first is above (below) it, so a NaN x gives -126, as the scalar form.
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

// floorWhole of each lane: below 2^23 in magnitude truncated through an integer, a zero whole
// part taking the sign of x from x * 0, then one less where that is above x; larger
// magnitudes, infinities and NaN pass through.
inline __m128 floorWhole(__m128 x)
{
    const __m128 small = _mm_cmplt_ps(magnitude(x), _mm_set1_ps(8388608.0f));
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(small, x)));
    const __m128 whole = select(_mm_cmpneq_ps(t, _mm_setzero_ps()), t, _mm_mul_ps(x, _mm_setzero_ps()));
    const __m128 truncated = select(small, whole, x);
    return select(_mm_cmpgt_ps(truncated, x), _mm_sub_ps(truncated, _mm_set1_ps(1.0f)), truncated);
}

// floorFrac of each lane, as its form without branches: x less its floorWhole, a fraction that
// rounds up to 1 given as 0.
inline __m128 floorFrac(__m128 x)
{
    const __m128 f = _mm_sub_ps(x, floorWhole(x));
    return select(_mm_cmpge_ps(f, _mm_set1_ps(1.0f)), _mm_setzero_ps(), f);
}

// floorFrac of each lane, as floorFrac gives it, in fewer steps: x less its whole part t,
// truncated through one 32-bit conversion for every magnitude below 2^31 (a zero whole part
// taking the sign of x, as x * 0 gives it), and x itself where the conversion is out of range
// (its one result 0x80000000: magnitudes from 2^31 up, infinities, NaN; -2^31 is whole, so
// taking x there too is the same). Where t is above x the floor is t - 1: x - t is exact, so
// (x - t) + 1 rounds the value that x - (t - 1) rounds, to the same bits in every rounding
// mode. Elsewhere +0 is added, which keeps x - t as it is: there that difference is -0 only
// when rounding down, where -0 + +0 is -0.
inline __m128 floorFracWide(__m128 x)
{
    const __m128i whole = _mm_cvttps_epi32(x);
    const __m128 outOfRange = _mm_castsi128_ps(_mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN)));
    __m128 t = _mm_or_ps(_mm_cvtepi32_ps(whole), _mm_and_ps(x, _mm_set1_ps(-0.0f)));
    t = select(outOfRange, x, t);
    const __m128 f = _mm_add_ps(_mm_sub_ps(x, t), _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
    return _mm_andnot_ps(_mm_cmpge_ps(f, _mm_set1_ps(1.0f)), f);
}

// floorFrac of each lane for x in [-1, 1), the same bits without the whole part: x + 1 below 0
// (x - -1 in the scalar form, the same operation), otherwise x + 0 where the scalar form takes
// x * 0 away, a sum that rounds up to 1 given as 0. The two agree on every x but +0 when
// rounding down: +0 + +0 is +0 there, +0 - +0 is -0 (-0 + +0 and -0 - -0 are both -0 rounding
// down, both +0 otherwise). The second ramp of the pulse, the one user, never forms a +0 when
// rounding down: its phase is e + (w - 1) / 2, and rounding down w - 1 is -0 at w = 1, so the
// sum takes a -0 or a negative to e, never +0 to +0. Taking x * 0 away as the scalar form does
// costs two steps more a group of the held pulse. Below -1 or above 1 the result is not the
// fraction of x.
inline __m128 floorFracWithinOne(__m128 x)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 f = _mm_add_ps(x, _mm_and_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), one));
    return _mm_andnot_ps(_mm_cmpge_ps(f, one), f);
}

// True when every lane of x lies in [-1, 1] (no NaN): fabs(x) <= 1 in each lane, one comparison
// for all four, which reads a subnormal as zero exactly where the scalar comparison would.
inline bool allWithinOne(__m128 x)
{
    return _mm_movemask_ps(_mm_cmple_ps(magnitude(x), _mm_set1_ps(1.0f))) == 15;
}

// foldedTriangle of each lane.
inline __m128 foldedTriangle(__m128 e)
{
    __m128 v = _mm_mul_ps(_mm_set1_ps(-2.0f), e);
    v = select(_mm_cmplt_ps(v, _mm_set1_ps(-0.5f)), _mm_sub_ps(_mm_set1_ps(-1.0f), v), v);
    return select(_mm_cmpgt_ps(v, _mm_set1_ps(0.5f)), _mm_sub_ps(_mm_set1_ps(1.0f), v), v);
}

// fastSin of each lane: the sign of x chooses the sign of the polynomial's correction terms.
inline __m128 fastSin(__m128 x)
{
    const __m128 b = _mm_sub_ps(_mm_mul_ps(x, _mm_set1_ps(1.2732395f)), _mm_mul_ps(_mm_mul_ps(x, _mm_set1_ps(0.40528473f)), magnitude(x)));
    const __m128 s = _mm_or_ps(_mm_set1_ps(1.0f), _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN))));
    const __m128 q = _mm_mul_ps(b, b);
    __m128 y = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(s, _mm_set1_ps(-0.00322259f)), q), _mm_mul_ps(s, _mm_set1_ps(0.015124941f)));
    y = _mm_add_ps(_mm_mul_ps(y, q), _mm_mul_ps(s, _mm_set1_ps(0.20363937f)));
    return _mm_add_ps(_mm_mul_ps(y, q), _mm_mul_ps(b, _mm_set1_ps(0.78444487f)));
}

} // namespace osc::lanes
