// The 1-pole pair: measured low- and high-pass gains, mode choice, the per-span coefficient
// ramp, and hostile pitches.
#include "FilterTestHost.h"

#include <limits>

using namespace kvtest;

namespace {

const FilterLayout monoPins = layoutOf(u"Velna-1-Pole Eco");
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

EventList enableWith(const FilterLayout& pins, int32_t mode)
{
    EventList e;
    e.boolValue(0, pins.enable, true).value(0, pins.selector, mode);
    for (int32_t in : pins.inputs)
        e.streamOn(0, in);
    e.streamOn(0, pins.controls[0]);
    return e;
}

// Runs the mono filter on a sine of the given frequency and returns the output's complex gain in
// the steady state.
std::complex<double> sineResponse(int32_t mode, float pitch, double hz, float rate = 48000.0f)
{
    FilterRig rig(u"Velna-1-Pole Eco", rate);
    EXPECT_TRUE(rig.ok());
    rig.fill(3, pitch);
    const int32_t frames = 64, warmBlocks = 150, measureBlocks = 75; // 4800 frames measured
    std::vector<float> out;
    for (int32_t block = 0; block < warmBlocks + measureBlocks; ++block) {
        for (int32_t i = 0; i < frames; ++i)
            rig.buffer(2)[i] = static_cast<float>(std::sin(2.0 * pi * hz / rate * (block * frames + i)));
        rig.process(frames, block == 0 ? enableWith(monoPins, mode) : EventList());
        if (block >= warmBlocks)
            out.insert(out.end(), rig.buffer(4), rig.buffer(4) + frames);
    }
    std::vector<float> in(out.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(2.0 * pi * hz / rate * static_cast<double>(warmBlocks * frames + static_cast<int32_t>(i))));
    return fittedPhasor(out, hz / rate) / fittedPhasor(in, hz / rate);
}
double sineGain(int32_t mode, float pitch, double hz, float rate = 48000.0f)
{
    return std::abs(sineResponse(mode, pitch, hz, rate));
}

// The response of y[n] = (1 - a) y[n-1] + a x[n] and of x - y at hz.
std::complex<double> lowPassGain(double a, double hz, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * hz / rate);
    return a / (1.0 - (1.0 - a) * z1);
}
std::complex<double> highPassGain(double a, double hz, double rate)
{
    return 1.0 - lowPassGain(a, hz, rate);
}

TEST(OnePoleEco, GainsFollowTheFirstOrderResponse)
{
    // Cutoffs of the pitch scale 13.75 Hz * 2^(8.57 pitch), as fastExp2 gives them: about
    // 270.1 Hz at pitch 0.5 and 5.325 kHz at 1; a = 2 pi cutoff / rate.
    struct Case {
        float pitch;
        double cutoff, hz;
    };
    const Case cases[] = {{0.5f, 270.1, 100.0}, {0.5f, 270.1, 300.0}, {0.5f, 270.1, 4800.0},
                          {1.0f, 5325.0, 1000.0}, {1.0f, 5325.0, 4800.0}};
    for (const Case& c : cases) {
        const double a = 2.0 * pi * c.cutoff / 48000.0;
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << ", " << c.hz << " Hz");
        EXPECT_TRUE(gainNear(lowPassGain(a, c.hz, 48000.0), sineResponse(0, c.pitch, c.hz), 0.002));
        EXPECT_TRUE(gainNear(highPassGain(a, c.hz, 48000.0), sineResponse(1, c.pitch, c.hz), 0.002));
    }
    // Sanity of the scale: the low-pass is about 3 dB down near its cutoff and passes the bass.
    EXPECT_NEAR(std::sqrt(0.5), sineGain(0, 0.5f, 300.0), 0.06);
    EXPECT_GT(sineGain(0, 0.5f, 100.0), 0.9);
    EXPECT_LT(sineGain(1, 0.5f, 100.0), 0.4);
}

TEST(OnePoleEco, CutoffAboveTheLimitPassesEverythingThroughTheLowPass)
{
    // At 44.1 kHz the limit is about 7.019 kHz (pitch about 1.057), where a reaches 1.
    EXPECT_NEAR(1.0, sineGain(0, 1.1f, 11025.0, 44100.0), 1e-5);
    EXPECT_NEAR(0.0, sineGain(1, 1.1f, 11025.0, 44100.0), 1e-5);
    EXPECT_LT(sineGain(0, 1.05f, 11025.0, 44100.0), 0.999);
}

TEST(OnePoleEco, ModeOneIsHighPassEveryOtherValueLowPass)
{
    const struct {
        int32_t mode;
        bool highPass;
    } cases[] = {{1, true}, {0, false}, {2, false}, {3, false}, {-1, false}, {1 << 30, false}};
    for (const auto& c : cases) {
        FilterRig rig(u"Velna-1-Pole Eco");
        ASSERT_TRUE(rig.ok());
        rig.fill(3, 2.0f); // limit: a = 1 from the second span on
        for (int32_t i = 0; i < 64; ++i)
            rig.buffer(2)[i] = 0.5f + 0.01f * static_cast<float>(i);
        rig.process(64, enableWith(monoPins, c.mode));
        rig.process(64);
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_EQ(c.highPass ? 0.0f : rig.buffer(2)[i], rig.buffer(4)[i]) << "mode " << c.mode << ", frame " << i;
    }
}

TEST(OnePoleEco, CoefficientsRampAcrossOneSpanFromThePreviousSpan)
{
    FilterRig low(u"Velna-1-Pole Eco"), high(u"Velna-1-Pole Eco");
    ASSERT_TRUE(low.ok() && high.ok());
    for (FilterRig* rig : {&low, &high}) {
        rig->fill(2, 1.0f);
        rig->fill(3, 2.0f);
    }
    low.process(32, enableWith(monoPins, 0));
    high.process(32, enableWith(monoPins, 1));
    // The first span after construction starts from a = 1 - a = 0.
    EXPECT_EQ(0.0f, low.buffer(4)[0]);
    EXPECT_EQ(1.0f, high.buffer(4)[0]);
    EXPECT_GT(low.buffer(4)[16], 0.0f);
    // Fully at the new value from the second span on.
    low.process(32);
    EXPECT_EQ(1.0f, low.buffer(4)[0]);

    // A pitch change is read at span starts only: samples after the first do not count.
    FilterRig reference(u"Velna-1-Pole Eco"), moved(u"Velna-1-Pole Eco");
    for (FilterRig* rig : {&reference, &moved}) {
        for (int32_t i = 0; i < 64; ++i)
            rig->buffer(2)[i] = std::sin(0.2f * static_cast<float>(i));
        rig->fill(3, 0.5f);
    }
    for (int32_t i = 1; i < 64; ++i)
        moved.buffer(3)[i] = 0.9f;
    reference.process(64, enableWith(monoPins, 0));
    moved.process(64, enableWith(monoPins, 0));
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(reference.buffer(4)[i], moved.buffer(4)[i]) << i;
}

// The coefficient a of a pitch as the filter shows it: after a span at that pitch the next
// span starts at a, so with the state at rest its first output is a times the input.
float coefficientOf(float pitch)
{
    FilterRig rig(u"Velna-1-Pole Eco");
    EXPECT_TRUE(rig.ok());
    rig.fill(2, 0.0f);
    rig.fill(3, pitch);
    rig.process(64, enableWith(monoPins, 0));
    rig.buffer(2)[0] = 1.0f;
    rig.process(1);
    return rig.buffer(4)[0];
}

TEST(OnePoleEco, CutoffStepRampsFrameByFrameAcrossTheSpanThatReadsIt)
{
    // A span that reads a new pitch moves a and 1 - a linearly from the previous span's values:
    // at frame i of n, a_prev + (a - a_prev) i / n, so the first frame runs at the previous
    // coefficient and the new one is reached only at the next span's start. The output is
    // checked frame by frame against that recursion, over the stepped span and the one after.
    struct Case {
        float from, to;
        int32_t frames, mode;
    };
    const Case cases[] = {{0.5f, 0.8f, 1000, 0}, {0.8f, 0.5f, 257, 1}, {0.65f, 1.0f, 4093, 0},
                          {1.0f, 0.3f, 4093, 1}, {0.3f, 2.0f, 63, 0},  {0.6f, 0.9f, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.from << " to " << c.to << " over " << c.frames << " frames, mode " << c.mode);
        const double before = coefficientOf(c.from), after = coefficientOf(c.to);
        ASSERT_GT(std::fabs(after - before), 0.1); // a step the ramp must show
        FilterRig rig(u"Velna-1-Pole Eco");
        ASSERT_TRUE(rig.ok());
        uint32_t noise = 12345u;
        auto input = [&noise]() {
            noise = noise * 1664525u + 1013904223u;
            return static_cast<float>(noise >> 8) * (2.0f / 16777216.0f) - 1.0f;
        };
        // Two spans at the first pitch: the second runs at its coefficient throughout.
        rig.fill(3, c.from);
        for (int32_t span = 0; span < 2; ++span) {
            for (int32_t i = 0; i < 300; ++i)
                rig.buffer(2)[i] = input();
            rig.process(300, span == 0 ? enableWith(monoPins, c.mode) : EventList());
        }
        double y = c.mode == 1 ? rig.buffer(2)[299] - rig.buffer(4)[299] : rig.buffer(4)[299]; // the low-pass state
        // The stepped span, then one more at the new pitch, which runs at the new coefficient.
        rig.fill(3, c.to);
        double a0 = before;
        for (int32_t n : {c.frames, 300}) {
            std::vector<float> x(static_cast<size_t>(n));
            for (float& v : x)
                v = input();
            std::copy(x.begin(), x.end(), rig.buffer(2));
            rig.process(n);
            double worst = 0.0;
            int32_t worstFrame = 0;
            for (int32_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / n;
                const double a = a0 + (after - a0) * t;
                const double b = (1.0 - a0) + ((1.0 - after) - (1.0 - a0)) * t;
                y = b * y + a * x[static_cast<size_t>(i)];
                const double expected = c.mode == 1 ? x[static_cast<size_t>(i)] - y : y;
                const double error = std::fabs(rig.buffer(4)[i] - expected);
                if (error > worst) {
                    worst = error;
                    worstFrame = i;
                }
            }
            EXPECT_LT(worst, 2e-6) << "span of " << n << " frames, worst at frame " << worstFrame;
            a0 = after;
        }
    }
}

TEST(OnePoleEco, HostilePitchGivesFiniteOutput)
{
    // Huge pitches cap at the cutoff limit (low-pass follows the input), tiny ones leave a near 0.
    const struct {
        float pitch;
        bool atLimit;
    } cases[] = {{inf, true}, {1e30f, true}, {12.8f, true}, {20.0f, true}, {-inf, false}, {nan, false}, {-1e30f, false}};
    for (const auto& c : cases) {
        FilterRig rig(u"Velna-1-Pole Eco");
        ASSERT_TRUE(rig.ok());
        rig.fill(2, 0.75f);
        rig.fill(3, c.pitch);
        rig.process(64, enableWith(monoPins, 0));
        rig.process(64);
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_EQ(c.atLimit ? 0.75f : 0.0f, rig.buffer(4)[i]) << "pitch " << c.pitch << ", frame " << i;
    }
}

} // namespace
