// "Velna-Unison" through the loaded file: the sum of plain saws at their detuned pitches,
// voice counts, the first sample, and a module that always streams and never sleeps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GeneratorRun.h"
#include "host/HostLog.h"

using namespace kvtest;

namespace {

const std::vector<PinInfo>& unisonPins = tablePins(u"Velna-Unison");
constexpr int32_t pinPitch = 0, pinVoices = 1, pinDetune = 2, pinOutput = 3;

GeneratorRun unisonRun(int32_t frames, int32_t voices, float detune, float pitch = 0.5f)
{
    GeneratorRun run(u"Velna-Unison", unisonPins, frames);
    run.sampleRate = 44000.0f;
    run.fill(pinPitch, pitch).fill(pinDetune, detune).set(pinVoices, voices);
    return run;
}

} // namespace

TEST(Unison, OutputIsTheSumOfPlainSawsSpreadByDetuneAroundThePitch)
{
    // Voice k of n runs (k - (n - 1) / 2) * detune / 48 octaves from the pitch; each is the saw
    // phase - 0.5 with the phase stepped before the sample. Where a voice's wrap falls between
    // the computed and the exact phase the two differ by a whole number, so the difference is
    // compared modulo 1 and must be 0 for most samples.
    const struct {
        int32_t voices;
        float detune;
        int rendered;
    } cases[] = {{1, 5.0f, 1}, {2, 1.0f, 2}, {3, 0.5f, 3}, {7, 4.0f, 7}, {128, 0.01f, 128}, {300, 0.01f, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "voices " << c.voices << " detune " << c.detune);
        const int frames = 200;
        const std::vector<float> out = unisonRun(frames, c.voices, c.detune).render();
        ASSERT_EQ(static_cast<size_t>(frames), out.size());
        int exact = 0;
        for (int k = 0; k < frames; ++k) {
            double expected = 0.0;
            for (int v = 0; v < c.rendered; ++v) {
                const double octaves = (v - (c.rendered - 1) / 2.0) * c.detune / 48.0;
                expected += fraction((k + 1) * 0.01 * std::pow(2.0, octaves)) - 0.5;
            }
            const double difference = out[static_cast<size_t>(k)] - expected;
            // fastPow2 is within 1e-4 of 2^x, so each phase drifts by up to 1e-6 a sample.
            const double tolerance = c.rendered * (1e-5 + 1e-6 * (k + 1));
            ASSERT_NEAR(0.0, difference - std::round(difference), tolerance) << "sample " << k;
            exact += std::round(difference) == 0.0;
        }
        EXPECT_GT(exact, frames * 9 / 10);
    }
}

TEST(Unison, NoVoicesGiveSilenceAndVoicesResumeWhereTheyStopped)
{
    for (int32_t voices : {0, -5, -2147483647 - 1}) {
        const std::vector<float> out = unisonRun(128, voices, 1.0f).render();
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_EQ(0.0f, out[k]) << voices << " sample " << k;
    }
    // Three voices for 100 samples, none for 100, three again: the phases stood still.
    const std::vector<float> steady = unisonRun(300, 3, 2.0f).render();
    GeneratorRun paused = unisonRun(300, 3, 2.0f);
    paused.set(pinVoices, 0, 100).set(pinVoices, 3, 200);
    const std::vector<float> out = paused.render();
    for (size_t k = 0; k < 100; ++k) {
        ASSERT_EQ(steady[k], out[k]) << k;
        ASSERT_EQ(0.0f, out[100 + k]) << k;
        ASSERT_EQ(steady[100 + k], out[200 + k]) << k;
    }
}

TEST(Unison, AlwaysStreamsAndNeverSleeps)
{
    AudioTestHost host;
    host.sleepCountdownValue = 10;
    AudioObject object("Velna-Oscillator", u"Velna-Unison", host);
    ASSERT_TRUE(object.ok());
    object.setupBuffers(unisonPins, 64);
    EXPECT_EQ(kv::MP_OK, object.prepare());
    object.fill(pinPitch, 0.0f);
    object.fill(pinDetune, 0.0f);
    object.process(64, EventList().value(0, pinVoices, 4).streamOff(0, pinPitch).streamOff(0, pinDetune));
    auto reports = host.calls(HostCall::ReportStreaming);
    ASSERT_FALSE(reports.empty());
    for (const HostCall& c : reports)
        EXPECT_TRUE(c.streaming);
    // Pitch 0 without detune: four voices in phase at 13.75 Hz from the first sample.
    const float inc = 13.75f / 48000.0f;
    EXPECT_NEAR(4.0 * (inc - 0.5), object.buffer(pinOutput)[0], 1e-6);
    EXPECT_NEAR(4.0 * (64 * inc - 0.5), object.buffer(pinOutput)[63], 1e-5);
    for (int block = 0; block < 20; ++block)
        object.process(64);
    EXPECT_EQ(0, host.count(HostCall::RequestSleep));
    EXPECT_EQ(0, object.unwrittenFrames(pinOutput, 0, 64));
}

TEST(Unison, UnusableSampleRateRendersSilenceUntilAUsableOneIsPrepared)
{
    for (float rate : {0.0f, -44100.0f, std::nanf(""), 1e-45f}) {
        AudioTestHost host;
        host.sampleRate = rate;
        AudioObject object("Velna-Oscillator", u"Velna-Unison", host);
        ASSERT_TRUE(object.ok());
        object.setupBuffers(unisonPins, 64);
        object.prepare();
        object.fill(pinPitch, 0.5f);
        object.fill(pinDetune, 1.0f);
        object.process(64, EventList().value(0, pinVoices, 3));
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(0.0f, object.buffer(pinOutput)[i]) << rate << " sample " << i;
        host.sampleRate = 48000.0f;
        object.prepare();
        object.process(64);
        EXPECT_NEAR(3.0 * (440.0 / 48000.0 - 0.5), object.buffer(pinOutput)[0], 1e-4) << rate;
    }
}

TEST(Unison, NonFinitePitchOrDetuneKeepsEachVoiceOnItsIncrement)
{
    const std::vector<float> steady = unisonRun(256, 5, 1.0f).render();
    for (int32_t pin : {pinPitch, pinDetune}) {
        GeneratorRun run = unisonRun(256, 5, 1.0f);
        run.inputs.at(pin)[40] = std::nanf("");
        run.inputs.at(pin)[41] = INFINITY;
        run.inputs.at(pin)[90] = -INFINITY;
        EXPECT_EQ(steady, run.render()) << "pin " << pin;
    }
}
