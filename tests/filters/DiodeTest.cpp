// The diode pair: unity bass and four-pole slope, resonance, the output taps, the chain at twice
// the host rate below 80 kHz, the span-start coefficients and the ramped drive.
#include "FilterTestHost.h"

using namespace kvtest;

namespace {

const FilterLayout mono = layoutOf(u"Velna-Diode Filter");
const FilterLayout stereo = layoutOf(u"Velna-Diode Filter Stereo");

// Cutoff of a pitch sample: 0.845 of the other filters' scale (pitch 0.75 is about 2.15 kHz).
double diodeCutoff(float pitch) { return 0.845 * 427.3914 * std::pow(2.0, (pitch - 0.5) * 10.0); }

TEST(DiodeFilter, PassesTheBassAndFallsByFourPolesAtZeroResonance)
{
    for (float rate : {44100.0f, 96000.0f}) { // with and without the doubled chain rate
        SCOPED_TRACE(rate);
        const Settings s{{0}, {0.3f, 0.0f, 0.8f}, rate};
        const double cutoff = diodeCutoff(0.3f); // about 91 Hz
        EXPECT_NEAR(1.0, gains(mono, s, 10.0)[0], 0.02);
        EXPECT_LT(gains(mono, s, cutoff)[0], 0.75);
        const double slope = dB(gains(mono, s, 32.0 * cutoff)[0]) - dB(gains(mono, s, 16.0 * cutoff)[0]);
        EXPECT_NEAR(-24.0, slope, 1.5);
    }
}

TEST(DiodeFilter, ResonanceRaisesThePeakNearTheCutoff)
{
    const double cutoff = diodeCutoff(0.7f);
    double previous = 0.0;
    for (float resonance : {0.0f, 0.3f, 0.6f, 0.9f}) {
        double peak = 0.0;
        for (double f = 0.5; f <= 2.0; f *= 1.09)
            peak = std::max(peak, gains(mono, {{0}, {0.7f, resonance, 0.8f}}, f * cutoff, 0.002)[0]);
        EXPECT_GT(peak, previous * 1.1) << resonance;
        previous = peak;
    }
    EXPECT_GT(previous, 2.0);
}

// Each tap is a fixed combination of the chain input u and the stage outputs, whatever the mode
// (the stages run the same way), so it can be rebuilt from the runs of other modes.
TEST(DiodeFilter, TapsCombineTheChainInputAndStageOutputs)
{
    std::unique_ptr<FilterRig> rigs[10];
    for (auto& r : rigs)
        r = std::make_unique<FilterRig>(u"Velna-Diode Filter");
    const int32_t modes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<float> out[10];
    for (int32_t block = 0; block < 8; ++block) {
        for (int r = 0; r < 10; ++r) {
            ASSERT_TRUE(rigs[r]->ok());
            for (int32_t i = 0; i < 64; ++i)
                rigs[r]->buffer(2)[i] = 1.5f * std::sin(0.13f * static_cast<float>(block * 64 + i)); // into the saturators
            rigs[r]->fill(3, 0.75f);
            rigs[r]->fill(4, 0.6f);
            rigs[r]->fill(5, 1.0f);
            rigs[r]->process(64, block == 0 ? enableStreaming(mono, modes[r]) : EventList());
            out[r].insert(out[r].end(), rigs[r]->buffer(6), rigs[r]->buffer(6) + 64);
        }
    }
    const std::vector<float>&u = out[8], &y2 = out[2], &y3 = out[1], &y4 = out[0];
    for (size_t i = 0; i < u.size(); ++i) {
        const float y1 = u[i] - out[6][i];
        const float tolerance = 1e-5f * (1.0f + std::fabs(u[i]));
        ASSERT_NEAR(2.0f * (y2[i] - y3[i]), out[3][i], tolerance) << i;
        ASSERT_NEAR(u[i] - y3[i], out[4][i], tolerance) << i;
        ASSERT_NEAR(u[i] - y2[i], out[5][i], tolerance) << i;
        ASSERT_NEAR(u[i] - (y1 - y3[i]), out[7][i], tolerance) << i; // y3 here, where the ladder has y4
        ASSERT_EQ(y4[i], out[9][i]) << i;
    }
    double differs = 0.0; // mode 7 is not the ladder's u - y1 + y4
    for (size_t i = 0; i < u.size(); ++i)
        differs = std::max(differs, static_cast<double>(std::fabs(out[7][i] - (out[6][i] + y4[i]))));
    EXPECT_GT(differs, 0.01);
}

TEST(DiodeFilter, BelowEightyKilohertzTheChainRunsAtTwiceTheRate)
{
    // With the cutoff at its limit, 0.139 of the chain rate, the chain's response depends only on
    // frequency / chain rate. Reference: a host rate of 96 kHz (chain at the host rate). Doubled,
    // each host sample runs the chain on the input and on a zero and adds both results, which
    // costs a factor cos(pi f / chain rate).
    const double fractions[] = {0.02, 0.05, 0.1};
    double reference[3];
    for (int n = 0; n < 3; ++n)
        reference[n] = gains(mono, {{0}, {2.0f, 0.3f, 0.8f}, 96000.0f}, fractions[n] * 96000.0)[0];
    const struct {
        float rate;
        bool doubled;
    } cases[] = {{44100.0f, true}, {79999.0f, true}, {80000.0f, false}, {192000.0f, false}};
    for (const auto& c : cases) {
        const double chainRate = c.doubled ? 2.0 * c.rate : c.rate;
        for (int n = 0; n < 3; ++n) {
            const double expected = reference[n] * (c.doubled ? std::cos(pi * fractions[n]) : 1.0);
            const double measured = gains(mono, {{0}, {2.0f, 0.3f, 0.8f}, c.rate}, fractions[n] * chainRate)[0];
            EXPECT_NEAR(expected, measured, 0.02 * expected) << "rate " << c.rate << ", " << fractions[n] << " of the chain rate";
        }
    }
}

TEST(DiodeFilter, ConstantInputSettlesToTheBassGainOfEachTap)
{
    // Resonance 0: u is the input and every stage passes DC, so the taps give 1 or 0.
    const struct {
        int32_t mode;
        float dc;
    } cases[] = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 0.0f}, {4, 0.0f}, {5, 0.0f}, {6, 0.0f}, {7, 1.0f}, {8, 1.0f}, {-3, 1.0f}};
    for (float rate : {44100.0f, 96000.0f}) {
        for (const auto& c : cases) {
            FilterRig rig(u"Velna-Diode Filter", rate);
            ASSERT_TRUE(rig.ok());
            rig.fill(2, 0.05f);
            rig.fill(3, 0.8f);
            rig.fill(5, 0.8f);
            rig.process(64, enableStreaming(mono, c.mode));
            for (int block = 0; block < 100; ++block)
                rig.process(64);
            EXPECT_NEAR(0.05f * c.dc, rig.buffer(6)[63], 2e-4f) << "mode " << c.mode << ", rate " << rate;
        }
    }
}

TEST(DiodeFilter, CutoffAppliesAtTheSpanStartWhileDriveRamps)
{
    // Two filters in the same state; at the third block one gets a new pitch, resonance or drive.
    // Cutoff and resonance act from that block's first sample on, the drive ramps from there.
    const struct {
        int32_t pin;
        float value;
        bool firstSampleDiffers;
    } cases[] = {{3, 0.9f, true}, {4, 0.8f, true}, {5, 1.4f, false}};
    for (const auto& c : cases) {
        FilterRig a(u"Velna-Diode Filter"), b(u"Velna-Diode Filter");
        for (FilterRig* r : {&a, &b}) {
            ASSERT_TRUE(r->ok());
            for (int32_t i = 0; i < 64; ++i)
                r->buffer(2)[i] = std::sin(0.2f * static_cast<float>(i));
            r->fill(3, 0.6f);
            r->fill(4, 0.2f);
            r->fill(5, 0.8f);
            r->process(64, enableStreaming(mono, 0));
            r->process(64);
        }
        b.fill(c.pin, c.value);
        a.process(64);
        b.process(64);
        EXPECT_EQ(c.firstSampleDiffers, a.buffer(6)[0] != b.buffer(6)[0]) << "pin " << c.pin;
        EXPECT_NE(a.buffer(6)[63], b.buffer(6)[63]) << "pin " << c.pin;
    }

    // The first span after construction ramps the drive gains from 0.
    FilterRig rig(u"Velna-Diode Filter");
    ASSERT_TRUE(rig.ok());
    rig.fill(2, 0.5f);
    rig.fill(5, 0.8f);
    rig.process(64, enableStreaming(mono, 8));
    EXPECT_EQ(0.0f, rig.buffer(6)[0]);
    EXPECT_NEAR(0.5f * 0.25f, rig.buffer(6)[32], 0.001f); // a and 1/a each halfway
}

TEST(DiodeFilter, SecondPrepareReplacesTheRateAndItsOversampling)
{
    // Prepared at 44.1 kHz, then at 96 kHz before the first block: exactly a 96 kHz filter.
    FilterRig twice(u"Velna-Diode Filter Stereo", 44100.0f), once(u"Velna-Diode Filter Stereo", 96000.0f);
    ASSERT_TRUE(twice.ok() && once.ok());
    twice.host.sampleRate = 96000.0f;
    twice.object->prepare();
    for (int32_t block = 0; block < 4; ++block) {
        for (FilterRig* r : {&twice, &once}) {
            for (int32_t i = 0; i < 64; ++i) {
                r->buffer(2)[i] = std::sin(0.3f * static_cast<float>(block * 64 + i));
                r->buffer(3)[i] = std::cos(0.1f * static_cast<float>(block * 64 + i));
            }
            r->fill(4, 0.9f);
            r->fill(5, 0.5f);
            r->fill(6, 0.8f);
            r->process(64, block == 0 ? enableStreaming(stereo, 0) : EventList());
        }
        for (int32_t out : {7, 8})
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_EQ(once.buffer(out)[i], twice.buffer(out)[i]) << "block " << block << ", frame " << i;
    }
}

} // namespace
