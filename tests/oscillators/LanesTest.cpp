// The four-lane helpers, each against its one-line scalar meaning, lane by lane and bit for bit.
// Every case puts a different value in each lane, so that a helper that takes a neighbour's
// lane, or swaps its operands, gives a wrong lane rather than a right value by chance. These
// matter beyond the output: a fast path that a wrong helper turns off leaves the samples as they
// were, so no test through the module files would notice.
// The polyBLEP waves of four samples at once are checked here too, each lane against its
// sample's wave alone. (floorWhole in four lanes is checked beside the hard-sync kernel that
// uses it.)
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "LaneChecks.h"
#include "modules/oscillators/dsp/Lanes.h"
#include "modules/oscillators/dsp/Math.h"
#include "modules/oscillators/dsp/PolyBlep.h"

using namespace osc;

namespace {

using namespace lanecheck;

constexpr float largest = std::numeric_limits<float>::max();
constexpr float smallestNormal = std::numeric_limits<float>::min();
constexpr float smallestSubnormal = std::numeric_limits<float>::denorm_min();

// NaNs told apart by their payloads and signs, so that a check by bits sees which operand a
// lane came from.
const float nanA = fromBits(0x7FC00001u);
const float nanB = fromBits(0xFFC00002u);

// The all-ones or all-zeros lane a comparison gives for c.
float maskOf(bool c)
{
    return fromBits(c ? 0xFFFFFFFFu : 0u);
}

// Every window of four consecutive entries of a table (wrapping round), so that each entry is
// seen in every lane with different neighbours.
template <class T>
std::vector<std::array<T, 4>> windowsOf(const std::vector<T>& table)
{
    std::vector<std::array<T, 4>> windows;
    const size_t n = table.size();
    for (size_t i = 0; i < n; ++i)
        windows.push_back({table[i], table[(i + 1) % n], table[(i + 2) % n], table[(i + 3) % n]});
    return windows;
}

// Arguments for a four-lane form against its scalar one: a stride through all 2^32 bit
// patterns, the steps floats on either side of each edge, and the extras, padded to whole groups
// of four.
std::vector<float> argumentsOf(uint64_t stride, std::initializer_list<float> edges, int32_t steps, std::initializer_list<float> extras)
{
    std::vector<float> args;
    for (uint64_t b = 0; b < (uint64_t{1} << 32); b += stride)
        args.push_back(fromBits(static_cast<uint32_t>(b)));
    for (float edge : edges) {
        float x = edge, y = edge;
        for (int32_t i = 0; i < steps; ++i, x = std::nextafter(x, inf), y = std::nextafter(y, -inf)) {
            args.push_back(x);
            args.push_back(y);
        }
    }
    args.insert(args.end(), extras);
    while (args.size() % 4)
        args.push_back(0.5f);
    return args;
}

} // namespace

// select(mask, a, b) is mask ? a : b in each lane, for masks that comparisons make: every one of
// the sixteen lane patterns, and comparisons with NaN, zeros of either sign, infinities and
// subnormals in their operands.
TEST(Lanes, SelectTakesAWhereTheComparisonHoldsAndBElsewhere)
{
    const Four a = {1.5f, -0.0f, nanA, inf};
    const Four b = {-2.0f, 0.0f, largest, nanB};
    struct Comparison {
        const char* name;
        __m128 (*lanes)(__m128, __m128);
        bool (*scalar)(float, float);
    };
    const Comparison comparisons[] = {
        {"<", [](__m128 p, __m128 q) { return _mm_cmplt_ps(p, q); }, [](float p, float q) { return p < q; }},
        {"<=", [](__m128 p, __m128 q) { return _mm_cmple_ps(p, q); }, [](float p, float q) { return p <= q; }},
        {">", [](__m128 p, __m128 q) { return _mm_cmpgt_ps(p, q); }, [](float p, float q) { return p > q; }},
        {"==", [](__m128 p, __m128 q) { return _mm_cmpeq_ps(p, q); }, [](float p, float q) { return p == q; }},
        {"!=", [](__m128 p, __m128 q) { return _mm_cmpneq_ps(p, q); }, [](float p, float q) { return p != q; }},
    };
    std::vector<std::array<Four, 2>> operands = {
        {{{1.0f, 2.0f, -0.0f, nanA}, {2.0f, 1.0f, 0.0f, 1.0f}}},
        {{{-inf, inf, 3.0f, nanA}, {0.0f, inf, 3.0f, nanB}}},
        {{{smallestSubnormal, -smallestSubnormal, 0.0f, 7.0f}, {0.0f, 0.0f, -smallestSubnormal, 8.0f}}},
    };
    for (int32_t pattern = 0; pattern < 16; ++pattern) {
        std::array<Four, 2> p;
        for (size_t l = 0; l < 4; ++l) {
            p[0][l] = (pattern >> l) & 1 ? -1.0f : 1.0f;
            p[1][l] = 0.0f;
        }
        operands.push_back(p);
    }
    for (const Comparison& c : comparisons)
        for (const auto& [p, q] : operands) {
            Four want;
            for (size_t l = 0; l < 4; ++l)
                want[l] = c.scalar(p[l], q[l]) ? a[l] : b[l];
            EXPECT_TRUE(sameLanes(store(lanes::select(c.lanes(load(p), load(q)), load(a), load(b))), want))
                << "p " << c.name << " q for p = " << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << ", q = " << q[0] << " " << q[1] << " "
                << q[2] << " " << q[3];
        }
}

// finite(x) is all ones where std::isfinite(x), all zeros elsewhere.
TEST(Lanes, FiniteMarksEveryFiniteValueAndNoOther)
{
    const std::vector<float> values = {0.0f,
                                       -0.0f,
                                       1.0f,
                                       -1.0f,
                                       largest,
                                       -largest,
                                       smallestNormal,
                                       smallestSubnormal,
                                       -smallestSubnormal,
                                       fromBits(0x007FFFFFu), // largest subnormal
                                       inf,
                                       -inf,
                                       nanA,
                                       nanB,
                                       fromBits(0x7F800001u), // signalling NaN, payload next to infinity's
                                       fromBits(0xFFFFFFFFu),
                                       1e30f};
    for (const Four& x : windowsOf(values)) {
        Four want;
        for (size_t l = 0; l < 4; ++l)
            want[l] = maskOf(std::isfinite(x[l]));
        EXPECT_TRUE(sameLanes(store(lanes::finite(load(x))), want)) << "x = " << x[0] << " " << x[1] << " " << x[2] << " " << x[3];
    }
}

// previous(x, before) gives each sample of a stream its predecessor: walked four at a time,
// lane l of a group holds the sample before it, the last lane of the group before entering at
// lane 0. Each sample is distinct by bits, zeros of either sign and NaNs included.
TEST(Lanes, PreviousGivesEachSampleItsPredecessor)
{
    const std::vector<float> stream = {0.5f, -0.0f, 0.0f, nanA, 2.0f, inf, -inf, nanB, smallestSubnormal, 3.0f, -largest, 4.0f, 5.0f, 6.0f, -7.0f, 8.0f};
    const Four start = {9.0f, 10.0f, 11.0f, 12.0f};
    Four before = start;
    for (size_t i = 0; i < stream.size(); i += 4) {
        const Four x = {stream[i], stream[i + 1], stream[i + 2], stream[i + 3]};
        Four want;
        for (size_t l = 0; l < 4; ++l)
            want[l] = i + l == 0 ? start[3] : stream[i + l - 1];
        EXPECT_TRUE(sameLanes(store(lanes::previous(load(x), load(before))), want)) << "samples " << i << " to " << i + 3;
        before = x;
    }
}

// sameBits(a, b) is all ones where a and b have one bit pattern: zeros of either sign differ,
// and a NaN matches only a NaN of the same payload and sign.
TEST(Lanes, SameBitsComparesBitPatternsNotValues)
{
    // {a, b}
    const std::vector<std::array<float, 2>> cases = {
        {0.0f, -0.0f}, {-0.0f, -0.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {inf, inf}, {inf, -inf}, {nanA, nanA}, {nanA, nanB},
        {nanB, fromBits(0xFFC00003u)}, {smallestSubnormal, 0.0f}, {largest, largest}, {-3.0f, 3.0f},
    };
    for (const auto& window : windowsOf(cases)) {
        Four a, b, want;
        for (size_t l = 0; l < 4; ++l) {
            a[l] = window[l][0];
            b[l] = window[l][1];
            want[l] = maskOf(toBits(a[l]) == toBits(b[l]));
        }
        EXPECT_TRUE(sameLanes(store(lanes::sameBits(load(a), load(b))), want))
            << "a = " << a[0] << " " << a[1] << " " << a[2] << " " << a[3] << ", b = " << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
    }
}

// limitAbove(v, limit) is v > limit ? limit : v: held only when strictly above, so an equal
// value, a NaN v and any v against a NaN limit come back as v itself (a zero keeps its sign).
TEST(Lanes, LimitAboveHoldsOnlyWhatIsStrictlyAbove)
{
    // {v, limit}
    const std::vector<std::array<float, 2>> cases = {
        {2.0f, 1.0f}, {1.0f, 2.0f}, {1.5f, 1.5f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {nanA, 1.0f}, {1.0f, nanB}, {nanA, nanB},
        {inf, 13.0f}, {-inf, 13.0f}, {13.0f, inf}, {inf, inf}, {-3.0f, -4.0f}, {largest, 0.0f}, {smallestSubnormal, 0.0f},
    };
    for (const auto& window : windowsOf(cases)) {
        Four v, limit, want;
        for (size_t l = 0; l < 4; ++l) {
            v[l] = window[l][0];
            limit[l] = window[l][1];
            want[l] = v[l] > limit[l] ? limit[l] : v[l];
        }
        EXPECT_TRUE(sameLanes(store(lanes::limitAbove(load(v), load(limit))), want))
            << "v = " << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << ", limit = " << limit[0] << " " << limit[1] << " " << limit[2] << " "
            << limit[3];
    }
}

// The four-lane form against the scalar one, bit for bit: every bit pattern the step reaches (a
// stride through all 2^32, with every edge of the clamps and the conversions). The whole range,
// every pattern, was checked once natively and under wine; it takes seconds without sanitisers.
TEST(Lanes, FastPow2GivesTheScalarBits)
{
    const std::vector<float> args =
        argumentsOf(997, {-126.0f, 127.0f, 0.0f, 1.0f, -1.0f}, 4096, {-0.0f, inf, -inf, nanA, nanB, 1e-45f, -1e-45f, 126.99999f, -125.99999f, 8.12f});
    int32_t differing = 0;
    for (size_t i = 0; i < args.size(); i += 4) {
        const Four got = store(lanes::fastPow2(_mm_loadu_ps(args.data() + i)));
        for (size_t l = 0; l < 4; ++l) {
            const float scalar = fastPow2(args[i + l]);
            if (toBits(scalar) != toBits(got[l]) && ++differing <= 5)
                ADD_FAILURE() << "fastPow2(" << args[i + l] << "): " << scalar << " alone, " << got[l] << " in lane " << l;
        }
    }
    EXPECT_EQ(0, differing);
}

// floorFrac, foldedTriangle and fastSin in four lanes against their scalar forms: floorFrac
// and foldedTriangle over a stride through every bit pattern (NaNs, infinities and huge values
// included), fastSin over every finite argument of the stride, and all beside the values where
// their branches turn.
TEST(Lanes, FloorFracFoldedTriangleAndFastSinGiveTheScalarBits)
{
    const std::vector<float> args = argumentsOf(4099, {0.0f, 1.0f, -1.0f, 8388608.0f, -8388608.0f, 3.1415927f, -3.1415927f, 0.25f, 0.75f}, 256,
                                                {-0.0f, inf, -inf, nanA, nanB, smallestSubnormal, -smallestSubnormal});
    int32_t differing = 0;
    for (size_t i = 0; i < args.size(); i += 4) {
        const Four frac = store(lanes::floorFrac(_mm_loadu_ps(args.data() + i)));
        const Four sine = store(lanes::fastSin(_mm_loadu_ps(args.data() + i)));
        const Four triangle = store(lanes::foldedTriangle(_mm_loadu_ps(args.data() + i)));
        for (size_t l = 0; l < 4; ++l) {
            const float x = args[i + l];
            if (toBits(foldedTriangle(x)) != toBits(triangle[l]) && ++differing <= 5)
                ADD_FAILURE() << "foldedTriangle(" << describe(x) << "): " << describe(foldedTriangle(x)) << " alone, " << describe(triangle[l]) << " in lane " << l;
            if (toBits(floorFrac<true>(x)) != toBits(frac[l]) && ++differing <= 5)
                ADD_FAILURE() << "floorFrac(" << describe(x) << "): " << describe(floorFrac<true>(x)) << " alone, " << describe(frac[l]) << " in lane " << l;
            if (std::isfinite(x) && toBits(fastSin(x)) != toBits(sine[l]) && ++differing <= 5)
                ADD_FAILURE() << "fastSin(" << describe(x) << "): " << describe(fastSin(x)) << " alone, " << describe(sine[l]) << " in lane " << l;
        }
    }
    EXPECT_EQ(0, differing);
}

// The short wrap gives floorFrac's bits over [-1, 1): a stride through the bit patterns there
// (tiny negatives, where x + 1 rounds up to 1, make up most of them) and the floats beside -1,
// the zeros, the first negative that no longer rounds up to 1 and the last float below 1.
TEST(Lanes, FloorFracWithinOneGivesTheBitsOfFloorFracFromMinusOneToOne)
{
    const std::vector<float> all = argumentsOf(997, {-1.0f, 0.0f, -0.0f, -2.9802322e-08f, 0.99999994f}, 256, {});
    std::vector<float> args;
    for (float x : all)
        if (x >= -1.0f && x < 1.0f)
            args.push_back(x);
    while (args.size() % 4)
        args.push_back(-1.0f);
    int32_t differing = 0;
    for (size_t i = 0; i < args.size(); i += 4) {
        const Four got = store(lanes::floorFracWithinOne(_mm_loadu_ps(args.data() + i)));
        for (size_t l = 0; l < 4; ++l)
            if (toBits(floorFrac<true>(args[i + l])) != toBits(got[l]) && ++differing <= 5)
                ADD_FAILURE() << "floorFrac(" << describe(args[i + l]) << "): " << describe(floorFrac<true>(args[i + l])) << " alone, " << describe(got[l]) << " in lane " << l;
    }
    EXPECT_GT(args.size(), 2000000u);
    EXPECT_EQ(0, differing);
}

// allWithinOne holds only when every lane lies in -1 .. 1: each value just outside, each
// infinity and NaN in every lane among values inside.
TEST(Lanes, AllWithinOneHoldsOnlyWhenEveryLaneIsInMinusOneToOne)
{
    const std::vector<float> inside = {-1.0f, 1.0f, 0.0f, -0.0f, 0.25f, -0.99999994f, smallestSubnormal};
    const std::vector<float> outside = {std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f), 1.5f, -3.0f, largest, inf, -inf, nanA, nanB};
    for (const Four& x : windowsOf(inside))
        EXPECT_TRUE(lanes::allWithinOne(load(x))) << x[0] << " " << x[1] << " " << x[2] << " " << x[3];
    for (float bad : outside)
        for (size_t l = 0; l < 4; ++l) {
            Four x = {0.5f, -1.0f, 1.0f, -0.0f};
            x[l] = bad;
            EXPECT_FALSE(lanes::allWithinOne(load(x))) << describe(bad) << " in lane " << l;
        }
}

// The pulse of widths within -1 .. 1, with the second ramp's phase wrapped by its short form,
// against each sample's pulse alone (the general wrap), bit for bit: wave phases from a stride
// through [0, 1) with the floats beside 0, 0.5 and 1, widths at -1 and 1 and the floats inside
// them, across the range and beside 0, at two increments, each lane with its own phase and width.
TEST(Lanes, PulseOfWidthsWithinOneGivesTheBitsOfEachSample)
{
    std::vector<float> phases;
    for (uint32_t b = 0; b < 0x3F800000u; b += 65521)
        phases.push_back(fromBits(b));
    for (float edge : {0.0f, 0.5f, 1.0f}) {
        float up = edge, down = edge;
        for (int32_t i = 0; i < 64; ++i, up = std::nextafter(up, inf), down = std::nextafter(down, -inf))
            for (float x : {up, down})
                if (x >= 0.0f && x < 1.0f)
                    phases.push_back(x);
    }
    std::vector<float> widths = {-1.0f, std::nextafter(-1.0f, 0.0f), -0.5f, -0.0f, 0.0f, smallestSubnormal, -smallestSubnormal, 0.25f, std::nextafter(1.0f, 0.0f), 1.0f};
    for (int32_t i = 1; i < 40; ++i)
        widths.push_back(-1.0f + static_cast<float>(i) / 20.0f + 1e-4f);
    int32_t differing = 0;
    for (float increment : {0.0091666f, 0.61f}) {
        BlepIncrement k;
        k.set(increment);
        const BlepIncrementLanes kl = everyLane(k);
        for (size_t i = 0; i < phases.size(); ++i)
            for (size_t j = 0; j < widths.size(); ++j) {
                Four e, w;
                for (size_t l = 0; l < 4; ++l) {
                    e[l] = phases[(i + l * 1013) % phases.size()];
                    w[l] = widths[(j + l * 7) % widths.size()];
                }
                const Four got = store(blepPulse<true>(load(e), load(w), kl));
                for (size_t l = 0; l < 4; ++l) {
                    const float want = BlepOscillator::wave<1, true>(e[l], w[l], k);
                    if (toBits(want) != toBits(got[l]) && ++differing <= 5)
                        ADD_FAILURE() << "phase " << describe(e[l]) << ", width " << describe(w[l]) << ", increment " << increment << ": " << describe(want)
                                      << " alone, " << describe(got[l]) << " in lane " << l;
                }
            }
    }
    EXPECT_EQ(0, differing);
}

// The pulse that passes over groups no step reaches, against each sample's pulse alone, bit for
// bit. One lane holds the phase and width under test while the other three sit far from either
// ramp's step, so that the one lane alone decides whether the group is passed over: phases
// through [0, 1), and beside 0, 1 and the windows one increment from them, for either ramp (the
// second ramp's windows move with the width), both a few ulps away and at distances halving
// towards them; in every lane, at increments up to the largest that takes the test.
TEST(Lanes, PulsePassingOverGroupsNoStepReachesGivesTheBitsOfEachSample)
{
    std::vector<float> widths = {-1.0f, std::nextafter(-1.0f, 0.0f), -0.5f, -0.0f, 0.0f, 0.25f, std::nextafter(1.0f, 0.0f), 1.0f};
    for (int32_t i = 1; i < 20; ++i)
        widths.push_back(-1.0f + static_cast<float>(i) / 10.0f + 1e-4f);
    int32_t differing = 0;
    for (float increment : {0.0091666f, 0.03f, std::nextafter(rareStepIncrement, 0.0f)}) {
        BlepIncrement k;
        k.set(increment);
        const BlepIncrementLanes kl = everyLane(k);
        for (float w : widths) {
            std::vector<float> phases;
            for (int32_t i = 0; i < 256; ++i)
                phases.push_back(static_cast<float>(i) / 256.0f + 1.0f / 1024.0f);
            const float secondStep = (1.0f - w) * 0.5f; // the phase at which the second ramp wraps
            for (float edge : {0.0f, 1.0f, increment, 1.0f - increment, secondStep, secondStep + increment, secondStep - increment, secondStep + 1.0f - increment}) {
                float up = edge, down = edge;
                for (int32_t i = 0; i < 16; ++i, up = std::nextafter(up, inf), down = std::nextafter(down, -inf))
                    for (float x : {up, down})
                        if (x >= 0.0f && x < 1.0f)
                            phases.push_back(x);
                for (int32_t s = 7; s < 30; ++s) // and at distances from 2^-7 down to a few ulps
                    for (float x : {edge + std::ldexp(1.0f, -s), edge - std::ldexp(1.0f, -s)})
                        if (x >= 0.0f && x < 1.0f)
                            phases.push_back(x);
            }
            for (float x : phases)
                for (size_t lane = 0; lane < 4; ++lane) {
                    Four e = {0.25f, 0.25f, 0.25f, 0.25f}, width = {0.0f, 0.0f, 0.0f, 0.0f}; // both ramps mid-way
                    e[lane] = x;
                    width[lane] = w;
                    const Four got = store(unitWidthPulse(load(e), load(width), kl, true));
                    const float want = BlepOscillator::wave<1, true>(x, w, k);
                    const float quiet = BlepOscillator::wave<1, true>(0.25f, 0.0f, k);
                    for (size_t l = 0; l < 4; ++l)
                        if (toBits(l == lane ? want : quiet) != toBits(got[l]) && ++differing <= 5)
                            ADD_FAILURE() << "phase " << describe(x) << ", width " << describe(w) << ", increment " << increment << ", in lane " << lane << ": lane " << l
                                          << " gives " << describe(got[l]) << " for " << describe(l == lane ? want : quiet);
                }
        }
    }
    EXPECT_EQ(0, differing);
}

// The polyBLEP waves of four samples at once against each sample's wave alone, bit for bit:
// wave phases through [0, 1) and beside every point where a form turns (the wrap, the windows
// one increment from it, the triangle's corners), increments from the smallest held one to
// above 0.5 (where the windows overlap), widths across -1 .. 1, and every lane with its own
// phase, increment and width.
TEST(Lanes, PolyBlepWavesGiveTheBitsOfEachSample)
{
    const std::vector<float> increments = {BlepIncrement::smallestIncrement, 1e-6f, 0.0013f, 0.01834f, 0.1f, 0.3333f, 0.5f, 0.61f, 0.97f};
    std::vector<float> phases;
    for (int32_t i = 0; i < 1000; ++i)
        phases.push_back(static_cast<float>(i) / 1000.0f);
    std::vector<float> turns = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float k : increments) {
        BlepIncrement b;
        b.set(k);
        for (float t : {b.increment, b.oneMinusIncrement, 0.5f * b.increment, 0.25f + 0.5f * b.increment, 0.75f - 0.5f * b.increment})
            turns.push_back(t);
    }
    for (float t : turns) {
        float up = t, down = t;
        for (int32_t i = 0; i < 4; ++i, up = std::nextafter(up, inf), down = std::nextafter(down, -inf))
            for (float x : {up, down})
                if (x >= 0.0f && x < 1.0f)
                    phases.push_back(x);
    }
    const std::vector<float> widths = {-1.0f, -0.37f, 0.0f, 0.25f, 0.999f, 1.0f, -0.0f};
    int32_t differing = 0;
    auto check = [&](auto waveform) {
        constexpr int Waveform = decltype(waveform)::value;
        for (size_t i = 0; i < phases.size(); ++i) {
            BlepIncrement k[4];
            Four e, w;
            for (size_t l = 0; l < 4; ++l) {
                e[l] = phases[(i + l * 251) % phases.size()];
                w[l] = widths[(i + l) % widths.size()];
                k[l].set(increments[(i / 3 + l) % increments.size()]);
            }
            const BlepIncrementLanes kl = {_mm_setr_ps(k[0].increment, k[1].increment, k[2].increment, k[3].increment),
                                           _mm_setr_ps(k[0].oneMinusIncrement, k[1].oneMinusIncrement, k[2].oneMinusIncrement, k[3].oneMinusIncrement),
                                           _mm_setr_ps(k[0].inverseIncrement, k[1].inverseIncrement, k[2].inverseIncrement, k[3].inverseIncrement)};
            const Four got = store(BlepOscillator::wave<Waveform>(load(e), load(w), kl));
            for (size_t l = 0; l < 4; ++l) {
                const float want = BlepOscillator::wave<Waveform, true>(e[l], w[l], k[l]);
                if (toBits(want) != toBits(got[l]) && ++differing <= 5)
                    ADD_FAILURE() << "waveform " << Waveform << ", phase " << describe(e[l]) << ", increment " << k[l].increment << ", width " << w[l] << ": "
                                  << describe(want) << " alone, " << describe(got[l]) << " in lane " << l;
            }
        }
    };
    check(std::integral_constant<int, 0>());
    check(std::integral_constant<int, 1>());
    check(std::integral_constant<int, 2>());
    check(std::integral_constant<int, 3>());
    EXPECT_EQ(0, differing);
}
