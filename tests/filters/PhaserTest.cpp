// The phaser pair: measured responses against the all-pass chain with its one-sample feedback
// loop (notch positions, depths and the feedback's lift), stage counts from none to eight and
// beyond, the mix's clamp and sign, a break frequency per stereo channel, and a loop that
// always decays.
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
double designGain(int32_t stages, const Feedback& fb, float mix, double w, double hz, double rate)
{
    const double m = std::max(-0.5, std::min(0.5, static_cast<double>(mix)));
    const double F = mix < 0.0f ? -fb.F : fb.F;
    const int32_t count = std::max(0, std::min(8, stages));
    const std::complex<double> s(0.0, w);
    const std::complex<double> chain = std::pow((1.0 - s) / (1.0 + s), count);
    const std::complex<double> delay = std::polar(1.0, -2.0 * pi * hz / rate);
    const std::complex<double> wet = chain / (1.0 - F * delay * chain);
    return fb.n * std::abs((1.0 - std::fabs(m)) + m * wet);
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
            const double expected = designGain(c.stages, fb, c.mix, warped(hz, cutoff, 48000.0), hz, 48000.0);
            EXPECT_NEAR(expected, run.gain(hz), 0.01 * expected + 0.002)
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

TEST(Phaser, LoopDecaysWhateverTheFeedback)
{
    // Feedback below about -0.19, or so high that F rounds to 1, would make the loop gain 1 or
    // more and the output grow without bound; held just below 1, the loop stays finite for a
    // loud input and rings down, slowly, once the input stops.
    for (float feedback : {-0.5f, -2.0f, -10.0f, 10.0f, 1e30f}) {
        for (float mix : {0.5f, -0.5f}) {
            FilterRig rig(u"Velna-Phaser");
            ASSERT_TRUE(rig.ok());
            rig.fill(3, 0.6f);
            rig.fill(4, feedback);
            rig.fill(5, mix);
            std::vector<double> peaks;
            for (int32_t block = 0; block < 800; ++block) {
                for (int32_t i = 0; i < 64; ++i)
                    rig.buffer(2)[i] = block < 200 ? 10.0f * std::sin(0.01f * static_cast<float>(block * 64 + i)) : 0.0f;
                rig.process(64, block == 0 ? enableStreaming(layoutOf(u"Velna-Phaser"), 4) : EventList());
                double peak = 0.0;
                for (int32_t i = 0; i < 64; ++i) {
                    ASSERT_TRUE(std::isfinite(rig.buffer(6)[i])) << "feedback " << feedback << ", block " << block;
                    peak = std::max(peak, std::fabs(static_cast<double>(rig.buffer(6)[i])));
                }
                peaks.push_back(peak);
            }
            EXPECT_LT(peaks[799], 0.5 * peaks[200]) << "feedback " << feedback << ", mix " << mix;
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
