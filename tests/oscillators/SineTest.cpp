// "Velna-Sine" through the loaded file: the frequency multiplier, phase offset and modulation,
// feedback, and frequencies beyond the sample rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Crossings.h"
#include "GeneratorRun.h"

using namespace kvtest;

namespace {

constexpr double pi = 3.14159265358979323846;
const std::vector<PinInfo>& sinePins = tablePins(u"Velna-Sine");
constexpr int32_t pinPitch = 1, pinMultiplier = 2, pinOffset = 4, pinDepth = 5, pinMod = 6, pinFeedback = 7;
constexpr double inc440 = 440.0 / 48000.0;

GeneratorRun sine(int32_t frames, float multiplier = 0.1f)
{
    GeneratorRun run(u"Velna-Sine", sinePins, frames);
    run.fill(pinPitch, 0.5f).fill(pinMultiplier, multiplier).set(0, 1);
    return run;
}

} // namespace

TEST(Sine, MultiplierScalesThePitchTenfoldAndBelowZeroHalvesIt)
{
    const struct {
        float multiplier;
        int cycles; // in one second at a pitch of 440 Hz
    } cases[] = {{0.1f, 440}, {0.2f, 880}, {0.01f, 44}, {0.0f, 220}, {-3.0f, 220}};
    for (const auto& c : cases) {
        const std::vector<float> out = sine(48000, c.multiplier).render();
        ASSERT_EQ(48000u, out.size());
        EXPECT_NEAR(c.cycles, risingZeroCrossings(out), 1) << c.multiplier;
    }
}

TEST(Sine, OffsetAndModulationProductShiftTheSineByTheirFloorFraction)
{
    const struct {
        float offset, depth, input;
        double shift;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0}, {0.25f, 0.0f, 0.0f, 0.25}, {0.0f, 0.5f, 0.5f, 0.25},
        {0.0f, 2.5f, 0.5f, 0.25}, {0.0f, -1.5f, 0.5f, 0.25}, {-0.5f, 0.5f, 0.5f, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " product " << c.depth * c.input);
        GeneratorRun run = sine(300);
        run.fill(pinOffset, c.offset).fill(pinDepth, c.depth).fill(pinMod, c.input);
        const std::vector<float> out = run.render();
        ASSERT_EQ(300u, out.size());
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR(0.5 * std::sin(2.0 * pi * ((k + 1) * inc440 + c.shift)), out[k], 1e-4) << k;
    }
}

TEST(Sine, FeedbackAddsThePreviousSampleToThePhase)
{
    for (float amount : {0.5f, -1.0f}) {
        GeneratorRun run = sine(300);
        run.fill(pinFeedback, amount);
        const std::vector<float> out = run.render();
        ASSERT_EQ(300u, out.size());
        // The first sample has no previous one to feed back.
        double previous = 0.0;
        for (size_t k = 0; k < out.size(); ++k) {
            const double expected = 0.5 * std::sin(2.0 * pi * ((k + 1) * inc440 + amount * previous));
            ASSERT_NEAR(expected, out[k], 2e-4) << "feedback " << amount << " sample " << k;
            previous = out[k];
        }
    }
}

TEST(Sine, ChangingOnlyTheMultiplierChangesTheIncrementAtThatSample)
{
    GeneratorRun run = sine(300);
    std::fill(run.inputs.at(pinMultiplier).begin() + 100, run.inputs.at(pinMultiplier).end(), 0.2f);
    const std::vector<float> out = run.render();
    ASSERT_EQ(300u, out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        const double phase = k < 100 ? (k + 1) * inc440 : 100 * inc440 + (k - 99) * 2.0 * inc440;
        ASSERT_NEAR(0.5 * std::sin(2.0 * pi * phase), out[k], 1e-4) << k;
    }
}

TEST(Sine, FrequenciesAboveTheSampleRateAndNonFiniteModulationStayInRange)
{
    // Multipliers far above the rate step the phase by several cycles a sample: it is wrapped
    // fully, so the sine stays a sine of the wrapped phase.
    for (float multiplier : {5.0f, 100.0f, 1e30f}) {
        const std::vector<float> out = sine(500, multiplier).render();
        ASSERT_EQ(500u, out.size());
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_TRUE(std::fabs(out[k]) <= 0.5f) << multiplier << " " << k << ": " << out[k];
    }
    // A NaN modulation sample gives a NaN sample but is not fed back: with feedback on, the
    // output is finite again from the next sample.
    GeneratorRun run = sine(300);
    run.fill(pinFeedback, 0.5f).fill(pinDepth, 1.0f);
    run.inputs.at(pinMod)[100] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> out = run.render();
    ASSERT_EQ(300u, out.size());
    for (size_t k = 101; k < out.size(); ++k)
        ASSERT_TRUE(std::isfinite(out[k])) << k;
}
