// Checks of four-lane forms against their scalar forms, bit for bit: bit patterns and their
// descriptions, lanes in and out of registers, a count of the lanes that differ, and the host
// float modes that both forms must agree in.
#pragma once

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace lanecheck {

using Four = std::array<float, 4>;

constexpr float inf = std::numeric_limits<float>::infinity();

inline float fromBits(uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

inline uint32_t toBits(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}

// x with its bit pattern, which tells zeros and NaNs apart.
inline std::string describe(float x)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08X)", static_cast<double>(x), static_cast<unsigned>(toBits(x)));
    return text;
}

inline __m128 load(const Four& x)
{
    return _mm_loadu_ps(x.data());
}

inline Four store(__m128 x)
{
    Four out;
    _mm_storeu_ps(out.data(), x);
    return out;
}

// Each lane of got against the same lane of want, as bit patterns.
inline ::testing::AssertionResult sameLanes(const Four& got, const Four& want)
{
    for (size_t l = 0; l < 4; ++l)
        if (toBits(got[l]) != toBits(want[l]))
            return ::testing::AssertionFailure() << "lane " << l << ": " << describe(got[l]) << " where " << describe(want[l]) << " was due";
    return ::testing::AssertionSuccess();
}

// Lane results against the scalar ones one by one: counts the lanes whose bits differ and
// reports the first few.
struct LaneCount {
    int differing = 0;

    void expect(float want, float got, const std::string& what)
    {
        if (toBits(want) != toBits(got) && ++differing <= 5)
            ADD_FAILURE() << what << ": " << describe(got) << " in a lane where the scalar form gives " << describe(want);
    }
};

// t and the steps floats on either side of it.
inline std::vector<float> floatsBeside(float t, int32_t steps)
{
    std::vector<float> near = {t};
    for (float up = t, down = t; steps-- > 0;) {
        near.push_back(up = std::nextafter(up, inf));
        near.push_back(down = std::nextafter(down, -inf));
    }
    return near;
}

// The floating-point modes a host may run its audio thread in, as the bits of the SSE control
// register: flushing subnormal results to zero, reading subnormal operands as zero, and the
// four directions of rounding. A lane form that stands in for a scalar form must give its bits
// in every one of them.
struct FloatMode {
    const char* name;
    unsigned bits;
};

constexpr unsigned flushToZero = 0x8000u, denormalsAreZero = 0x0040u, roundingBits = 0x6000u;

constexpr FloatMode hostFloatModes[] = {
    {"default", 0u},
    {"flush-to-zero", flushToZero},
    {"denormals-are-zero", denormalsAreZero},
    {"flush-to-zero and denormals-are-zero", flushToZero | denormalsAreZero},
    {"round down", 0x2000u},
    {"round up", 0x4000u},
    {"round toward zero", 0x6000u},
};

// Runs in a float mode for as long as it lives, and puts the mode before it back.
class InFloatMode {
public:
    explicit InFloatMode(const FloatMode& mode) : saved(_mm_getcsr())
    {
        _mm_setcsr((saved & ~(flushToZero | denormalsAreZero | roundingBits)) | mode.bits);
    }
    ~InFloatMode() { _mm_setcsr(saved); }

    InFloatMode(const InFloatMode&) = delete;
    InFloatMode& operator=(const InFloatMode&) = delete;

private:
    unsigned saved;
};

} // namespace lanecheck
