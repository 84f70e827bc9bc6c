// The ladder pair: measured responses of every tap against the linear four-pole ladder, resonance
// at the cutoff, the cutoff limit, drive and saturation, the per-span ramp and the stereo channels.
#include "FilterTestHost.h"

#include "modules/filters/dsp/FilterMaths.h"

using namespace kvtest;

namespace {

const FilterLayout mono = layoutOf(u"Velna-Ladder Filter");
const FilterLayout stereo = layoutOf(u"Velna-Ladder Filter Stereo");

// The ladder taken as linear: four equal one-pole stages L = 1 / (1 + s), the input scaled by
// 1 + k/2 and the fourth stage fed back with gain k, and the nine taps of the mode pin.
std::complex<double> ladderGain(int32_t mode, double resonance, double hz, double cutoffHz, double rate)
{
    const double k = 5.0 * resonance;
    const std::complex<double> L = 1.0 / (1.0 + prewarped(hz, cutoffHz, rate));
    const std::complex<double> L2 = L * L, L3 = L2 * L, L4 = L3 * L;
    const std::complex<double> u = (1.0 + 0.5 * k) / (1.0 + k * L4);
    switch (mode) {
    case 1: return u * L3;
    case 2: return u * L2;
    case 3: return 2.0 * u * (L2 - L3);
    case 4: return u * (1.0 - L3);
    case 5: return u * (1.0 - L2);
    case 6: return u * (1.0 - L);
    case 7: return u * (1.0 - L + L4);
    case 8: return u;
    default: return u * L4;
    }
}

TEST(LadderFilter, EveryTapFollowsTheLinearLadder)
{
    // Small signals keep the saturators linear; pitch 0.6 is a cutoff of about 854.8 Hz.
    const double cutoff = filters::pitchToHz(0.6f);
    for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}) {
        for (float resonance : {0.0f, 0.5f}) {
            for (double hz : {200.0, cutoff, 2.0 * cutoff, 8.0 * cutoff}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << ", resonance " << resonance << ", " << hz << " Hz");
                const std::complex<double> expected = ladderGain(mode, resonance, hz, cutoff, 48000.0);
                const std::complex<double> measured = complexGains(mono, {{mode}, {0.6f, resonance, 0.8f}}, hz)[0];
                EXPECT_TRUE(gainNear(expected, measured, 0.01 * std::abs(expected) + 1e-4));
            }
        }
    }
}

TEST(LadderFilter, LowPassIsFourPolesAtZeroResonance)
{
    // -12 dB at the cutoff (each stage 3 dB down), 24 dB per octave far above, unity at DC.
    const double cutoff = filters::pitchToHz(0.5f);
    EXPECT_NEAR(-12.04, dB(gains(mono, {{0}, {0.5f, 0.0f, 0.8f}}, cutoff)[0]), 0.1);
    EXPECT_NEAR(1.0, gains(mono, {{0}, {0.5f, 0.0f, 0.8f}}, 20.0)[0], 0.01);
    const double low = filters::pitchToHz(0.3f); // about 107 Hz: far from the bilinear warping
    const double fourOctaves = dB(gains(mono, {{0}, {0.3f, 0.0f, 0.8f}}, 16.0 * low)[0]);
    const double fiveOctaves = dB(gains(mono, {{0}, {0.3f, 0.0f, 0.8f}}, 32.0 * low)[0]);
    EXPECT_NEAR(-24.0, fiveOctaves - fourOctaves, 1.5);
}

TEST(LadderFilter, ResonanceRaisesGainAtCutoffAndLowersTheBass)
{
    // Linear ladder at its cutoff: (1 + k/2) / 4 / |1 - k/4|, so 0.25 at k 0, 1 at k 2, 5.5 at
    // k 3.5; at DC (1 + k/2) / (1 + k).
    const double cutoff = filters::pitchToHz(0.6f);
    double previous = 0.0;
    for (float resonance : {0.0f, 0.4f, 0.6f, 0.7f}) {
        const double k = 5.0 * resonance;
        const double atCutoff = gains(mono, {{0}, {0.6f, resonance, 0.8f}}, cutoff, 0.002)[0];
        EXPECT_NEAR((1.0 + 0.5 * k) * 0.25 / std::fabs(1.0 - 0.25 * k), atCutoff, 0.02 * atCutoff) << resonance;
        EXPECT_GT(atCutoff, previous);
        previous = atCutoff;
        EXPECT_NEAR((1.0 + 0.5 * k) / (1.0 + k), gains(mono, {{0}, {0.6f, resonance, 0.8f}}, 20.0)[0], 0.01) << resonance;
    }
}

TEST(LadderFilter, CutoffIsHeldAtTheLimit)
{
    // Pitches far above the limit all give the limit's response: just under 20 kHz at 44.1 kHz,
    // about 21.77 kHz at 48 kHz.
    for (float rate : {44100.0f, 48000.0f}) {
        const double limit = rate * 0.4535147;
        for (double hz : {5000.0, 15000.0}) {
            const std::complex<double> expected = ladderGain(0, 0.0, hz, limit, rate);
            for (float pitch : {1.2f, 2.0f, 12.8f, 1e30f}) {
                Settings s{{0}, {pitch, 0.0f, 0.8f}, rate};
                EXPECT_TRUE(gainNear(expected, complexGains(mono, s, hz)[0], 0.01)) << rate << " Hz, pitch " << pitch << ", " << hz;
            }
        }
    }
}

TEST(LadderFilter, DriveKeepsTheLevelUntilTheSaturatorsCompress)
{
    const double cutoff = filters::pitchToHz(0.6f);
    for (float drive : {0.2f, 0.8f, 1.2f}) {
        const std::complex<double> g = complexGains(mono, {{0}, {0.6f, 0.0f, drive}}, 200.0, 0.001)[0];
        EXPECT_TRUE(gainNear(ladderGain(0, 0.0, 200.0, cutoff, 48000.0), g, 0.01)) << drive;
    }
    // Drive 2 scales an input of 0.5 by about 31: the first stage clips, so the level drops.
    const double loud = gains(mono, {{0}, {0.6f, 0.0f, 2.0f}}, 200.0, 0.5)[0];
    EXPECT_LT(loud, 0.2);
    EXPECT_GT(loud, 0.0);
}

TEST(LadderFilter, CoefficientsRampFromThePreviousSpan)
{
    // The first span after construction starts from every coefficient at 0: drive gain 0, so
    // the first sample is 0 whatever the input.
    FilterRig rig(u"Velna-Ladder Filter");
    ASSERT_TRUE(rig.ok());
    rig.fill(2, 0.5f);
    rig.fill(3, 2.0f);
    rig.fill(5, 0.8f);
    rig.process(64, enableStreaming(mono, 8)); // mode 8: the ladder input itself
    EXPECT_EQ(0.0f, rig.buffer(6)[0]);
    EXPECT_NEAR(0.5f * 0.125f, rig.buffer(6)[32], 0.001f); // a, q and 1/a each ramp from 0: halfway, an eighth
    rig.process(64);
    EXPECT_NEAR(0.5f, rig.buffer(6)[0], 1e-6f);

    // Control inputs count at span starts only.
    FilterRig reference(u"Velna-Ladder Filter"), moved(u"Velna-Ladder Filter");
    for (FilterRig* r : {&reference, &moved}) {
        for (int32_t i = 0; i < 64; ++i)
            r->buffer(2)[i] = std::sin(0.2f * static_cast<float>(i));
        r->fill(3, 0.6f);
        r->fill(4, 0.3f);
        r->fill(5, 0.8f);
        r->process(64, enableStreaming(mono, 0));
    }
    for (int32_t i = 1; i < 64; ++i) {
        moved.buffer(3)[i] = 0.9f;
        moved.buffer(4)[i] = 0.9f;
        moved.buffer(5)[i] = 1.5f;
    }
    reference.process(64);
    moved.process(64);
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(reference.buffer(6)[i], moved.buffer(6)[i]) << i;
}

TEST(LadderFilter, StereoChannelsShareCoefficientsAndNothingElse)
{
    FilterRig one(u"Velna-Ladder Filter"), two(u"Velna-Ladder Filter Stereo");
    ASSERT_TRUE(one.ok() && two.ok());
    for (int32_t block = 0; block < 6; ++block) {
        for (int32_t i = 0; i < 64; ++i) {
            const float x = 0.8f * std::sin(0.07f * static_cast<float>(block * 64 + i)) + 0.3f;
            one.buffer(2)[i] = x;
            two.buffer(2)[i] = x;
            two.buffer(3)[i] = 0.0f;
        }
        const float pitch = 0.5f + 0.05f * static_cast<float>(block);
        one.fill(3, pitch);
        two.fill(4, pitch);
        one.fill(4, 0.7f);
        two.fill(5, 0.7f);
        one.fill(5, 1.1f);
        two.fill(6, 1.1f);
        one.process(64, block == 0 ? enableStreaming(mono, 0) : EventList());
        two.process(64, block == 0 ? enableStreaming(stereo, 0) : EventList());
        for (int32_t i = 0; i < 64; ++i) {
            ASSERT_EQ(one.buffer(6)[i], two.buffer(7)[i]) << "block " << block << ", frame " << i;
            ASSERT_EQ(0.0f, two.buffer(8)[i]);
        }
    }
}

} // namespace
