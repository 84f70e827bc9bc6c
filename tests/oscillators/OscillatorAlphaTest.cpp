// "Velna-Oscillator Alpha" through the loaded file: the plain saw and square without a gate,
// the gate of slave pulses around the master's wrap and away from it, the quarter-rate pitch
// limit, and the output reported static while it keeps rendering.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GeneratorRun.h"
#include "host/HostLog.h"

using namespace kvtest;

namespace {

const std::vector<PinInfo>& alphaPins = tablePins(u"Velna-Oscillator Alpha");
constexpr int32_t pinEnable = 0, pinVariant = 1, pinPitch = 2, pinSync = 3, pinWidth = 4, pinOutput = 7;
constexpr int32_t gatedSaw = 0, gatedSquare = 1;

GeneratorRun alphaRun(int32_t frames, int32_t variant, float sync, float width, float pitch = 0.5f)
{
    GeneratorRun run(u"Velna-Oscillator Alpha", alphaPins, frames);
    run.sampleRate = 44000.0f; // 440 Hz: 100 samples a cycle
    run.fill(pinPitch, pitch).fill(pinSync, sync).fill(pinWidth, width);
    run.set(pinVariant, variant).set(pinEnable, 1);
    return run;
}

} // namespace

TEST(OscillatorAlpha, WithoutAGateItIsTheCentredSawOrSquare)
{
    // A width below three slave increments (or one that leaves no room above it) turns the
    // gate off: the saw of the plain polyBLEP oscillator, or a square low then high.
    const std::vector<PinInfo>& plainPins = tablePins(u"Velna-Oscillator");
    GeneratorRun plain(u"Velna-Oscillator", plainPins, 400);
    plain.sampleRate = 44000.0f;
    plain.fill(2, 0.5f).set(1, 0).set(0, 1);
    const std::vector<float> plainSaw = plain.render();
    for (float width : {0.0f, 0.02f, -3.0f}) {
        const std::vector<float> out = alphaRun(400, gatedSaw, 0.0f, width).render();
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR(plainSaw[k], out[k], 1e-6) << "width " << width << " sample " << k;
        const std::vector<float> square = alphaRun(400, gatedSquare, 0.0f, width).render();
        for (int k = 0; k < 400; ++k) {
            const double e = fraction((k + 1) * 0.01);
            if (std::fabs(e - 0.5) < 0.015 || e < 0.015 || e > 0.985)
                continue; // the corrected edges
            ASSERT_NEAR(e < 0.5 ? -0.5 : 0.5, square[static_cast<size_t>(k)], 1e-4) << "width " << width << " sample " << k;
        }
    }
}

TEST(OscillatorAlpha, GateSwitchesTheSawOnForTheLastPartOfEachSlaveCycle)
{
    // Gate pulses are off for the first h of each slave cycle; from a quarter slave cycle after
    // the master's wrap on, their cycles end at the next wrap.
    const struct {
        int32_t variant;
        float sync, width;
    } cases[] = {{gatedSaw, 0.0f, 0.5f}, {gatedSaw, 0.13f, 0.4f}, {gatedSaw, 0.21f, 0.3f}, {gatedSquare, 0.13f, 0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " sync " << c.sync << " width " << c.width);
        const std::vector<float> out = alphaRun(300, c.variant, c.sync, c.width).render();
        ASSERT_EQ(300u, out.size());
        const double r = std::pow(2.0, 10.0 * c.sync);
        const double fr = r - std::floor(r);
        const double h = c.width;
        int late = 0;
        for (int k = 0; k < 300; ++k) {
            const double d = fraction((k + 1) * 0.01);
            const double t = d * r;
            const double pb = fraction(t - fr);
            const double master = c.variant == gatedSaw ? d : (d < 0.5 ? 0.0 : 1.0);
            // Samples near a gate edge, the master's wrap or the square's edge are corrected.
            auto nearEdge = [&](double p) { return p < 2.0 * r * 0.01 || p > 1.0 - 2.0 * r * 0.01 || std::fabs(p - h) < 2.0 * r * 0.01; };
            if (d < 0.02 || d > 0.98 || (c.variant == gatedSquare && std::fabs(d - 0.5) < 0.03))
                continue;
            if (t < 0.27 || nearEdge(pb))
                continue; // the blend from the start-aligned pulses, or a corrected edge
            const double expected = (pb >= h ? master : 0.0) - 0.5 * (1.0 - h);
            ++late;
            ASSERT_NEAR(expected, out[static_cast<size_t>(k)], 2e-3) << "sample " << k;
        }
        EXPECT_GT(late, 100);
    }
}

TEST(OscillatorAlpha, GateNeverOpensOrClosesWithinThreeSlaveIncrementsOfASlaveWrap)
{
    // sync 0.13 at 440 Hz and 44 kHz: a slave increment si = 2^1.3 x 0.01, about 0.0246. A
    // width below 3 si leaves the gate off (the output of width 0); a width above 1 - 3 si is
    // held there, so the narrowest opening lasts three slave increments whatever is asked.
    const double si = std::pow(2.0, 1.3) * 0.01;
    auto render = [](double width) { return alphaRun(400, gatedSaw, 0.13f, static_cast<float>(width)).render(); };
    const std::vector<float> closed = render(0.0);
    const std::vector<float> narrowest = render(1.0);
    for (double k : {2.1, 2.5, 2.9}) {
        EXPECT_EQ(closed, render(k * si)) << k << " slave increments";
        EXPECT_EQ(narrowest, render(1.0 - k * si)) << "1 - " << k << " slave increments";
    }
    EXPECT_NE(closed, render(3.1 * si));
    EXPECT_NE(narrowest, render(1.0 - 3.1 * si));
}

TEST(OscillatorAlpha, PitchIsHeldAtAQuarterOfTheSampleRate)
{
    // At the limit the master runs at 12 kHz at 48 kHz: a cycle of four samples; the sync
    // has no room left and the gate no width.
    GeneratorRun run = alphaRun(256, gatedSaw, 0.3f, 0.5f, 3.0f);
    run.sampleRate = 48000.0f;
    const std::vector<float> out = run.render();
    for (size_t k = 4; k < out.size(); ++k)
        ASSERT_NEAR(out[k - 4], out[k], 2e-3) << k;
    EXPECT_GT(std::fabs(out[100] - out[102]), 0.1);
}

TEST(OscillatorAlpha, DisabledOutputIsReportedStaticWhileItKeepsRendering)
{
    const std::vector<float> continuous = alphaRun(192, gatedSaw, 0.1f, 0.4f).render();
    AudioTestHost host;
    host.sampleRate = 44000.0f;
    host.sleepCountdownValue = 1000;
    AudioObject object("Velna-Oscillator", u"Velna-Oscillator Alpha", host);
    ASSERT_TRUE(object.ok());
    object.setupBuffers(alphaPins, 64);
    object.fill(pinPitch, 0.5f);
    object.fill(pinSync, 0.1f);
    object.fill(pinWidth, 0.4f);
    object.fill(5, 0.0f);
    object.fill(6, 0.0f);
    auto streamingReports = [&] {
        std::string text;
        for (const HostCall& c : host.calls(HostCall::ReportStreaming))
            text += expect::line(c);
        return text;
    };

    object.process(64, EventList().value(0, pinVariant, gatedSaw).boolValue(0, pinEnable, true));
    EXPECT_EQ(expect::streaming(0, pinOutput, true), streamingReports());
    host.clear();
    // Disabled at 20; a variant value of 2 at 40 is ignored but reports the output again.
    object.process(64, EventList().boolValue(20, pinEnable, false).value(40, pinVariant, 2));
    EXPECT_EQ(expect::streaming(20, pinOutput, false) + expect::streaming(40, pinOutput, false), streamingReports());
    EXPECT_EQ(2, host.count(HostCall::QuerySampleRate)); // the rate is read at every change
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(continuous[static_cast<size_t>(64 + i)], object.buffer(pinOutput)[i]) << i;
    object.process(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(continuous[static_cast<size_t>(128 + i)], object.buffer(pinOutput)[i]) << i;
    EXPECT_EQ("", object.guardDamage());
}

TEST(OscillatorAlpha, UnusableSampleRateRendersSilenceUntilAUsableOneArrives)
{
    AudioTestHost host;
    host.sampleRate = 0.0f;
    host.sleepCountdownValue = 1000;
    AudioObject object("Velna-Oscillator", u"Velna-Oscillator Alpha", host);
    ASSERT_TRUE(object.ok());
    object.setupBuffers(alphaPins, 64);
    object.fill(pinPitch, 0.5f);
    object.process(64, EventList().boolValue(0, pinEnable, true));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(0.0f, object.buffer(pinOutput)[i]) << i;
    ASSERT_EQ(1, host.count(HostCall::ReportStreaming));
    EXPECT_FALSE(host.calls(HostCall::ReportStreaming)[0].streaming);

    host.sampleRate = 48000.0f;
    host.clear();
    object.process(64, EventList().boolValue(0, pinEnable, true));
    EXPECT_TRUE(host.calls(HostCall::ReportStreaming).at(0).streaming);
    EXPECT_NEAR(-0.5 + 440.0 / 48000.0, object.buffer(pinOutput)[0], 1e-4);
}
