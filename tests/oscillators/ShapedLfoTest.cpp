// "Velna-LFO" through the loaded file: the skewed sine and triangle, the pulse and its width,
// smooth random with its glide, the shape selector, and the skew at vanishing increments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GeneratorRun.h"

using namespace kvtest;

namespace {

constexpr double pi = 3.14159265358979323846;
const std::vector<PinInfo>& lfoPins = tablePins(u"Velna-LFO");
constexpr int32_t pinShape = 1, pinPitch = 2, pinParameter = 3, pinReset = 4, pinOffset = 5, pinBipolar = 6;

// At 44 kHz a pitch of 0.5 steps the phase by 0.01 a sample.
constexpr double inc = 0.01;

GeneratorRun shaped(int32_t frames, int32_t shape, float parameter, float pitch = 0.5f)
{
    GeneratorRun run(u"Velna-LFO", lfoPins, frames);
    run.sampleRate = 44000.0f;
    run.fill(pinPitch, pitch).fill(pinParameter, parameter).set(0, 1).set(pinShape, shape);
    return run;
}

// The skewed triangle: +0.5 at w = 0 down to -0.5 at w = 1 - c, back up to +0.5 at w = 1.
double skewed(double w, double c)
{
    const double bottom = 1.0 - c;
    return w <= bottom ? 0.5 - w / bottom : -0.5 + (w - bottom) / c;
}

} // namespace

TEST(ShapedLfo, SkewedTriangleAndSineTurnAtOneMinusTheParameter)
{
    for (int32_t shape : {0, 1}) {
        for (float c : {0.5f, 0.75f, 0.2f}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " c " << c);
            const std::vector<float> out = shaped(400, shape, c).render();
            ASSERT_EQ(400u, out.size());
            for (int k = 0; k < 400; ++k) {
                const double w = fraction((k + 1) * inc);
                if (w < 1e-3 || w > 1.0 - 1e-3)
                    continue; // the wrap may fall a sample either way within fastPow2's error
                const double t = skewed(w, c);
                ASSERT_NEAR(shape == 1 ? t : 0.5 * std::sin(pi * t), out[static_cast<size_t>(k)], 2e-4) << k;
            }
        }
    }
}

TEST(ShapedLfo, SkewAtAVanishingIncrementLeavesOneFiniteRamp)
{
    // A pitch far down makes 1 - 2 * increment exactly 1, so a parameter of 0 or 1 would leave
    // one ramp with no length; the other ramp alone is the limit. The offset sweeps the wave
    // phase while the phase itself hardly moves.
    for (float c : {0.0f, 1.0f}) {
        GeneratorRun run = shaped(256, 1, c, -3.0f);
        for (size_t k = 0; k < 256; ++k)
            run.inputs.at(pinOffset)[k] = static_cast<float>(k) / 256.0f;
        const std::vector<float> out = run.render();
        ASSERT_EQ(256u, out.size());
        for (size_t k = 1; k < out.size(); ++k) {
            const double w = static_cast<double>(k) / 256.0;
            ASSERT_NEAR(c == 1.0f ? w - 0.5 : 0.5 - w, out[k], 1e-5) << "c " << c << " sample " << k;
        }
    }
}

TEST(ShapedLfo, PulseIsHighForTheLastFractionOfTheCycle)
{
    const struct {
        float c;
        double low, high;
    } cases[] = {{0.25f, -0.5, 0.5}, {0.5f, -0.5, 0.5}, {1.25f, 0.5, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        const std::vector<float> out = shaped(300, 2, c.c).render();
        ASSERT_EQ(300u, out.size());
        const double bottom = 1.0 - (c.c - std::floor(c.c));
        for (int k = 0; k < 300; ++k) {
            const double w = fraction((k + 1) * inc);
            if (std::fabs(w - bottom) < 1e-3 || w < 1e-3 || w > 1.0 - 1e-3)
                continue;
            ASSERT_NEAR(w <= bottom ? c.low : c.high, out[static_cast<size_t>(k)], 1e-5) << k;
        }
    }
}

TEST(ShapedLfo, SmoothRandomHoldsAtZeroAndGlidesAtOneBetweenTargetsInRange)
{
    // c = 0: one value per cycle, changing only where the wave phase enters the first half.
    const std::vector<float> held = shaped(1000, 3, 0.0f).render();
    ASSERT_EQ(1000u, held.size());
    for (size_t k = 1; k < held.size(); ++k) {
        ASSERT_GE(held[k], -0.5f);
        ASSERT_LE(held[k], 0.5f);
        if (held[k] != held[k - 1]) {
            EXPECT_TRUE(k % 100 == 99 || k % 100 == 0) << k;
        }
    }

    // c = 1: each cycle starts at the previous target and eases to the new one, which it
    // reaches at the cycle's end with a level slope.
    const std::vector<float> glide = shaped(1000, 3, 1.0f).render();
    ASSERT_EQ(1000u, glide.size());
    for (int cycle = 1; cycle < 9; ++cycle) {
        const size_t start = static_cast<size_t>(cycle * 100 + 5), end = static_cast<size_t>(cycle * 100 + 95);
        // No step at the wrap: the new glide starts where the last one ended.
        EXPECT_NEAR(glide[start - 8], glide[start - 2], 5e-3) << cycle;
        for (size_t k = start; k < end; ++k)
            ASSERT_TRUE((glide[k + 1] - glide[k]) * (glide[end] - glide[start]) >= 0.0f) << k; // monotonic
        ASSERT_GE(glide[start], -0.5f);
        ASSERT_LE(glide[start], 0.5f);
    }
    // The first cycle starts near 0: the first target's whole step lies ahead.
    EXPECT_NEAR(0.0, glide[0], 1e-3);

    // Objects share one random sequence, so two of them glide to different targets.
    const std::vector<float> other = shaped(1000, 3, 1.0f).render();
    EXPECT_NE(glide[150], other[150]);
}

TEST(ShapedLfo, ShapeSelectorIgnoresValuesBeyondThreeAndBipolarFalseLifts)
{
    const std::vector<float> triangle = shaped(200, 1, 0.5f).render();
    GeneratorRun run = shaped(200, 1, 0.5f);
    run.set(pinShape, 5, 50).set(pinShape, -2, 60).set(pinBipolar, 0, 100);
    const std::vector<float> out = run.render();
    ASSERT_EQ(200u, out.size());
    for (size_t k = 0; k < 200; ++k)
        ASSERT_EQ(triangle[k] + (k >= 100 ? 0.5f : 0.0f), out[k]) << k;
}

TEST(ShapedLfo, ResetAndFloorOffsetPlaceTheCycle)
{
    // The floor offset wraps -0.25 up to 0.75; a reset edge restarts at the increment.
    GeneratorRun run = shaped(400, 1, 0.5f);
    run.fill(pinOffset, -0.25f);
    std::fill(run.inputs.at(pinReset).begin() + 200, run.inputs.at(pinReset).end(), 1.0f);
    const std::vector<float> out = run.render();
    ASSERT_EQ(400u, out.size());
    for (int k = 0; k < 400; ++k) {
        const double p = k < 200 ? (k + 1) * inc : (k - 199) * inc;
        const double w = fraction(p + 0.75);
        if (w < 1e-3 || w > 1.0 - 1e-3 || fraction(p) < 1e-3 || fraction(p) > 1.0 - 1e-3)
            continue;
        ASSERT_NEAR(skewed(w, 0.5), out[static_cast<size_t>(k)], 2e-4) << k;
    }
}
