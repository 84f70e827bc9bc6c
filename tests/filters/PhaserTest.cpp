// The phaser pair: measured responses against the all-pass chain with its one-sample feedback
// loop (notch positions, depths and the feedback's lift), stage counts from none to eight and
// beyond, the mix's clamp and sign, a break frequency per stereo channel, feedback up to the
// edge of the loop's stable range, and a loop held short of growing beyond it.
#include "FilterTestHost.h"

using namespace kvtest;

namespace {

// Feedback coefficient F = 1 - 1 / 2^(5 feedback) with the bit-pattern exponential's 2^0, 2^1
// and 2^5 (0.971344, 1.942688, 31.083008); input gain 1 / (feedback + 1).
struct Feedback {
    float feedback;
    double F, n;
};
const Feedback feedbacks[] = {{0.0f, 1.0 - 1.0 / 0.971344, 1.0},
                              {0.2f, 1.0 - 1.0 / 1.942688, 1.0 / 1.2},
                              {1.0f, 1.0 - 1.0 / 31.083008, 0.5}};

// n ((1 - |m|) + m W) with W = A^N / (1 - F z^-1 A^N), the all-pass A = (1 - s) / (1 + s) at the
// warped frequency w and z^-1 the loop's one-sample delay at hz; a negative mix turns F.
std::complex<double> designGain(int32_t stages, const Feedback& fb, float mix, double w, double hz, double rate)
{
    const double m = std::max(-0.5, std::min(0.5, static_cast<double>(mix)));
    const double F = mix < 0.0f ? -fb.F : fb.F;
    const int32_t count = std::max(0, std::min(8, stages));
    const std::complex<double> s(0.0, w);
    const std::complex<double> chain = std::pow((1.0 - s) / (1.0 + s), count);
    const std::complex<double> delay = std::polar(1.0, -2.0 * pi * hz / rate);
    const std::complex<double> wet = chain / (1.0 - F * delay * chain);
    return fb.n * ((1.0 - std::fabs(m)) + m * wet);
}

TEST(Phaser, ResponseFollowsTheAllPassChainWithItsFeedbackLoop)
{
    struct Case {
        int32_t stages;
        int32_t feedback; // index into feedbacks
        float mix;
    };
    const Case cases[] = {{2, 0, 0.5f}, {4, 0, 0.5f},  {8, 1, 0.5f},  {1, 2, 0.3f}, {4, 2, -0.5f},
                          {0, 1, 0.5f}, {-3, 1, 0.5f}, {9, 0, 0.5f},  {1000, 2, 0.5f},
                          {4, 1, 0.7f}, {4, 1, -2.0f}, {4, 0, 0.0f}};
    const double cutoff = cutoffOfPitch(0.6);
    for (const Case& c : cases) {
        const Feedback& fb = feedbacks[c.feedback];
        SineRun run{layoutOf(u"Velna-Phaser"), c.stages, {0.6f, fb.feedback, c.mix}};
        // The notches of two and four stages, and points between them.
        for (double ratio : {0.25, 0.4142, 1.0, 2.4142, 4.0}) {
            const double hz = cutoff * ratio;
            const std::complex<double> expected = designGain(c.stages, fb, c.mix, warped(hz, cutoff, 48000.0), hz, 48000.0);
            EXPECT_TRUE(gainNear(expected, run.response(hz), 0.01 * std::abs(expected) + 0.002))
                << c.stages << " stages, feedback " << fb.feedback << ", mix " << c.mix << ", at " << ratio
                << " x break frequency";
        }
    }
}

TEST(Phaser, EqualMixCancelsAtTheChainsHalfTurn)
{
    // With the feedback near 0, dry and wet cancel where the chain turns the phase by 180
    // degrees: at the break frequency for two stages, at tan(pi/8) and tan(3pi/8) of it for four.
    const double cutoff = cutoffOfPitch(0.6);
    const SineRun two(layoutOf(u"Velna-Phaser"), 2, {0.6f, 0.0f, 0.5f}), four(layoutOf(u"Velna-Phaser"), 4, {0.6f, 0.0f, 0.5f});
    const double depth = 0.02; // what the feedback of about -0.03 leaves
    EXPECT_LT(two.gain(cutoff), depth);
    EXPECT_GT(two.gain(cutoff * 4.0), 0.5);
    EXPECT_LT(four.gain(cutoff * 0.4142), depth);
    EXPECT_LT(four.gain(cutoff * 2.4142), depth);
    EXPECT_GT(four.gain(cutoff), 0.9);
}

TEST(Phaser, StereoChannelsTakeTheirOwnBreakFrequency)
{
    const double left = cutoffOfPitch(0.5), right = cutoffOfPitch(0.7);
    const SineRun run(layoutOf(u"Velna-Phaser Stereo"), 2, {0.5f, 0.7f, 0.0f, 0.5f});
    const std::vector<double> atLeft = run.gains(left), atRight = run.gains(right);
    EXPECT_LT(atLeft[0], 0.02);
    EXPECT_GT(atLeft[1], 0.5);
    EXPECT_GT(atRight[0], 0.5);
    EXPECT_LT(atRight[1], 0.02);
}

TEST(Phaser, FeedbackUpToTheEdgeOfTheStableRangeRunsItsOwnLoop)
{
    // Feedback 2.5 and 4 give F of about +-0.99983 and +-0.999999: the loop still decays, slowly.
    // Four stages at pitch 0.6, silence for a block, then a unit impulse: samples of the response
    // worked out from the loop's formulas in single precision, step by step.
    struct Case {
        float feedback, mix;
        float samples[6]; // at 0, 1, 6, 336, 936 and 5055 samples after the impulse
    };
    const Case cases[] = {
        {2.5f, 0.5f, {0.234083608f, -0.0237557013f, 0.140141502f, 0.0844791085f, 0.0637084395f, 0.0805363208f}},
        {2.5f, -0.5f, {0.0516306907f, 0.140247703f, -0.115683302f, -0.116558455f, -0.0876969695f, 0.0719215721f}},
        {4.0f, 0.5f, {0.163858533f, -0.0166221336f, 0.0981346369f, 0.0605967194f, 0.0478576273f, 0.0849002302f}},
        {4.0f, -0.5f, {0.0361414701f, 0.0981802866f, -0.0810423046f, -0.0852790475f, -0.0711323917f, 0.0917738006f}},
    };
    const int32_t at[6] = {0, 1, 6, 336, 936, 5055};
    for (const Case& c : cases) {
        FilterRig rig(u"Velna-Phaser");
        ASSERT_TRUE(rig.ok());
        rig.fill(3, 0.6f);
        rig.fill(4, c.feedback);
        rig.fill(5, c.mix);
        std::vector<float> out;
        for (int32_t block = 0; block < 80; ++block) {
            rig.fill(2, 0.0f);
            if (block == 1)
                rig.buffer(2)[0] = 1.0f;
            rig.process(64, block == 0 ? enableStreaming(layoutOf(u"Velna-Phaser"), 4) : EventList());
            if (block > 0)
                out.insert(out.end(), rig.buffer(6), rig.buffer(6) + 64);
        }
        for (int32_t k = 0; k < 6; ++k)
            EXPECT_NEAR(c.samples[k], out[static_cast<size_t>(at[k])], 1e-6f)
                << "feedback " << c.feedback << ", mix " << c.mix << ", " << at[k] << " samples after the impulse";
    }
}

TEST(Phaser, LoopStaysBoundedPastItsStableRangeAndRecovers)
{
    // Where F would reach 1 in size (feedback above about 5.01 or below about -0.19, either
    // sign of mix) the loop is held just short of it: a long stretch of loud noise stays finite
    // and bounded, and once the feedback is back at 0.5 the output rejoins that of a phaser that
    // ran at 0.5 throughout. Feedback -1 asks for an infinite input gain, so its spans keep the
    // values before them.
    for (float feedback : {6.0f, 10.0f, 100.0f, 1e30f, -0.5f, -1.0f, -2.0f, -10.0f}) {
        for (float mix : {0.5f, -0.5f}) {
            SCOPED_TRACE(::testing::Message() << "feedback " << feedback << ", mix " << mix);
            FilterRig extreme(u"Velna-Phaser"), ordinary(u"Velna-Phaser");
            ASSERT_TRUE(extreme.ok() && ordinary.ok());
            for (FilterRig* rig : {&extreme, &ordinary}) {
                rig->fill(3, 0.6f);
                rig->fill(4, 0.5f);
                rig->fill(5, mix);
            }
            uint32_t noise = 1;
            double peak = 0.0;
            const int32_t loud = 3000, after = 100; // blocks: 4 s of noise, then 0.13 s
            for (int32_t block = 0; block < loud + after; ++block) {
                if (block == 1)
                    extreme.fill(4, feedback);
                if (block == loud)
                    extreme.fill(4, 0.5f);
                for (int32_t i = 0; i < 64; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    const float x = 10.0f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
                    extreme.buffer(2)[i] = x;
                    ordinary.buffer(2)[i] = x;
                }
                const EventList events = block == 0 ? enableStreaming(layoutOf(u"Velna-Phaser"), 4) : EventList();
                extreme.process(64, events);
                ordinary.process(64, events);
                for (int32_t i = 0; i < 64; ++i) {
                    const float y = extreme.buffer(6)[i];
                    ASSERT_TRUE(std::isfinite(y)) << "block " << block << ", frame " << i;
                    peak = std::max(peak, std::fabs(static_cast<double>(y)));
                }
            }
            // |F| of at most 1 - 2^-24 bounds the loop's power gain by 2^23: with the noise's rms of
            // 10 / sqrt(3) and an input gain of at most 2, even the steady state's rms stays below
            // 4e4 and its peaks below 1e6, which a growing loop would pass within a second.
            EXPECT_LT(peak, 1e6);
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_NEAR(ordinary.buffer(6)[i], extreme.buffer(6)[i], 1e-4f) << "frame " << i;
        }
    }
}

TEST(Phaser, StagesBeyondTheCountKeepTheirStates)
{
    // Four stages, then two, then four again: the returning stages continue where they were, so
    // the output differs from a phaser that ran four stages throughout only while two ran.
    FilterRig steady(u"Velna-Phaser"), switched(u"Velna-Phaser");
    ASSERT_TRUE(steady.ok() && switched.ok());
    for (FilterRig* rig : {&steady, &switched}) {
        rig->fill(3, 0.6f);
        rig->fill(4, 0.0f);
        rig->fill(5, 0.5f);
    }
    // A DC input: once settled, every stage holds a fixed state for it.
    for (int32_t block = 0; block < 200; ++block) {
        for (FilterRig* rig : {&steady, &switched})
            rig->fill(2, 0.5f);
        const EventList events = block == 0 ? enableStreaming(layoutOf(u"Velna-Phaser"), 4)
                                 : block == 100 ? EventList().value(0, 1, 2)
                                 : block == 150 ? EventList().value(0, 1, 4)
                                                : EventList();
        steady.process(64, block == 0 ? enableStreaming(layoutOf(u"Velna-Phaser"), 4) : EventList());
        switched.process(64, events);
    }
    // Stages 3 and 4 kept their settled states while idle, so nothing is left to settle.
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_NEAR(steady.buffer(6)[i], switched.buffer(6)[i], 1e-6f);
}

} // namespace
