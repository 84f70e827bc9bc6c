// The EQ pair: measured bell and shelf responses against their second-order prototypes, the
// bell's gain at the centre and the shelves' half gain at the corner, mode choice, and the
// highest cutoff just under Nyquist.
#include "FilterTestHost.h"

using namespace kvtest;

namespace {

// The bit-pattern exponential's 2^-1, 2^0 and 2^1: linear gains of `gain` -0.1, 0 and 0.1,
// and dampings of `sharpness` 0.2, 0.1 and 0.
const double exp2Minus1 = 0.485672, exp2Zero = 0.971344, exp2One = 1.942688;

enum Shape { lowShelf, bell, highShelf };

// Prototype response at the warped frequency w (1 at the cutoff) for linear gain a and
// damping d: the bell's damping is d / sqrt(a); each shelf's corner is moved by a^(1/4).
std::complex<double> designGain(Shape shape, double a, double d, double w)
{
    const std::complex<double> j(0.0, 1.0);
    if (shape == bell) {
        const std::complex<double> s = j * w;
        const double k = d / std::sqrt(a);
        return (s * s + a * k * s + 1.0) / (s * s + k * s + 1.0);
    }
    const double r = std::sqrt(std::sqrt(a));
    const std::complex<double> s = shape == highShelf ? j * w / r : j * w * r;
    const std::complex<double> den = s * s + d * s + 1.0;
    if (shape == highShelf)
        return (a * s * s + std::sqrt(a) * d * s + 1.0) / den;
    return (s * s + std::sqrt(a) * d * s + a) / den;
}

TEST(EqFilter, ShapesFollowTheirPrototypes)
{
    struct Case {
        int32_t mode;
        Shape shape;
        float gain, sharpness;
        double a, d;
    };
    const Case cases[] = {
        {1, bell, 0.1f, 0.1f, exp2One, exp2Zero},     {1, bell, -0.1f, 0.0f, exp2Minus1, exp2One},
        {1, bell, 0.0f, 0.2f, exp2Zero, exp2Minus1},  {2, highShelf, 0.1f, 0.1f, exp2One, exp2Zero},
        {2, highShelf, -0.1f, 0.0f, exp2Minus1, exp2One}, {0, lowShelf, 0.1f, 0.1f, exp2One, exp2Zero},
        {3, lowShelf, -0.1f, 0.0f, exp2Minus1, exp2One},  {-1, lowShelf, 0.1f, 0.2f, exp2One, exp2Minus1},
    };
    const double cutoff = cutoffOfPitch(0.6);
    for (const Case& c : cases) {
        SineRun run{layoutOf(u"Velna-EQ Filter"), c.mode, {0.6f, c.sharpness, c.gain}};
        for (double ratio : {1.0 / 8.0, 0.5, 1.0, 2.0, 8.0}) {
            const double hz = cutoff * ratio;
            const std::complex<double> expected = designGain(c.shape, c.a, c.d, warped(hz, cutoff, 48000.0));
            EXPECT_TRUE(gainNear(expected, run.response(hz), 0.005 * std::abs(expected)))
                << "mode " << c.mode << ", gain " << c.gain << ", sharpness " << c.sharpness << ", at " << ratio
                << " x cutoff";
        }
    }
}

TEST(EqFilter, BellReachesItsGainAtTheCentreAndShelvesHalfTheirGainAtTheCorner)
{
    // What the prototypes promise, measured directly: gains 0.1 (x 1.943), 0 (x 0.971, the
    // exponential's 2^0, a slight dip) and -0.1 (x 0.486).
    const double cutoff = cutoffOfPitch(0.6);
    for (double a : {exp2One, exp2Zero, exp2Minus1}) {
        const float gain = a > 1.5 ? 0.1f : a > 0.9 ? 0.0f : -0.1f;
        SCOPED_TRACE(::testing::Message() << "gain " << gain);
        EXPECT_NEAR(a, SineRun(layoutOf(u"Velna-EQ Filter"), 1, {0.6f, 0.1f, gain}).gain(cutoff), 0.002);
        const SineRun high(layoutOf(u"Velna-EQ Filter"), 2, {0.6f, 0.1f, gain});
        const SineRun low(layoutOf(u"Velna-EQ Filter"), 0, {0.6f, 0.1f, gain});
        EXPECT_NEAR(std::sqrt(a), high.gain(cutoff), 0.002);
        EXPECT_NEAR(std::sqrt(a), low.gain(cutoff), 0.002);
        EXPECT_NEAR(1.0, high.gain(cutoff / 64.0), 0.002);
        EXPECT_NEAR(a, high.gain(cutoff * 24.0), 0.01 * a);
        EXPECT_NEAR(a, low.gain(cutoff / 64.0), 0.002);
        EXPECT_NEAR(1.0, low.gain(cutoff * 24.0), 0.01);
    }
}

TEST(EqFilter, CutoffAboveTheLimitStaysJustUnderNyquist)
{
    // A pitch far above the scale takes the limit, 0.4999999 of the rate: the bell sits at
    // Nyquist, so a tone at a quarter of the rate is barely touched by a gain of x 1.943.
    SineRun run(layoutOf(u"Velna-EQ Filter"), 1, {5.0f, 0.1f, 0.1f});
    const std::complex<double> expected = designGain(bell, exp2One, exp2Zero, warped(12000.0, 0.4999999 * 48000.0, 48000.0));
    EXPECT_TRUE(gainNear(expected, run.response(12000.0), 0.005));
    EXPECT_LT(std::abs(expected), 1.02);
}

// Output of the mono filter in a mode over blocks of a sine, with the controls of each block.
std::vector<float> eqRun(int32_t mode, const std::function<std::vector<float>(int32_t)>& controls, int32_t blocks)
{
    FilterRig rig(u"Velna-EQ Filter");
    EXPECT_TRUE(rig.ok());
    std::vector<float> out;
    for (int32_t block = 0; block < blocks; ++block) {
        const std::vector<float> c = controls(block);
        for (size_t k = 0; k < c.size(); ++k)
            rig.fill(3 + static_cast<int32_t>(k), c[k]);
        for (int32_t i = 0; i < 64; ++i)
            rig.buffer(2)[i] = 10.0f * std::sin(0.3f * static_cast<float>(block * 64 + i));
        rig.process(64, block == 0 ? enableStreaming(layoutOf(u"Velna-EQ Filter"), mode) : EventList());
        out.insert(out.end(), rig.buffer(6), rig.buffer(6) + 64);
    }
    return out;
}

TEST(EqFilter, GainAndDampingHoldAtTwoToThePlusOrMinusFortySoTheOutputStaysFinite)
{
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        // Beyond the limits the filter behaves as at them: gain 4 and sharpness -3.9 are
        // 2^40, gain -4 and sharpness 4.1 are 2^-40.
        auto held = [](float gain, float sharpness) {
            return [gain, sharpness](int32_t) { return std::vector<float>{0.5f, sharpness, gain}; };
        };
        EXPECT_EQ(eqRun(mode, held(4.0f, -3.9f), 4), eqRun(mode, held(1000.0f, -1000.0f), 4));
        EXPECT_EQ(eqRun(mode, held(-4.0f, 4.1f), 4), eqRun(mode, held(-1e30f, 1e30f), 4));
        // Settings leaping between extremes at every span, each ramp crossing from one corner
        // of the range to another: every product of the core stays finite.
        const std::vector<float> out = eqRun(
            mode,
            [](int32_t block) {
                const float corners[][3] = {{1.2f, 10.0f, -10.0f}, {-1.0f, -10.0f, 10.0f}, {0.3f, -10.0f, -10.0f},
                                            {1.2f, 10.0f, 10.0f}};
                const float* c = corners[block % 4];
                return std::vector<float>{c[0], c[1], c[2]};
            },
            40);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i])) << "frame " << i;
    }
}

} // namespace
