// The Butterworth pair: measured responses of every tap and order against the squared
// Butterworth design, resonance, order changes, disabling, and hostile orders and resonances.
#include "FilterTestHost.h"

#include <climits>
#include <limits>

#include "modules/filters/dsp/FilterMaths.h"

using namespace kvtest;

namespace {

const FilterLayout mono = layoutOf(u"Velna-Butterworth Filter");

// Ideal damping of the N sections at resonance r: the Butterworth pole angles of order N, every
// pair twice (odd N: a critically damped section for the real pole), pushed apart by
// h = acos(1 - r) / N.
std::vector<double> idealDamping(int32_t n, double r)
{
    const double h = std::acos(1.0 - std::min(std::max(r, 0.0), 0.96875)) / n;
    std::vector<double> k;
    if (n % 2 != 0) {
        k.push_back(2.0 * std::cos(h));
        for (int32_t j = 1; j <= (n - 1) / 2; ++j) {
            k.push_back(2.0 * std::cos(j * pi / n - h));
            k.push_back(2.0 * std::cos(j * pi / n + h));
        }
    } else {
        for (int32_t j = 0; j < n / 2; ++j) {
            k.push_back(2.0 * std::cos((2 * j + 1) * pi / (2 * n) - h));
            k.push_back(2.0 * std::cos((2 * j + 1) * pi / (2 * n) + h));
        }
    }
    return k;
}

// The chain's gain: each section s^2 + k s + 1 passes 1 (low-pass), s (band-pass), s^2
// (high-pass) or s^2 + 1 (band-reject) over it.
std::complex<double> chainResponse(int32_t mode, const std::vector<double>& damping, double hz, double cutoffHz)
{
    const std::complex<double> s = prewarped(hz, cutoffHz, 48000.0);
    std::complex<double> h = 1.0;
    for (double k : damping) {
        const std::complex<double> d = s * s + k * s + 1.0;
        const std::complex<double> num = mode == 1 ? s : mode == 2 ? s * s : mode == 3 ? s * s + 1.0 : 1.0;
        h *= num / d;
    }
    return h;
}
double chainGain(int32_t mode, const std::vector<double>& damping, double hz, double cutoffHz)
{
    return std::abs(chainResponse(mode, damping, hz, cutoffHz));
}

TEST(ButterworthFilter, EveryTapAndOrderFollowsTheSquaredButterworthDesign)
{
    const double cutoff = filters::pitchToHz(0.6f); // about 854.8 Hz
    for (int32_t order : {1, 2, 3, 4}) {
        for (int32_t mode : {0, 1, 2, 3, 4, -1}) {
            for (double hz : {0.3 * cutoff, 0.8 * cutoff, cutoff, 2.0 * cutoff}) {
                SCOPED_TRACE(::testing::Message() << "order " << order << ", mode " << mode << ", " << hz << " Hz");
                const std::complex<double> expected = chainResponse(mode, idealDamping(order, 0.0), hz, cutoff);
                const std::complex<double> measured = complexGains(mono, {{mode, order}, {0.6f, 0.0f}}, hz)[0];
                // Amplitude and phase: the damping comes from an approximation of 2 cos, close to
                // 1% off.
                EXPECT_NEAR(0.0, std::abs(measured - expected), 0.04 * std::abs(expected) + 2e-4)
                    << "expected " << expected << ", measured " << measured;
            }
        }
    }
    // The square of an N-th order Butterworth low-pass: half the level at the cutoff, and
    // 1 / (1 + w^2N) beyond, 12 N dB per octave far above.
    const double low = filters::pitchToHz(0.3f); // about 107 Hz: no warping to speak of
    for (int32_t order : {2, 3, 5}) {
        EXPECT_NEAR(0.5, gains(mono, {{0, order}, {0.6f, 0.0f}}, cutoff)[0], 0.02) << order;
        const double expected = dB(1.0 / (1.0 + std::pow(3.0, 2.0 * order))) - dB(1.0 / (1.0 + std::pow(1.5, 2.0 * order)));
        const double slope = dB(gains(mono, {{0, order}, {0.3f, 0.0f}}, 3.0 * low, 1.0)[0]) -
                             dB(gains(mono, {{0, order}, {0.3f, 0.0f}}, 1.5 * low, 1.0)[0]);
        EXPECT_NEAR(expected, slope, 0.5) << order;
    }
}

TEST(ButterworthFilter, ResonanceRaisesGainAtCutoffWithinItsRange)
{
    const double cutoff = filters::pitchToHz(0.6f);
    double previous = 0.0;
    for (float r : {0.0f, 0.5f, 0.9f, 0.96875f}) {
        for (int32_t order : {1, 2, 3}) {
            const double expected = chainGain(0, idealDamping(order, r), cutoff, cutoff);
            const double measured = gains(mono, {{0, order}, {0.6f, r}}, cutoff, 0.001)[0];
            EXPECT_NEAR(expected, measured, 0.06 * expected) << "order " << order << ", resonance " << r;
            if (order == 2) {
                EXPECT_GT(measured, previous * 1.2) << r;
                previous = measured;
            }
        }
    }
    EXPECT_GT(previous, 10.0); // order 2 at the top of the range: about 16
    // Resonance is held to 0 .. 0.96875: outside values give the design of the nearest bound.
    const struct {
        float r, same;
    } cases[] = {{1.5f, 0.96875f}, {1e30f, 0.96875f}, {-0.5f, 0.0f}, {-1e30f, 0.0f}};
    for (const auto& c : cases) {
        const auto a = sineRun(mono, {{0, 2}, {0.6f, c.r}}, 900.0, 0.01, 0.01, 0.02);
        const auto b = sineRun(mono, {{0, 2}, {0.6f, c.same}}, 900.0, 0.01, 0.01, 0.02);
        EXPECT_EQ(a, b) << c.r;
    }
}

TEST(ButterworthFilter, NonNumberResonanceNeverDesignsTheDamping)
{
    // Every section keeps the damping 2 of a new section: (1/2)^2 at the cutoff for order 2
    // instead of the Butterworth design's 1/2.
    const double cutoff = filters::pitchToHz(0.6f);
    EXPECT_NEAR(0.25, gains(mono, {{0, 2}, {0.6f, std::numeric_limits<float>::quiet_NaN()}}, cutoff)[0], 0.005);
}

// A rig enabled with mode 0 and an order, on a constant input of 1 and pitch 0.7.
struct DcRig : FilterRig {
    explicit DcRig(int32_t order) : FilterRig(u"Velna-Butterworth Filter")
    {
        if (!ok())
            return;
        host.sleepCountdownValue = 1 << 20; // disabled, it renders its silence
        fill(3, 1.0f);
        fill(4, 0.7f);
        process(64, enableStreaming(mono, {0, order}));
    }
    void settle()
    {
        for (int block = 0; block < 40; ++block)
            process(64);
    }
};

TEST(ButterworthFilter, OrderChangesKeepTheRemainingSections)
{
    // Lowering the order keeps the settled sections: the output stays at the input.
    DcRig lower(4);
    ASSERT_TRUE(lower.ok());
    lower.settle();
    lower.process(64, EventList().value(0, 2, 2));
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_NEAR(1.0f, lower.buffer(6)[i], 1e-4f) << i;

    // Raising it adds sections at rest: the output starts again from near 0 and rises.
    DcRig raise(2);
    ASSERT_TRUE(raise.ok());
    raise.settle();
    raise.process(64, EventList().value(10, 2, 4));
    EXPECT_NEAR(1.0f, raise.buffer(6)[9], 1e-4f);
    EXPECT_LT(raise.buffer(6)[10], 0.05f);
    raise.settle();
    EXPECT_NEAR(1.0f, raise.buffer(6)[63], 1e-4f);

    // An order event while disabled is not applied: re-enabled, the earlier order runs.
    DcRig pause(2), fresh(2);
    ASSERT_TRUE(pause.ok() && fresh.ok());
    pause.process(64, EventList().boolValue(0, 0, false).value(0, 2, 5));
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(0.0f, pause.buffer(6)[i]);
    pause.process(64, EventList().boolValue(0, 0, true));
    // Re-enabling restarts every section at rest, designed anew: exactly a new filter's output.
    for (int block = 0; block < 3; ++block) {
        if (block > 0)
            pause.process(64);
        for (int32_t i = 0; i < 64; ++i)
            ASSERT_EQ(fresh.buffer(6)[i], pause.buffer(6)[i]) << "block " << block << ", frame " << i;
        fresh.process(64);
    }
}

TEST(ButterworthFilter, OrdersOutsideTheChainAreHeldAtItsBounds)
{
    // No sections below 1: the input passes unchanged. Above 32 the chain holds 32 sections.
    auto run = [](int32_t order) { return sineRun(mono, {{0, order}, {0.8f, 0.2f}}, 1000.0, 0.5, 0.0, 0.01); };
    const auto input = sineRun(mono, {{8, 0}, {0.8f, 0.2f}}, 1000.0, 0.5, 0.0, 0.01);
    for (int32_t order : {-1, -1000, INT_MIN})
        EXPECT_EQ(input, run(order)) << order;
    const auto top = run(32);
    for (int32_t order : {33, 65536, INT_MAX})
        EXPECT_EQ(top, run(order)) << order;
    EXPECT_NE(top, run(31));
}

} // namespace
