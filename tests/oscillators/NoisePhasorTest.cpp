// "Velna-Noise" and "Velna-Phasor" through the loaded file: the noise sequence and its range,
// the phasor's increment and ramp outputs, offset and bipolar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "GeneratorRun.h"

using namespace kvtest;

namespace {

const std::vector<PinInfo>& noisePins = tablePins(u"Velna-Noise");
const std::vector<PinInfo>& phasorPins = tablePins(u"Velna-Phasor");
constexpr int32_t pinPitch = 1, pinOffset = 3, pinBipolar = 4, pinIncrement = 5, pinRamp = 6;

std::vector<float> noise(int32_t frames)
{
    GeneratorRun run(u"Velna-Noise", noisePins, frames);
    run.set(0, 1);
    return run.render();
}

// The sequence sample by sample from state 0: state = state × 1664525 + 1013904223 (mod 2^32),
// each sample the state's low 23 bits as the mantissa of a float in [1, 2), less 1.5.
std::vector<float> serialNoise(size_t count)
{
    std::vector<float> out(count);
    uint32_t state = 0;
    for (float& x : out) {
        state = state * 1664525u + 1013904223u;
        const uint32_t bits = (state & 0x7FFFFFu) | 0x3F800000u;
        std::memcpy(&x, &bits, 4);
        x -= 1.5f;
    }
    return out;
}

} // namespace

// Spans of every length from 1 to 9 frames, lengths around multiples of 8 and 16, longer than any
// internal chunk, with and without a disabled stretch in between (a disabled module keeps its
// state): the samples of the enabled frames, in order, are the one sequence, bit for bit.
TEST(Noise, AnySplitOfTheSpansGivesTheOneSequenceAndAPauseKeepsItsPlace)
{
    const std::vector<std::vector<int32_t>> splits = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {15, 16, 17, 23, 31, 32, 33},
        {64},
        {257, 1000, 13},
        {4093},
    };
    constexpr int32_t frames = 6000, offFrom = 2500, offTo = 3333;
    for (const auto& blocks : splits) {
        for (bool pause : {false, true}) {
            SCOPED_TRACE(testing::Message() << "first block " << blocks[0] << (pause ? ", paused" : ""));
            GeneratorRun run(u"Velna-Noise", noisePins, frames);
            run.blocks = blocks;
            run.set(0, 1);
            if (pause)
                run.set(0, 0, offFrom).set(0, 1, offTo);
            const std::vector<float> out = run.render();
            ASSERT_EQ(static_cast<size_t>(frames), out.size());
            std::vector<float> computed;
            for (int32_t k = 0; k < frames; ++k)
                if (!pause || k < offFrom || k >= offTo)
                    computed.push_back(out[static_cast<size_t>(k)]);
            const std::vector<float> expected = serialNoise(computed.size());
            for (size_t k = 0; k < computed.size(); ++k)
                ASSERT_EQ(0, std::memcmp(&expected[k], &computed[k], 4)) << "computed sample " << k;
        }
    }
}

TEST(Noise, EveryObjectStartsTheSameWhiteSequenceWithinHalfAUnit)
{
    const std::vector<float> out = noise(48000);
    ASSERT_EQ(48000u, out.size());
    const double first[] = {0.367, 0.126, 0.101, 0.448};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(first[k], out[k], 1e-3) << k;
    double sum = 0.0, squares = 0.0, lag = 0.0;
    for (size_t k = 0; k < out.size(); ++k) {
        ASSERT_GE(out[k], -0.5f);
        ASSERT_LT(out[k], 0.5f);
        sum += out[k];
        squares += out[k] * out[k];
        if (k > 0)
            lag += out[k] * out[k - 1];
    }
    EXPECT_NEAR(0.0, sum / 48000.0, 5e-3);
    EXPECT_NEAR(1.0 / 12.0, squares / 48000.0, 2e-3); // uniform over a unit
    EXPECT_NEAR(0.0, lag / squares, 0.02);           // white: no correlation between neighbours
    EXPECT_EQ(out, noise(48000));
}

// The noise has no use for the sample rate: at rates that silence the other generators, and at
// one far above any real one, it puts out the one sequence it gives at 48 kHz, in blocks shorter
// and longer than a chunk, most of them no multiple of 16, and never asks the host for the rate.
TEST(Noise, TheSequenceIsTheSameAtAnyHostSampleRateWhichItNeverAsksFor)
{
    constexpr int32_t frames = 2500;
    const std::vector<float> expected = serialNoise(frames);
    for (float rate : {48000.0f, 0.0f, -48000.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(rate);
        GeneratorRun run(u"Velna-Noise", noisePins, frames);
        run.sampleRate = rate;
        run.blocks = {100, 17, 64, 1000, 3};
        run.set(0, 1);
        const std::vector<float> out = run.render();
        ASSERT_EQ(static_cast<size_t>(frames), out.size());
        size_t same = 0;
        while (same < out.size() && std::memcmp(&expected[same], &out[same], 4) == 0)
            ++same;
        EXPECT_EQ(out.size(), same) << "samples before the first that differs";
        EXPECT_EQ(0, run.host.count(HostCall::QuerySampleRate)) << run.host.describeLog();
    }
}

TEST(Phasor, IncrementAndRampFollowThePitchWithTheFloorOffset)
{
    const struct {
        float pitch, offset;
        bool bipolar;
        double increment, shift;
    } cases[] = {
        {0.0f, 0.0f, true, 13.75 / 48000.0, 0.0},
        {0.5f, 0.0f, true, 440.0 / 48000.0, 0.0},
        {0.5f, -0.25f, true, 440.0 / 48000.0, 0.75},
        {0.5f, 1.25f, false, 440.0 / 48000.0, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " offset " << c.offset << " bipolar " << c.bipolar);
        GeneratorRun run(u"Velna-Phasor", phasorPins, 500);
        run.fill(pinPitch, c.pitch).fill(pinOffset, c.offset).set(0, 1).set(pinBipolar, c.bipolar);
        run.outputPin = pinIncrement;
        const std::vector<float> increment = run.render();
        run.outputPin = pinRamp;
        const std::vector<float> ramp = run.render();
        ASSERT_EQ(500u, ramp.size());
        EXPECT_NEAR(c.increment, increment[0], c.increment * 1e-4);
        const double lift = c.bipolar ? 0.0 : 0.5;
        EXPECT_NEAR(fraction(increment[0] + c.shift) - 0.5 + lift, ramp[0], 1e-6);
        for (size_t k = 0; k < ramp.size(); ++k) {
            ASSERT_EQ(increment[0], increment[k]) << k; // unshifted, unscaled, steady
            ASSERT_GE(ramp[k], -0.5 + lift);
            ASSERT_LE(ramp[k], 0.5 + lift);
            const double expected = fraction((k + 1) * static_cast<double>(increment[0]) + c.shift) - 0.5 + lift;
            const double difference = ramp[k] - expected;
            ASSERT_NEAR(0.0, difference - std::round(difference), 1e-5) << k; // a wrap may land either side
        }
    }
}
