// The crossover pair: band gains against the squared Butterworth design, even orders summing to
// a flat magnitude, odd orders, the ramp of the first span, and orders out of range.
#include "FilterTestHost.h"

#include <climits>

#include "modules/filters/dsp/FilterMaths.h"

using namespace kvtest;

namespace {

const FilterLayout mono = layoutOf(u"Velna-Crossover Filter"); // outputs high, low

// Gains of the low and high chains whose sections s^2 + k s + 1 have the given damping.
std::complex<double> lowChain(const std::vector<double>& damping, std::complex<double> s)
{
    std::complex<double> h = 1.0;
    for (double k : damping)
        h /= s * s + k * s + 1.0;
    return h;
}
std::complex<double> highChain(const std::vector<double>& damping, std::complex<double> s)
{
    return lowChain(damping, s) * std::pow(s, 2.0 * static_cast<double>(damping.size()));
}

// Sections of order N: the Butterworth pairs 2 cos((2j + 1) pi / 2N), each twice; an odd order's
// last section critically damped.
std::vector<double> crossoverDamping(int32_t n)
{
    std::vector<double> k;
    for (int32_t j = 0; j < n / 2; ++j) {
        k.push_back(2.0 * std::cos((2 * j + 1) * pi / (2 * n)));
        k.push_back(2.0 * std::cos((2 * j + 1) * pi / (2 * n)));
    }
    if (n % 2 != 0)
        k.push_back(2.0);
    return k;
}

TEST(CrossoverFilter, BandsFollowTheDesignAndEvenOrdersSumFlat)
{
    const double cutoff = filters::pitchToHz(0.6f);
    for (int32_t order : {1, 2, 3, 4}) {
        const std::vector<double> damping = crossoverDamping(order);
        for (double hz : {0.25 * cutoff, 0.7 * cutoff, cutoff, 1.5 * cutoff, 4.0 * cutoff}) {
            SCOPED_TRACE(::testing::Message() << "order " << order << ", " << hz << " Hz");
            const std::complex<double> s = prewarped(hz, cutoff, 48000.0);
            const auto out = sineRun(mono, {{order}, {0.6f}}, hz, 0.1);
            const std::vector<std::complex<double>> bands = complexGains(mono, {{order}, {0.6f}}, hz, 0.1);
            const std::complex<double> high = bands[0];
            const std::complex<double> low = bands[1];
            EXPECT_TRUE(gainNear(highChain(damping, s), high, 0.01 * std::abs(high) + 1e-4));
            EXPECT_TRUE(gainNear(lowChain(damping, s), low, 0.01 * std::abs(low) + 1e-4));
            if (order % 2 == 0) {
                // Squared Butterworth bands: each half the level at the cutoff, and the two
                // add up to an all-pass.
                std::vector<float> sum(out[0].size());
                for (size_t i = 0; i < sum.size(); ++i)
                    sum[i] = out[0][i] + out[1][i];
                EXPECT_NEAR(1.0, fittedAmplitude(sum, hz / 48000.0) / 0.1, 0.005);
                if (hz == cutoff) {
                    EXPECT_NEAR(0.5, std::abs(high), 0.005);
                    EXPECT_NEAR(0.5, std::abs(low), 0.005);
                }
            }
        }
    }
    // Order 3: pairs damped by sqrt 3 and a critically damped third section, so 1/3 * 1/2 of the
    // level at the cutoff in each band.
    const auto out = sineRun(mono, {{3}, {0.6f}}, cutoff, 0.1);
    EXPECT_NEAR(1.0 / 6.0, fittedAmplitude(out[1], cutoff / 48000.0) / 0.1, 0.003);
}

TEST(CrossoverFilter, FirstSpanStartsFromAZeroIntegratorGain)
{
    FilterRig rig(u"Velna-Crossover Filter Stereo");
    ASSERT_TRUE(rig.ok());
    rig.fill(2, 0.5f);
    rig.fill(3, -0.25f);
    rig.fill(4, 0.7f);
    rig.process(64, enableStreaming(layoutOf(u"Velna-Crossover Filter Stereo"), 2));
    // High bands pass the input, low bands are 0 at the first sample; then they part.
    EXPECT_EQ(0.5f, rig.buffer(5)[0]);
    EXPECT_EQ(-0.25f, rig.buffer(6)[0]);
    EXPECT_EQ(0.0f, rig.buffer(7)[0]);
    EXPECT_EQ(0.0f, rig.buffer(8)[0]);
    EXPECT_LT(rig.buffer(5)[63], 0.5f);
    EXPECT_GT(rig.buffer(7)[63], 0.0f);
    EXPECT_LT(rig.buffer(8)[63], 0.0f);
}

TEST(CrossoverFilter, OrdersOutsideTheChainAreHeldAtItsBounds)
{
    auto run = [](int32_t order) { return sineRun(mono, {{order}, {0.8f}}, 1000.0, 0.5, 0.0, 0.01); };
    // No sections: both bands are the input.
    const auto none = run(0);
    ASSERT_EQ(2u, none.size());
    EXPECT_EQ(none[0], none[1]);
    for (int32_t order : {-1, INT_MIN})
        EXPECT_EQ(none, run(order)) << order;
    const auto top = run(32);
    for (int32_t order : {33, INT_MAX})
        EXPECT_EQ(top, run(order)) << order;
    EXPECT_NE(top, run(31));
}

TEST(CrossoverFilter, ReEnablingRestartsTheSectionsAtRest)
{
    FilterRig rig(u"Velna-Crossover Filter");
    ASSERT_TRUE(rig.ok());
    rig.host.sleepCountdownValue = 1 << 20;
    rig.fill(2, 1.0f);
    rig.fill(3, 0.7f);
    rig.process(64, enableStreaming(mono, 2));
    for (int block = 0; block < 40; ++block)
        rig.process(64);
    EXPECT_NEAR(1.0f, rig.buffer(5)[63], 1e-4f);
    rig.process(64, EventList().boolValue(0, 0, false));
    rig.process(64, EventList().boolValue(0, 0, true));
    // The low band rises from 0 again, the high band passes the step once more.
    EXPECT_LT(rig.buffer(5)[0], 0.05f);
    EXPECT_GT(rig.buffer(4)[0], 0.5f); // settled sections would give about 0
    for (int block = 0; block < 40; ++block)
        rig.process(64);
    EXPECT_NEAR(1.0f, rig.buffer(5)[63], 1e-4f);
}

} // namespace
