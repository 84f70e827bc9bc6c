// White noise from a 32-bit linear congruential generator: each step takes the state to
// state × 1664525 + 1013904223 (mod 2^32), and a sample is the state's low 23 bits as the
// mantissa of a float in [1, 2), less 1.5.
//
// The sequence has one serial multiply and add a sample. Sixteen states stepped sixteen at a time
// give the same sequence with independent chains: s(n + 16) = a16 s(n) + c16, where a16 and c16
// are the step composed with itself sixteen times, all mod 2^32. SSE2 forms the low 32 bits of
// the four products of a register with two widening multiplies, of the even and the odd lanes;
// four registers keep the multiplier busy while each waits on its own product.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace osc {

// The state after n steps from s is multiplier × s + increment (mod 2^32).
struct NoiseJump {
    uint32_t multiplier;
    uint32_t increment;
};

constexpr NoiseJump noiseSteps(int32_t n)
{
    NoiseJump j{1u, 0u};
    for (int32_t k = 0; k < n; ++k)
        j = {j.multiplier * 1664525u, j.increment * 1664525u + 1013904223u};
    return j;
}

// The jumps of 0 .. 3 steps past first, one a lane.
struct NoiseJumpLanes {
    alignas(16) uint32_t multiplier[4];
    alignas(16) uint32_t increment[4];

    __m128i multipliers() const { return _mm_load_si128(reinterpret_cast<const __m128i*>(multiplier)); }
    __m128i increments() const { return _mm_load_si128(reinterpret_cast<const __m128i*>(increment)); }
};

constexpr NoiseJumpLanes noiseJumpLanes(int32_t first)
{
    NoiseJumpLanes l{};
    for (int32_t k = 0; k < 4; ++k) {
        l.multiplier[k] = noiseSteps(first + k).multiplier;
        l.increment[k] = noiseSteps(first + k).increment;
    }
    return l;
}

// The next state and its sample in [-0.5, 0.5).
inline float nextNoiseSample(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    const uint32_t bits = (state & 0x7FFFFFu) | 0x3F800000u;
    float value;
    std::memcpy(&value, &bits, 4);
    return value - 1.5f;
}

namespace lanes {

// The low 32 bits of a × b in each lane.
inline __m128i multiplyLow32(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// The samples of four states.
inline __m128 noiseSamples(__m128i states)
{
    const __m128i bits = _mm_or_si128(_mm_and_si128(states, _mm_set1_epi32(0x7FFFFF)), _mm_set1_epi32(0x3F800000));
    return _mm_sub_ps(_mm_castsi128_ps(bits), _mm_set1_ps(1.5f));
}

// States s each jumped by multiplier and increment, lane by lane.
inline __m128i jumpStates(__m128i s, __m128i multiplier, __m128i increment)
{
    return _mm_add_epi32(multiplyLow32(s, multiplier), increment);
}

} // namespace lanes

// The next frames samples of the sequence from state, which moves on past them: sixteen at a
// time while sixteen remain, the rest one by one. Of sixteen samples from out + i, register k
// lane l holds the state of sample i + 4k + l (4k + l + 1 steps past the state before them), so
// each register stores four samples in order and the four store the sixteen. Lane 3 of the last
// register holds the state of the sixteenth, the last sample written: the state every later
// sample steps on from, the rest of this span one by one and the next span alike.
inline void renderNoise(uint32_t& state, float* out, int32_t frames)
{
    constexpr int32_t chains = 16; // four lanes of four registers
    uint32_t s = state;
    int32_t i = 0;
    if (frames >= chains) {
        // The states 1 .. 16 steps past s (register k: 4k + 1 .. 4k + 4), then each jumped 16
        // steps at a time.
        static constexpr NoiseJumpLanes first[4] = {noiseJumpLanes(1), noiseJumpLanes(5), noiseJumpLanes(9), noiseJumpLanes(13)};
        const __m128i from = _mm_set1_epi32(static_cast<int32_t>(s));
        __m128i v[4];
        for (int32_t k = 0; k < 4; ++k)
            v[k] = lanes::jumpStates(from, first[k].multipliers(), first[k].increments());
        const __m128i multiplier = _mm_set1_epi32(static_cast<int32_t>(noiseSteps(chains).multiplier));
        const __m128i increment = _mm_set1_epi32(static_cast<int32_t>(noiseSteps(chains).increment));
        for (;;) {
            for (int32_t k = 0; k < 4; ++k)
                _mm_storeu_ps(out + i + 4 * k, lanes::noiseSamples(v[k]));
            i += chains;
            if (frames - i < chains)
                break;
            for (int32_t k = 0; k < 4; ++k)
                v[k] = lanes::jumpStates(v[k], multiplier, increment);
        }
        s = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v[3], _MM_SHUFFLE(3, 3, 3, 3))));
    }
    for (; i < frames; ++i)
        out[i] = nextNoiseSample(s);
    state = s;
}

} // namespace osc
