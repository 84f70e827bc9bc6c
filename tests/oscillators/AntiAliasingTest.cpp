// "Velna-Anti-Aliasing" through the loaded file: the fold and the rounded square at known
// inputs, the centre, streaming and sleep following the signal input, and vanishing widths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GeneratorRun.h"
#include "host/HostLog.h"

using namespace kvtest;

namespace {

const std::vector<PinInfo>& shaperPins = tablePins(u"Velna-Anti-Aliasing");
constexpr int32_t pinMode = 0, pinWidth = 1, pinSignal = 2, pinBipolar = 3, pinOutput = 4;

// The shaper over the given signal samples with one width; the signal does not stream, so the
// host's countdown is made long enough for every block to render.
std::vector<float> shape(int32_t mode, bool bipolar, const std::vector<float>& width, const std::vector<float>& signal)
{
    GeneratorRun run(u"Velna-Anti-Aliasing", shaperPins, static_cast<int32_t>(signal.size()));
    run.host.sleepCountdownValue = 1 << 20;
    run.inputs.at(pinWidth) = width;
    run.inputs.at(pinSignal) = signal;
    run.set(pinMode, mode).set(pinBipolar, bipolar);
    return run.render();
}

} // namespace

TEST(AntiAliasing, FoldAndRoundedSquareGiveTheirValuesAtKnownInputs)
{
    const struct {
        int32_t mode;
        bool bipolar;
        float width, input;
        double output;
    } cases[] = {
        {0, true, 0.25f, 0.2f, 0.2},     {0, true, 0.25f, 0.5f, 0.0},    {0, true, 0.25f, -0.5f, 0.0},
        {0, true, 0.25f, 0.3f, 0.28},    {0, true, 0.25f, -0.3f, -0.28}, {1, true, 0.25f, 0.5f, 0.375},
        {1, true, 0.25f, -0.5f, 0.375},  {1, true, 0.25f, 0.0f, 0.0},    {1, true, 0.25f, 0.2f, 0.08},
        {0, false, 0.25f, 0.5f, 0.5},    {1, false, 0.25f, 0.5f, 0.5},   {0, false, 0.25f, 1.0f, 0.5},
        {0, false, 0.25f, 0.0f, 0.5},    {1, false, 0.25f, 1.0f, 0.875},
        // A first width of 0 bends nothing: mode 0 passes, mode 1 squares.
        {0, true, 0.0f, 0.45f, 0.45},    {1, true, 0.0f, 0.5f, 0.5},
    };
    for (const auto& c : cases) {
        const std::vector<float> out = shape(c.mode, c.bipolar, {c.width}, {c.input});
        ASSERT_EQ(1u, out.size());
        EXPECT_NEAR(c.output, out[0], 1e-6) << "mode " << c.mode << " bipolar " << c.bipolar << " width " << c.width << " input " << c.input;
    }
}

TEST(AntiAliasing, FoldTakesTheStepOutOfAFullScaleSaw)
{
    std::vector<float> saw(400), width(400, 0.1f);
    for (size_t k = 0; k < saw.size(); ++k)
        saw[k] = static_cast<float>(fraction(k / 100.0) - 0.5);
    const std::vector<float> out = shape(0, true, width, saw);
    ASSERT_EQ(400u, out.size());
    for (size_t k = 1; k < out.size(); ++k)
        ASSERT_LT(std::fabs(out[k] - out[k - 1]), 0.1f) << k; // the saw itself jumps by 1
}

TEST(AntiAliasing, ModeSelectorTakesOnlyZeroAndOne)
{
    GeneratorRun run(u"Velna-Anti-Aliasing", shaperPins, 3);
    run.host.sleepCountdownValue = 1 << 20;
    run.fill(pinWidth, 0.25f).fill(pinSignal, 0.5f).set(pinMode, 1).set(pinMode, 2, 1).set(pinMode, -1, 2);
    const std::vector<float> out = run.render();
    ASSERT_EQ(3u, out.size());
    for (float v : out)
        EXPECT_NEAR(0.375, v, 1e-6);
}

TEST(AntiAliasing, ReportsAndSleepFollowTheSignalInput)
{
    AudioTestHost host;
    host.sleepCountdownValue = 100;
    AudioObject object("Velna-Oscillator", u"Velna-Anti-Aliasing", host);
    ASSERT_TRUE(object.ok());
    object.setupBuffers(shaperPins, 64);
    object.fill(pinWidth, 0.25f);
    object.fill(pinSignal, 0.3f);

    object.process(64, EventList().streamOn(0, pinSignal));
    EXPECT_EQ(expect::streaming(0, pinOutput, true), host.describeLog());
    EXPECT_NEAR(0.28, object.buffer(pinOutput)[63], 1e-6);
    for (int b = 0; b < 4; ++b)
        object.process(64);
    EXPECT_EQ(0, host.count(HostCall::RequestSleep));

    // A streaming width with a static signal still lets the module sleep.
    host.clear();
    object.process(64, EventList().streamOff(0, pinSignal).streamOn(0, pinWidth));
    EXPECT_EQ(1, host.count(HostCall::ReportStreaming));
    EXPECT_FALSE(host.calls(HostCall::ReportStreaming)[0].streaming);
    object.process(64);
    EXPECT_EQ(1, host.count(HostCall::RequestSleep));
    EXPECT_EQ(0, host.count(HostCall::QuerySampleRate));
}

TEST(AntiAliasing, VanishingWidthsKeepSignalsBeyondTheRangeFinite)
{
    // After a width of 0.25, a width of 0 (or one too small for a finite inverse) bends
    // nothing; a tiny width bends hard, but to a finite value.
    const std::vector<float> signal = {1.5f, 1.5f, -2.0f, 1.5f, 3.0f, -3.0f};
    const std::vector<float> width = {0.25f, 0.0f, 0.0f, 1e-40f, 1e-30f, 1e-30f};
    for (int32_t mode : {0, 1}) {
        const std::vector<float> out = shape(mode, true, width, signal);
        ASSERT_EQ(signal.size(), out.size());
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_TRUE(std::isfinite(out[k])) << "mode " << mode << " sample " << k;
        const double passed = mode == 0 ? 1.5 : 0.5 * 3.0 * 3.0; // x = 3
        EXPECT_NEAR(passed, out[1], 1e-6) << mode;
        EXPECT_NEAR(passed, out[3], 1e-6) << mode;
    }
}
