// "Velna-X-Mod" through the loaded file: linear frequency through zero, the rounded corners
// of a forward triangle, offset and reset, and frequencies far below zero or not finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Crossings.h"
#include "GeneratorRun.h"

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
