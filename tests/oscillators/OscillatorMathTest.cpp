// The generators' shared numeric helpers and phase steps, checked at their stated values and
// accuracies. Apart from the hard-sync references, which take fastPow2 from here to form the
// module's own ratios, and the four-lane helpers' tables, these are the only tests that include
// module code instead of loading the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "modules/oscillators/dsp/Dpw.h"
#include "modules/oscillators/dsp/Math.h"
#include "modules/oscillators/dsp/PolyBlep.h"
#include "modules/oscillators/dsp/Spans.h"

using namespace osc;

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(OscillatorMath, FastPow2HitsItsAnchorValues)
{
    EXPECT_EQ(1.0f, fastPow2(0.0f));
    EXPECT_EQ(2.0f, fastPow2(1.0f));
    EXPECT_NEAR(std::sqrt(2.0), fastPow2(0.5f), 1e-5);
    EXPECT_NEAR(0.5, fastPow2(-1.0f), 2e-5);
}

TEST(OscillatorMath, FastPow2StaysWithinItsRelativeError)
{
    double worst = 0.0, worstAt = 0.0;
    for (int i = -20000; i <= 15000; ++i) {
        const float x = static_cast<float>(i) * 0.001f;
        const double exact = std::exp2(static_cast<double>(x));
        const double error = std::fabs(fastPow2(x) - exact) / exact;
        if (error > worst) {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LT(worst, 1e-4) << "at " << worstAt;
}

TEST(OscillatorMath, FastPow2IsFiniteForEveryArgument)
{
    const float floorValue = fastPow2(-126.0f);
    EXPECT_NEAR(std::ldexp(1.0, -126), floorValue, std::ldexp(1.0, -126) * 1e-4);
    EXPECT_EQ(floorValue, fastPow2(-300.0f));
    EXPECT_EQ(floorValue, fastPow2(-inf));
    // Unreachable from a clamped pitch, but they must stay defined: no conversion out of range.
    for (float x : {127.0f, 128.0f, 1e30f, inf, qnan, -qnan}) {
        const float y = fastPow2(x);
        EXPECT_TRUE(std::isfinite(y) && y > 0.0f) << x << " gives " << y;
    }
    EXPECT_EQ(fastPow2(127.0f), fastPow2(inf));
}

// A chunk's increments, formed four at a time, against the kernels' own sample-by-sample
// pitch step: every value bit for bit over chunks of 1 to 64 samples, with pitches that jump
// across the octave limit and far below, NaN and infinities, and runs of a value equal to the
// last one taken. The rate changes between chunks, which an equal value must not take up.
template <class Kernel, class Value, Value Kernel::*current>
void expectIncrementsOfSampleSteps()
{
    EnabledRate rates[2];
    for (int32_t r = 0; r < 2; ++r) {
        rates[r].sampleRate = r ? 96000.0f : 44100.0f;
        rates[r].inverseSampleRate = 1.0f / rates[r].sampleRate;
        rates[r].maxOctave = octaveLimit(rates[r].sampleRate);
    }
    const float values[] = {0.5f, 1.3f, 0.2f, -1e30f, 1e30f, qnan, -13.0f, inf, 1.0651f, 1.07f, -inf, 0.0f, -0.0f, 1e-40f, -20.0f, 0.31f};
    // First, finite chunks with equal neighbours where a zero changes its sign: the -0 after a
    // +0 (or the +0 after a -0) does not recompute, so the last value taken keeps the first sign.
    const std::vector<std::vector<float>> fixed = {
        {0.31f, 0.31f, 0.0f, -0.0f, 0.5f, 0.5f, 0.7f, 0.2f, 0.2f},
        {0.2f, 0.4f, 0.4f, -0.0f, 0.0f},
        {0.0f, 0.0f, 0.3f, 0.6f, 0.6f},
    };
    uint32_t noise = 7u;
    Kernel chunked, stepped;
    float lastFinite = 0.31f;
    for (int32_t round = 0; round < 400; ++round) {
        const int32_t n = round < static_cast<int32_t>(fixed.size()) ? static_cast<int32_t>(fixed[round].size()) : round % 64 + 1;
        const EnabledRate& rate = rates[(round / 7) % 2];
        float pitch[64];
        for (int32_t i = 0; i < n && round < static_cast<int32_t>(fixed.size()); ++i)
            pitch[i] = fixed[round][i];
        for (int32_t i = 0; i < n && round >= static_cast<int32_t>(fixed.size()); ++i) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t pick = noise >> 24;
            if (pick < 40 || (i == 0 && round % 7 == 0))
                pitch[i] = i > 0 ? pitch[i - 1] : lastFinite; // equal to the last value taken, at a new rate too
            else if (pick < 80)
                pitch[i] = values[(noise >> 8) % 16];
            else
                pitch[i] = static_cast<float>(noise >> 8) * (3.0f / 16777216.0f) - 1.5f;
        }
        if (round % 9 == 3)
            pitch[n - 1] = qnan; // alone at the end, maybe after four-sample groups where all changed
        for (int32_t i = 0; i < n; ++i)
            lastFinite = std::isfinite(pitch[i]) ? pitch[i] : lastFinite;
        typename Kernel::Increments k;
        chunked.takeIncrements(k, pitch, n, rate);
        for (int32_t i = 0; i < n; ++i) {
            stepped.takePitch(pitch[i], rate);
            const Value a = k.at(i);
            ASSERT_EQ(0, std::memcmp(&a, &(stepped.*current), sizeof a)) << "round " << round << ", sample " << i << " of " << n << ", pitch " << pitch[i];
        }
        ASSERT_EQ(0, std::memcmp(&(chunked.*current), &(stepped.*current), sizeof(Value))) << "round " << round;
        ASSERT_EQ(0, std::memcmp(&chunked.lastOctave, &stepped.lastOctave, 4)) << "round " << round;
    }
}

TEST(OscillatorMath, ChunkIncrementsEqualTheSampleBySampleOnes)
{
    expectIncrementsOfSampleSteps<BlepOscillator, BlepIncrement, &BlepOscillator::blep>();
    expectIncrementsOfSampleSteps<DpwOscillator, DpwIncrement, &DpwOscillator::step>();
}

TEST(OscillatorMath, SinesFollowTheLibraryWithinTheirBounds)
{
    double sinError = 0.0, cosError = 0.0, phaseError = 0.0;
    for (int i = -10000; i <= 10000; ++i) {
        const double x = pi * i / 10000.0;
        sinError = std::fmax(sinError, std::fabs(fastSin(static_cast<float>(x)) - std::sin(x)));
    }
    for (int i = 0; i <= 10000; ++i) {
        const double x = pi * i / 10000.0;
        cosError = std::fmax(cosError, std::fabs(fastCos(static_cast<float>(x)) - std::cos(x)));
        const double t = i / 10000.0;
        phaseError = std::fmax(phaseError, std::fabs(phaseSin(static_cast<float>(t)) + std::sin(2.0 * pi * t)));
    }
    EXPECT_LT(sinError, 4e-5);
    EXPECT_LT(cosError, 4e-5);
    EXPECT_LT(phaseError, 4e-5);

    const float top = fastSin(1.5707964f);
    EXPECT_LE(top, 1.0f);
    EXPECT_GE(top, 1.0f - 2e-5f);
    EXPECT_NEAR(-1.0, phaseSin(0.25f), 2e-5);
    EXPECT_NEAR(1.0, phaseSin(0.75f), 2e-5);
    EXPECT_LT(phaseSin(0.1f), 0.0f); // falls first
    EXPECT_NEAR(0.0, phaseSin(0.0f), 1e-6);
}

TEST(OscillatorMath, PolyBlepResidualCoversTwoSamplesAroundTheWrap)
{
    const float dt = 0.01f;
    const float oneMinus = 1.0f - dt, inverse = 1.0f / dt;
    EXPECT_EQ(-1.0f, polyBlepResidual(0.0f, dt, oneMinus, inverse));
    EXPECT_EQ(1.0f, polyBlepResidual(1.0f, dt, oneMinus, inverse));
    EXPECT_NEAR(-0.25, polyBlepResidual(0.005f, dt, oneMinus, inverse), 1e-6);
    EXPECT_NEAR(0.25, polyBlepResidual(0.995f, dt, oneMinus, inverse), 1e-6);
    for (float t : {dt, 0.5f, oneMinus})
        EXPECT_EQ(0.0f, polyBlepResidual(t, dt, oneMinus, inverse)) << t;
    // Overlapping windows (dt above 0.5): the window after the wrap wins.
    EXPECT_NEAR(-1.0 / 36.0, polyBlepResidual(0.5f, 0.6f, 0.4f, 1.0f / 0.6f), 1e-6);
}

TEST(OscillatorMath, WrapsTakeTheFloorFractionOrTheSignedOne)
{
    struct Case {
        float x, floorFraction, truncFraction;
    };
    const Case cases[] = {
        {-1.0f, 0.0f, 0.0f},      {-0.25f, 0.75f, -0.25f}, {2.0f, 0.0f, 0.0f},      {2.5f, 0.5f, 0.5f},
        {-2.75f, 0.25f, -0.75f},  {0.0f, 0.0f, 0.0f},      {1e30f, 0.0f, 0.0f},     {-1e30f, 0.0f, 0.0f},
        {8388608.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.floorFraction, floorFrac(c.x)) << c.x;
        EXPECT_EQ(c.floorFraction, floorFrac<true>(c.x)) << c.x;
        EXPECT_EQ(c.truncFraction, truncFrac(c.x)) << c.x;
    }
    // The library's definitions across many magnitudes, signed zeros included.
    for (int exponent = -12; exponent <= 25; ++exponent) {
        for (int step = 0; step < 256; ++step) {
            const float x = std::ldexp(1.0f + static_cast<float>(step) / 256.0f, exponent);
            for (float v : {x, -x, 0.0f, -0.0f}) {
                // Bit for bit (a zero's sign included), in the scalar and the masked form.
                ASSERT_EQ(bitsOf(v - std::floor(v)), bitsOf(floorFrac(v))) << v;
                ASSERT_EQ(bitsOf(v - std::floor(v)), bitsOf(floorFrac<true>(v))) << v;
                ASSERT_EQ(std::signbit(v - std::trunc(v)), std::signbit(truncFrac(v))) << v;
            }
        }
    }
    // Huge and non-finite arguments stay defined (no conversion out of range).
    for (float x : {qnan, inf, -inf}) {
        EXPECT_TRUE(std::isnan(floorFrac(x)));
        EXPECT_TRUE(std::isnan(floorFrac<true>(x)));
    }
}

TEST(OscillatorMath, WrapsStayBelowOneBesideEveryWholeNumber)
{
    // One float step either side of whole numbers from -2^23 to 2^23: x - 1 rounding down onto
    // the next whole number, or x + 1 rounding up to 1 just below 0, must not leave 1 or more.
    // The fraction is then exact, or the wrap point 0 where it lies closer to 1 than any float.
    std::vector<double> wholes;
    for (int w = -300; w <= 300; ++w)
        wholes.push_back(w);
    for (int bit = 9; bit <= 23; ++bit) {
        for (double w : {std::ldexp(1.0, bit), std::ldexp(1.0, bit) - 1.0, std::ldexp(1.0, bit) + 1.0, std::ldexp(1.5, bit - 1) + 7.0}) {
            if (w <= 8388608.0) {
                wholes.push_back(w);
                wholes.push_back(-w);
            }
        }
    }
    for (double w : wholes) {
        for (float toward : {-inf, inf}) {
            const float x = std::nextafter(static_cast<float>(w), toward);
            const double exact = static_cast<double>(x) - std::floor(static_cast<double>(x));
            const float expected = static_cast<float>(exact) < 1.0f ? static_cast<float>(exact) : 0.0f;
            ASSERT_EQ(expected, floorFrac(x)) << std::hexfloat << x;
            ASSERT_EQ(expected, floorFrac<true>(x)) << std::hexfloat << x;
        }
    }
    EXPECT_EQ(0x1p-23f, floorFrac(-1.99999988f));
}

TEST(OscillatorMath, SharedRandomRunsOneSequencePerThread)
{
    const std::vector<int32_t> expected = {41, 18467, 6334, 26500, 19169};
    auto draw = [](size_t n) {
        std::vector<int32_t> v;
        for (size_t i = 0; i < n; ++i)
            v.push_back(sharedRandom());
        return v;
    };
    std::vector<int32_t> first, second, afterOther;
    std::thread([&] {
        first = draw(2);
        std::thread([&] { second = draw(5); }).join(); // a thread of its own starts afresh
        afterOther = draw(3);                          // and has not advanced this one
    }).join();
    EXPECT_EQ(std::vector<int32_t>(expected.begin(), expected.begin() + 2), first);
    EXPECT_EQ(expected, second);
    EXPECT_EQ(std::vector<int32_t>(expected.begin() + 2, expected.end()), afterOther);

    int32_t low = 32767, high = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t v = sharedRandom();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(0, low);
    EXPECT_EQ(32767, high);
}

TEST(OscillatorMath, PitchConvertsToIncrementUpToHalfTheRate)
{
    const float rate = 48000.0f;
    const float inverseRate = 1.0f / rate;
    const float limit = octaveLimit(rate);
    EXPECT_NEAR(std::log2(48000.0 / 27.5), limit, 1e-5);

    const float base = octaveIncrement(0.0f, limit, inverseRate);
    EXPECT_NEAR(13.75 / 48000.0, base, 1e-10);
    EXPECT_EQ(2.0f * base, octaveIncrement(1.0f, limit, inverseRate));
    EXPECT_NEAR(0.5, octaveIncrement(1000.0f, limit, inverseRate), 0.5e-4);
    EXPECT_EQ(octaveIncrement(limit, limit, inverseRate), octaveIncrement(11.0f, limit, inverseRate));
    EXPECT_NEAR(440.0 / 48000.0, octaveIncrement(5.0f, limit, inverseRate), 440.0 / 48000.0 * 1e-4);

    // A cached octave changes for a new finite value only; NaN and infinities keep it.
    EXPECT_TRUE(octaveChanged(5.0f, unsetOctave));
    EXPECT_FALSE(octaveChanged(5.0f, 5.0f));
    for (float v : {qnan, inf, -inf})
        EXPECT_FALSE(octaveChanged(v, 5.0f)) << v;

    for (float r : {0.0f, -48000.0f, qnan, inf, 1e-45f})
        EXPECT_FALSE(usableSampleRate(r)) << r;
    for (float r : {1.0f, 44100.0f, 48000.0f, 1e30f})
        EXPECT_TRUE(usableSampleRate(r)) << r;
}

TEST(OscillatorMath, PhaseWrapsOnceAndResetsOnRisingEdges)
{
    EXPECT_EQ(1.0f, advancePhase(0.75f, 0.25f)); // exactly 1 stays for a sample
    EXPECT_EQ(0.25f, advancePhase(1.0f, 0.25f));
    EXPECT_EQ(0.5f, advancePhase(0.75f, 0.75f));
    EXPECT_EQ(0.5f, advancePhase(0.5f, 16.0f)); // an increment above 1 never lets the phase run away

    float last = 0.0f;
    const struct {
        float r;
        bool edge;
    } steps[] = {{1.0f, true}, {1.0f, false}, {0.5f, false}, {0.0f, false}, {qnan, false},
                 {1.0f, false}, {-1.0f, false}, {0.1f, true}};
    for (const auto& s : steps)
        EXPECT_EQ(s.edge, resetEdge(s.r, last)) << s.r;
}
