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
