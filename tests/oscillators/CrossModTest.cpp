// "Velna-X-Mod" through the loaded file: linear frequency through zero, the rounded corners
// of a forward triangle, offset and reset, and frequencies far below zero or not finite. The
// module forms its waves four samples at a time; its lanes are checked against the scalar wave
// of each sample bit for bit, alone and through the file against the scalar loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Crossings.h"
#include "GeneratorRun.h"
#include "LaneChecks.h"
#include "modules/oscillators/dsp/CrossModTriangle.h"

using namespace kvtest;

namespace {

const std::vector<PinInfo>& crossModPins = tablePins(u"Velna-X-Mod");
constexpr int32_t pinFrequency = 1, pinReset = 2, pinOffset = 3;

GeneratorRun crossMod(int32_t frames, float frequency)
{
    GeneratorRun run(u"Velna-X-Mod", crossModPins, frames);
    run.fill(pinFrequency, frequency).set(0, 1);
    return run;
}

// The triangle in phase with a sine: 0, +0.5 at a quarter, 0 at a half, -0.5 at three quarters.
double triangle(double p)
{
    const double u = fraction(p);
    return u < 0.25 ? 2.0 * u : u < 0.75 ? 1.0 - 2.0 * u : 2.0 * u - 2.0;
}

// Distance of phase p from the nearest corner of the triangle, in cycles.
double cornerDistance(double p)
{
    const double h = fraction(2.0 * (p - 0.25));
    return std::min(h, 1.0 - h) / 2.0;
}

using namespace lanecheck;

// NaNs told apart by sign and payload, one of them signalling.
const float nanA = fromBits(0x7FC01234u);
const float nanB = fromBits(0xFFC00BBBu);
const float signallingNan = fromBits(0x7F800001u);

// The scalar wave of one sample, as the module's loop has always formed it: the rounded
// triangle of floorFrac(offset + phase), where a NaN offset comes out as itself, quieted,
// whatever the phase.
float scalarWave(float phase, float offset, float b)
{
    const float x = std::isnan(offset) ? fromBits(toBits(offset) | 0x00400000u) : offset + phase;
    return osc::roundedCrossModTriangle(osc::floorFrac(x), b);
}

// Increments from a stopped and a backward-running triangle to half the sample rate and just
// above it (as a rate whose reciprocal rounds up gives it), through zeros of either sign,
// subnormals and the far negative increments of absurd rates.
const std::vector<float> increments = {-inf, -1e30f, -2.5f, -0.3f, -1e-8f, -0.0f, 0.0f, 1e-45f, 1e-10f, 1e-4f,
                                       0.0091875f, 0.1f, 0.25f, 0.4999f, 0.5f, 0.50000006f};

// Wave phases in [0, 1) on a grid, beside the fold's turning points (0.25 and 0.75) and beside
// every place where the folded triangle of an increment b meets lo = b - 0.5 or hi = 0.5 - b,
// a few floats either side; and values no phase takes, which the lanes must still follow.
std::vector<float> wavePhases()
{
    std::vector<float> e;
    for (int32_t k = 0; k < 512; ++k)
        e.push_back(static_cast<float>(k) / 512.0f);
    std::vector<float> turns = {0.25f, 0.75f, 0.5f, 1.0f};
    for (float b : increments) {
        const float lo = b - 0.5f, hi = 0.5f - b;
        for (float t : {hi * 0.5f, (1.0f - hi) * 0.5f, (1.0f - lo) * 0.5f, (lo + 2.0f) * 0.5f})
            turns.push_back(t);
    }
    for (float t : turns)
        for (float x : floatsBeside(t, 4))
            if (x >= 0.0f && x < 1.0f)
                e.push_back(x);
    for (float x : {-0.0f, nanA, nanB, inf, -inf, -0.3f, 1.7f, 3e9f})
        e.push_back(x);
    return e;
}

} // namespace

TEST(CrossMod, FrequencyIsLinearInTenKilohertzAndHeldAtHalfTheRate)
{
    const struct {
        float frequency;
        int cycles;
    } cases[] = {{0.005f, 50}, {0.0441f, 441}, {1.0f, 10000}};
    for (const auto& c : cases) {
        const std::vector<float> out = crossMod(48000, c.frequency).render();
        ASSERT_EQ(48000u, out.size());
        EXPECT_NEAR(c.cycles, risingZeroCrossings(out), 1) << c.frequency;
    }
    // 2.4 is half of 48 kHz; 3.0 and far above are held there.
    const std::vector<float> half = crossMod(256, 2.4f).render();
    for (float f : {3.0f, 1e30f})
        EXPECT_EQ(half, crossMod(256, f).render()) << f;
}

TEST(CrossMod, ForwardTriangleHasRoundedCornersAndBackwardOneSharpCorners)
{
    const double b = 0.0441 * 10000.0 / 48000.0;
    const std::vector<float> forward = crossMod(1000, 0.0441f).render();
    const std::vector<float> backward = crossMod(1000, -0.0441f).render();
    ASSERT_EQ(1000u, forward.size());
    ASSERT_EQ(1000u, backward.size());
    float high = -1.0f, low = 1.0f;
    for (size_t k = 0; k < forward.size(); ++k) {
        const double p = (k + 1) * b;
        if (cornerDistance(p) > b) {
            ASSERT_NEAR(triangle(p), forward[k], 1e-4) << k;
        }
        // Running backward the same triangle is read in reverse, corners and all.
        ASSERT_NEAR(triangle(-p), backward[k], 1e-4) << k;
        high = std::max(high, forward[k]);
        low = std::min(low, forward[k]);
    }
    // Each corner becomes a parabola that turns at half an increment inside the peak.
    EXPECT_NEAR(0.5 - 0.5 * b, high, 0.01 * b);
    EXPECT_NEAR(-0.5 + 0.5 * b, low, 0.01 * b);
}

TEST(CrossMod, OffsetShiftsByItsFloorFractionAndResetRestartsAtTheIncrement)
{
    const double b = 0.005 * 10000.0 / 48000.0; // sharp enough: no rounding away from corners
    for (float offset : {0.25f, 1.25f, -0.75f}) {
        GeneratorRun run = crossMod(600, 0.005f);
        run.fill(pinOffset, offset);
        std::fill(run.inputs.at(pinReset).begin() + 300, run.inputs.at(pinReset).end(), 1.0f);
        const std::vector<float> out = run.render();
        ASSERT_EQ(600u, out.size());
        for (size_t k = 0; k < out.size(); ++k) {
            const double p = (k < 300 ? k + 1 : k - 299) * b + 0.25;
            if (cornerDistance(p) > b) {
                ASSERT_NEAR(triangle(p), out[k], 1e-4) << offset << " " << k;
            }
        }
    }
}

TEST(CrossMod, ZeroHoldsTheWaveAndFarNegativeOrNonFiniteFrequenciesStayInRange)
{
    GeneratorRun run = crossMod(400, 0.005f);
    auto& f = run.inputs.at(pinFrequency);
    std::fill(f.begin() + 100, f.begin() + 200, 0.0f);  // holds
    std::fill(f.begin() + 200, f.begin() + 300, -10.0f); // about two cycles backward a sample
    f[300] = std::numeric_limits<float>::quiet_NaN();    // keeps the last increment
    f[301] = std::numeric_limits<float>::infinity();
    const std::vector<float> out = run.render();
    ASSERT_EQ(400u, out.size());
    for (size_t k = 101; k < 200; ++k)
        ASSERT_EQ(out[100], out[k]) << k;
    for (size_t k = 200; k < 400; ++k)
        ASSERT_TRUE(std::fabs(out[k]) <= 0.5f) << k << ": " << out[k];
}

// The rounded triangle in lanes against roundedCrossModTriangle: every wave phase with every
// increment, each pair in every lane beside other pairs, so that a lane taking a neighbour's
// b or a wrong branch shows.
TEST(CrossModLanes, RoundedTriangleGivesTheScalarBitsInEveryLane)
{
    struct Pair {
        float e, b;
    };
    std::vector<Pair> pairs;
    for (float e : wavePhases())
        for (float b : increments)
            pairs.push_back({e, b});
    LaneCount check;
    const size_t n = pairs.size();
    for (size_t i = 0; i < n; ++i) {
        Pair q[4];
        for (size_t l = 0; l < 4; ++l)
            q[l] = pairs[(i + l * 997) % n];
        const auto got = store(osc::lanes::roundedCrossModTriangle(_mm_setr_ps(q[0].e, q[1].e, q[2].e, q[3].e),
                                                                    _mm_setr_ps(q[0].b, q[1].b, q[2].b, q[3].b)));
        for (size_t l = 0; l < 4; ++l)
            check.expect(osc::roundedCrossModTriangle(q[l].e, q[l].b), got[l],
                         "e " + describe(q[l].e) + ", b " + describe(q[l].b) + ", lane " + std::to_string(l));
    }
    EXPECT_EQ(0, check.differing);
}

// floorFracWide against floorFrac over a stride through every bit pattern and beside each edge
// of its conversion (0, 1, 2^23, 2^31 of either sign); and the whole wave of four samples from
// phases and offsets against scalarWave, NaN phases (as a far negative increment leaves) under
// NaN, infinite and huge offsets included.
TEST(CrossModLanes, WavePhaseAndWaveGiveTheScalarBits)
{
    LaneCount check;
    std::vector<float> args;
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 4099)
        args.push_back(fromBits(static_cast<uint32_t>(bits)));
    for (float edge : {0.0f, -0.0f, 1.0f, -1.0f, 8388608.0f, -8388608.0f, 2147483648.0f, -2147483648.0f})
        for (float x : floatsBeside(edge, 64))
            args.push_back(x);
    for (float x : {inf, -inf, nanA, nanB, signallingNan, -1e-30f})
        args.push_back(x);
    while (args.size() % 4)
        args.push_back(0.5f);
    for (size_t i = 0; i < args.size(); i += 4) {
        const auto got = store(osc::lanes::floorFracWide(_mm_loadu_ps(args.data() + i)));
        for (size_t l = 0; l < 4; ++l)
            check.expect(osc::floorFrac(args[i + l]), got[l], "floorFrac(" + describe(args[i + l]) + ")");
    }

    const std::vector<float> phases = {0.0f, 0.3f, 0.7499999f, 1.0f, 0.99999994f, 1e-30f, -0.0f, fromBits(0xFFC00000u), nanA};
    const std::vector<float> offsets = {0.0f,  0.25f, -0.75f, 1.25f,  -0.0f, -1e-30f,       3e9f,          -1e30f, 2147483648.0f,
                                        -2147483648.0f, inf,   -inf,   nanB,  signallingNan, fromBits(0x7FC00AAAu)};
    struct Sample {
        float phase, offset, b;
    };
    std::vector<Sample> samples;
    for (float p : phases)
        for (float o : offsets)
            for (float b : {-0.01f, 0.0f, 0.0091875f, 0.5f})
                samples.push_back({p, o, b});
    const size_t n = samples.size();
    for (size_t i = 0; i < n; ++i) {
        Sample q[4];
        for (size_t l = 0; l < 4; ++l)
            q[l] = samples[(i + l * 131) % n];
        const __m128 e = osc::lanes::crossModTriangle(_mm_setr_ps(q[0].phase, q[1].phase, q[2].phase, q[3].phase),
                                                      _mm_setr_ps(q[0].offset, q[1].offset, q[2].offset, q[3].offset));
        const auto got = store(osc::lanes::roundCrossModCorners(e, _mm_setr_ps(q[0].b, q[1].b, q[2].b, q[3].b)));
        for (size_t l = 0; l < 4; ++l)
            check.expect(scalarWave(q[l].phase, q[l].offset, q[l].b), got[l],
                         "phase " + describe(q[l].phase) + ", offset " + describe(q[l].offset) + ", b " + describe(q[l].b));
    }
    EXPECT_EQ(0, check.differing);
}

// The module's samples against the scalar loop sample by sample, run in the float mode in force:
// the count of samples whose bits differ, the first few reported.
int differingFromTheScalarLoop(GeneratorRun& run)
{
    const std::vector<float> out = run.render();
    EXPECT_EQ(static_cast<size_t>(run.frames), out.size());
    if (out.size() != static_cast<size_t>(run.frames))
        return -1;
    const std::vector<float>& f = run.inputs.at(pinFrequency);
    const std::vector<float>& r = run.inputs.at(pinReset);
    const std::vector<float>& o = run.inputs.at(pinOffset);
    const float nyquist = run.sampleRate * 0.5f, inverseSampleRate = 1.0f / run.sampleRate;
    float b = 0.0f, lastReset = 0.0f, p = 0.0f;
    int differing = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        b = osc::crossModIncrement(f[i], nyquist, inverseSampleRate, b);
        p = osc::advanceCrossModPhase(p, b, r[i], lastReset);
        const float want = scalarWave(p, o[i], b);
        if (toBits(want) != toBits(out[i]) && ++differing <= 5)
            ADD_FAILURE() << "rate " << run.sampleRate << ", frame " << i << ": " << describe(out[i]) << " where the scalar loop gives " << describe(want);
    }
    return differing;
}

// Through the file, against the scalar loop sample by sample, in every float mode a host may
// run in: a frequency that sweeps through zero (corners and folds falling in every lane,
// rounded forward and sharp backward), stopped at a phase of zero, held at half the rate (every
// sample at a corner) and far below -1 cycle a sample; NaN and infinite frequencies at every place in a chunk and its tail;
// reset edges inside groups of four; offsets that move, jump to NaN, infinite and huge values.
// Host blocks longer than a chunk and not multiples of 4, and short ones, at two rates.
TEST(CrossMod, FourAtATimeGivesTheScalarLoopsBitsInEveryFloatMode)
{
    constexpr int32_t frames = 3000;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e38f};
    for (float rate : {48000.0f, 44100.0f}) {
        GeneratorRun run = crossMod(frames, 0.0f);
        run.sampleRate = rate;
        run.blocks = {257, 1000, 61, 3, 1, 64, 130};
        auto& f = run.inputs.at(pinFrequency);
        auto& r = run.inputs.at(pinReset);
        auto& o = run.inputs.at(pinOffset);
        for (int32_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i);
            f[static_cast<size_t>(i)] = static_cast<float>(0.08 * std::sin(t * 0.009) + 0.004);
            o[static_cast<size_t>(i)] = i < 1500 ? 0.0f : static_cast<float>(0.4 * std::sin(t * 0.0031));
        }
        // Stopped from the start, and again from a reset edge with no offset: a phase of +0
        // under an offset of +0, over more than a chunk.
        std::fill(f.begin(), f.begin() + 70, 0.0f);
        std::fill(f.begin() + 2200, f.begin() + 2290, 0.0f);
        std::fill(o.begin() + 2200, o.begin() + 2290, 0.0f);
        std::fill(f.begin() + 900, f.begin() + 1000, 2.6f);   // held at half the rate
        std::fill(f.begin() + 1100, f.begin() + 1160, -11.0f); // more than two cycles back a sample
        // Non-finite frequencies and offsets at each place of a chunk: its first samples, its
        // last, and in the tails that the host blocks leave.
        for (int32_t at : {0, 1, 2, 3, 61, 62, 63, 64, 66, 255, 256, 1257, 1258, 1318, 1320}) {
            f[static_cast<size_t>(at + 400)] = bad[at % 4];
            o[static_cast<size_t>(at + 1600)] = at % 3 == 0 ? nanA : at % 3 == 1 ? -inf : 3e9f;
        }
        f[700] = f[701] = f[702] = f[703] = std::numeric_limits<float>::quiet_NaN(); // a whole group
        o[2100] = signallingNan;
        o[2101] = -1e30f;
        for (int32_t at : {5, 66, 131, 202, 203, 1001, 1258, 2050, 2051, 2203, 2999})
            r[static_cast<size_t>(at)] = 1.0f;
        r[1500] = std::numeric_limits<float>::quiet_NaN();
        r[1501] = 1.0f; // after a NaN: no edge

        for (const FloatMode& mode : hostFloatModes) {
            const InFloatMode in(mode);
            EXPECT_EQ(0, differingFromTheScalarLoop(run)) << "rate " << rate << ", " << mode.name;
        }
    }
}

// A NaN or infinite frequency keeps the last finite increment, wherever a block or a span
// begins: non-finite frequencies on the first frames of blocks and of spans that events split
// off (a whole chunk's worth and more among them), after finite ones, the triangle going on at
// the increment before them as the scalar loop's does.
TEST(CrossMod, NonFiniteFrequenciesAtTheStartOfABlockOrSpanKeepTheLastIncrement)
{
    constexpr int32_t frames = 1200;
    GeneratorRun run = crossMod(frames, 0.0f);
    run.blocks = {100, 37, 130, 64, 201, 5, 70};
    auto& f = run.inputs.at(pinFrequency);
    for (int32_t i = 0; i < frames; ++i)
        f[static_cast<size_t>(i)] = static_cast<float>(0.03 + 0.02 * std::sin(i * 0.01));
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf};
    // Runs of 1, 2, 3, 4, 5 and 70 bad frames from where each block begins, and from where
    // events split spans inside blocks.
    const int32_t spans[] = {150, 400, 690, 1000};
    std::vector<int32_t> starts(std::begin(spans), std::end(spans));
    for (int32_t start = 0, k = 0; start < frames; start += run.blocks[k++ % run.blocks.size()])
        if (start > 0)
            starts.push_back(start);
    const int32_t lengths[] = {1, 2, 3, 4, 5, 70};
    for (size_t k = 0; k < starts.size(); ++k)
        for (int32_t i = 0; i < lengths[k % std::size(lengths)] && starts[k] + i < frames; ++i)
            f[static_cast<size_t>(starts[k] + i)] = bad[(k + static_cast<size_t>(i)) % 3];
    for (int32_t at : spans)
        run.set(0, 1, at); // enable again: a new span from here
    EXPECT_EQ(0, differingFromTheScalarLoop(run));
}

// At an absurdly low rate a frequency far below zero gives an increment of -infinity and a NaN
// phase; a NaN offset over it still comes out as itself (quieted), in every lane and the tail.
TEST(CrossMod, NanOffsetComesOutOverANanPhase)
{
    GeneratorRun run = crossMod(70, -1e6f);
    run.sampleRate = 1e-30f;
    auto& o = run.inputs.at(pinOffset);
    const float nans[] = {nanA, nanB, signallingNan};
    for (int32_t at : {0, 5, 10, 15, 64, 66, 69})
        o[static_cast<size_t>(at)] = nans[at % 3];
    const std::vector<float> out = run.render();
    ASSERT_EQ(70u, out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isnan(out[i])) << i;
        if (std::isnan(o[i])) {
            EXPECT_EQ(toBits(o[i]) | 0x00400000u, toBits(out[i])) << i << ": " << describe(out[i]);
        }
    }
}
