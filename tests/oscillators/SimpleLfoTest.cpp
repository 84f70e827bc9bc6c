// "Velna-LFO Saw", "Velna-LFO Simple", "Velna-LFO Stereo" and "Velna-LFO Triangle" through the
// loaded file: first samples, shapes, offsets, reset, bipolar and sample-and-hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "GeneratorRun.h"

using namespace kvtest;

namespace {

constexpr double pi = 3.14159265358979323846;
const std::vector<PinInfo>& sawPins = tablePins(u"Velna-LFO Saw");
const std::vector<PinInfo>& simplePins = tablePins(u"Velna-LFO Simple");
const std::vector<PinInfo>& stereoPins = tablePins(u"Velna-LFO Stereo");
const std::vector<PinInfo>& trianglePins = tablePins(u"Velna-LFO Triangle");

// At 44 kHz a pitch of 0.5 (440 Hz) steps the phase by 0.01 a sample (fastPow2 within 1e-4).
constexpr float rate = 44000.0f;
constexpr double inc = 0.01;

GeneratorRun lfo(const char16_t* id, const std::vector<PinInfo>& pins, int32_t frames, int32_t pitchPin)
{
    GeneratorRun run(id, pins, frames);
    run.sampleRate = rate;
    run.fill(pitchPin, 0.5f).set(0, 1);
    return run;
}

GeneratorRun simple(int32_t frames, int32_t shape, float offset = 0.0f)
{
    GeneratorRun run = lfo(u"Velna-LFO Simple", simplePins, frames, 2);
    run.fill(4, offset).set(1, shape);
    return run;
}

// Wave phase of sample k with an offset taken toward zero (a negative offset is not wrapped).
double wavePhase(int k, double offset)
{
    const double w = (offset - std::trunc(offset)) + fraction((k + 1) * inc);
    return w > 1.0 ? w - 1.0 : w;
}

// True where fastPow2's error may put the wrap of the phase or of the wave phase on the other
// side of sample k, which then differs by a whole cycle.
bool nearWrap(int k, double offset)
{
    const double p = fraction((k + 1) * inc);
    const double w = fraction(wavePhase(k, offset));
    return p < 1e-3 || p > 1.0 - 1e-3 || w < 1e-3 || w > 1.0 - 1e-3;
}

} // namespace

TEST(SimpleLfo, SawRisesFromTheIncrementAndTakesTheOffsetTowardZero)
{
    // Offsets 1.25 and 0.25 agree; -0.25 is not wrapped, so the saw starts near -0.75.
    for (float offset : {0.0f, 0.25f, 1.25f, -0.25f}) {
        SCOPED_TRACE(offset);
        GeneratorRun run = lfo(u"Velna-LFO Saw", sawPins, 300, 1);
        run.fill(3, offset);
        const std::vector<float> out = run.render();
        ASSERT_EQ(300u, out.size());
        for (int k = 0; k < 300; ++k) {
            if (!nearWrap(k, offset)) {
                ASSERT_NEAR(wavePhase(k, offset) - 0.5, out[static_cast<size_t>(k)], 1e-4) << k;
            }
        }
    }
}

TEST(SimpleLfo, TriangleStartsAtTheTopAndBipolarChoosesItsRange)
{
    for (bool bipolar : {true, false}) {
        GeneratorRun run = lfo(u"Velna-LFO Triangle", trianglePins, 300, 1);
        run.set(4, bipolar);
        const std::vector<float> out = run.render();
        ASSERT_EQ(300u, out.size());
        const double shift = bipolar ? -0.5 : 0.0;
        EXPECT_NEAR(1.0 - 2.0 * inc + shift, out[0], 1e-5);
        for (int k = 0; k < 300; ++k)
            ASSERT_NEAR(std::fabs(0.5 - wavePhase(k, 0.0)) * 2.0 + shift, out[static_cast<size_t>(k)], 1e-4) << k;
    }
}

TEST(SimpleLfo, StereoOutputsShareOnePhaseWithTheirOwnOffsets)
{
    GeneratorRun run = lfo(u"Velna-LFO Stereo", stereoPins, 300, 1);
    run.fill(4, 0.25f).set(5, 0);
    run.outputPin = 6;
    const std::vector<float> left = run.render();
    run.outputPin = 7;
    const std::vector<float> right = run.render();
    ASSERT_EQ(300u, left.size());
    ASSERT_EQ(300u, right.size());
    // Unipolar triangles a quarter cycle (25 samples) apart.
    for (size_t k = 0; k + 25 < left.size(); ++k)
        ASSERT_NEAR(left[k + 25], right[k], 1e-4) << k;
    EXPECT_NEAR(1.0 - 2.0 * inc, left[0], 1e-5);
    EXPECT_NEAR(std::fabs(0.5 - (0.25 + inc)) * 2.0, right[0], 1e-5);
}

TEST(SimpleLfo, SimpleShapesFollowTheWavePhase)
{
    const struct {
        int32_t shape;
        double (*ideal)(double w);
        double tolerance;
    } cases[] = {
        {0, [](double w) { return 0.5 * std::sin(2.0 * pi * w); }, 1e-4},
        {1, [](double w) { return std::fabs(0.5 - w) * 2.0 - 0.5; }, 1e-4},
        {2, [](double w) { return 0.5 - w; }, 1e-4},
        {3, [](double w) { return w < 0.5 ? 0.5 : -0.5; }, 0.0},
    };
    for (const auto& c : cases) {
        for (float offset : {0.0f, 0.3f}) {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << " offset " << offset);
            const std::vector<float> out = simple(300, c.shape, offset).render();
            ASSERT_EQ(300u, out.size());
            for (int k = 0; k < 300; ++k) {
                const double w = wavePhase(k, offset);
                if (nearWrap(k, offset) || (c.shape == 3 && std::fabs(w - 0.5) < 1e-3))
                    continue; // edges within fastPow2's error
                ASSERT_NEAR(c.ideal(w), out[static_cast<size_t>(k)], c.tolerance) << k;
            }
        }
    }
}

TEST(SimpleLfo, SineShapeStaysASineForNegativeOffsets)
{
    // The offset is not wrapped upward, so the wave phase goes below 0; the sine still follows
    // sin(2 pi w) within its level instead of leaving the polynomial's range.
    for (float offset : {-0.25f, -0.75f, -0.99f}) {
        SCOPED_TRACE(offset);
        const std::vector<float> out = simple(300, 0, offset).render();
        ASSERT_EQ(300u, out.size());
        for (int k = 0; k < 300; ++k)
            ASSERT_NEAR(0.5 * std::sin(2.0 * pi * wavePhase(k, offset)), out[static_cast<size_t>(k)], 1e-4) << k;
    }
}

TEST(SimpleLfo, ShapeSelectorIgnoresValuesBeyondFourAndBipolarFalseLifts)
{
    GeneratorRun sawRun = simple(200, 2);
    const std::vector<float> saw = sawRun.render();
    for (int32_t ignored : {5, 7, -1}) {
        GeneratorRun run = simple(200, 2);
        run.set(1, ignored, 50).set(5, 0, 100);
        const std::vector<float> out = run.render();
        ASSERT_EQ(200u, out.size());
        for (size_t k = 0; k < 200; ++k)
            ASSERT_EQ(saw[k] + (k >= 100 ? 0.5f : 0.0f), out[k]) << ignored << " " << k;
    }
}

TEST(SimpleLfo, SampleAndHoldDrawsOneValuePerCycleAndOnResetEdges)
{
    GeneratorRun run = simple(1000, 4);
    std::fill(run.inputs.at(3).begin() + 450, run.inputs.at(3).begin() + 500, 1.0f); // one edge at 450
    const std::vector<float> out = run.render();
    ASSERT_EQ(1000u, out.size());
    // Steps at the first sample, at each wrap (every 100 samples) and at the reset; the reset
    // moves the later wraps to 549, 649, ...
    std::set<size_t> steps;
    for (size_t k = 1; k < out.size(); ++k) {
        ASSERT_GE(out[k], -0.5f);
        ASSERT_LE(out[k], 0.5f);
        if (out[k] != out[k - 1])
            steps.insert(k);
    }
    for (size_t k : steps)
        EXPECT_TRUE(k % 100 == 99 || k % 100 == 0 || k == 450 || (k > 450 && (k % 100 == 49 || k % 100 == 50))) << k;
    EXPECT_GE(steps.size(), 8u); // equal draws in a row are possible but rare

    // Objects draw from one shared sequence, so a second object holds other values.
    const std::vector<float> second = simple(1000, 4).render();
    EXPECT_NE(out[10], second[10]);
}

TEST(SimpleLfo, ResetRestartsEveryShapeAtTheIncrementPlusTheOffset)
{
    for (int32_t shape : {0, 1, 2, 3}) {
        SCOPED_TRACE(shape);
        const std::vector<float> free = simple(300, shape, 0.1f).render();
        GeneratorRun run = simple(300, shape, 0.1f);
        std::fill(run.inputs.at(3).begin() + 137, run.inputs.at(3).end(), 1.0f);
        const std::vector<float> out = run.render();
        ASSERT_EQ(300u, out.size());
        for (size_t k = 0; k + 137 < out.size(); ++k)
            ASSERT_EQ(free[k], out[k + 137]) << k;
    }
}

TEST(SimpleLfo, NonFinitePitchKeepsTheIncrement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GeneratorRun steady = lfo(u"Velna-LFO Saw", sawPins, 200, 1);
    const std::vector<float> expected = steady.render();
    GeneratorRun run = lfo(u"Velna-LFO Saw", sawPins, 200, 1);
    run.inputs.at(1)[50] = nan;
    run.inputs.at(1)[60] = std::numeric_limits<float>::infinity();
    run.inputs.at(1)[70] = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(expected, run.render());
}
