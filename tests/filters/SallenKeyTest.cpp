// The Sallen-Key pair: measured responses of the seven feeds against the two-stage loop's
// prototype, the low-pass level m at DC, self-oscillation from a feedback of 2 on, bounded by
// the saturator, and feeds outside 0..6 that put nothing in.
#include "FilterTestHost.h"

using namespace kvtest;

namespace {

// Input level m and feedback e as the bit-pattern exponential gives them: resonance 0 leaves
// m = 2^0 read as 0.971344 and e = (1 - 0.971344) * 32/15; resonance 0.5 gives m = 0.721311 and
// e = (1 - 0.180337) * 32/15 (about 1.749); resonance 1 gives e of about 2.069.
struct Loop {
    float resonance;
    double m, e;
};
const Loop loops[] = {{0.0f, 0.971344, (1.0 - 0.971344) * 2.1333334}, {0.5f, 0.721311, (1.0 - 0.180337) * 2.1333334}};

// The loop with linear stages L = 1 / (1 + s) and the saturator taken as linear: the output u
// solves u = L (L (x1 - fb) + fb - x2) + x2 with fb = (u + x2) e + xf; the feeds x1, xf, x2 are
// multiples of the input scaled by m.
std::complex<double> designGain(int32_t mode, const Loop& loop, double w)
{
    const std::complex<double> L = 1.0 / std::complex<double>(1.0, w);
    const double e = loop.e;
    double x1 = 0, xf = 0, x2 = 0;
    switch (mode) {
    case 0: x1 = 1; break;
    case 1: x1 = 1, xf = 1; break;
    case 2: xf = 1; break;
    case 3: xf = -e, x2 = 1; break;
    case 4: xf = -(e + 1), x2 = 1; break;
    case 5: x1 = 1, xf = -(e + 1), x2 = 1; break;
    case 6: x1 = 1, xf = 1 - e, x2 = 1; break;
    default: return 0.0;
    }
    const std::complex<double> band = L - L * L;
    const std::complex<double> u = (L * L * x1 + (1.0 - L) * x2 + band * (e * x2 + xf)) / (1.0 - e * band);
    return loop.m * u;
}

TEST(SallenKey, FeedsFollowTheTwoStageLoop)
{
    const double cutoff = cutoffOfPitch(0.5);
    for (const Loop& loop : loops) {
        for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, -1, 7}) {
            SineRun run{layoutOf(u"Velna-Sallen-Key Filter"), mode, {0.5f, loop.resonance, 0.8f}};
            for (double ratio : {0.5, 1.0, 2.0}) {
                const double hz = cutoff * ratio;
                const std::complex<double> expected = designGain(mode, loop, warped(hz, cutoff, 48000.0));
                EXPECT_TRUE(gainNear(expected, run.response(hz), 0.015 * std::abs(expected) + 0.002))
                    << "resonance " << loop.resonance << ", mode " << mode << ", at " << ratio << " x cutoff";
            }
        }
    }
}

// Output of the mono filter over blocks of a constant input, after settling.
float settledLevel(float input, float resonance, float drive)
{
    FilterRig rig(u"Velna-Sallen-Key Filter");
    EXPECT_TRUE(rig.ok());
    rig.fill(2, input);
    rig.fill(3, 0.6f);
    rig.fill(4, resonance);
    rig.fill(5, drive);
    for (int32_t block = 0; block < 100; ++block)
        rig.process(64, block == 0 ? enableStreaming(layoutOf(u"Velna-Sallen-Key Filter"), 0) : EventList());
    return rig.buffer(6)[63];
}

TEST(SallenKey, LowPassPassesDcTimesTheInputLevelWhateverTheDrive)
{
    for (const Loop& loop : loops)
        for (float drive : {0.4f, 0.8f, 1.0f})
            EXPECT_NEAR(0.001 * loop.m, settledLevel(0.001f, loop.resonance, drive), 2e-6)
                << "resonance " << loop.resonance << ", drive " << drive;
}

// Peak of the last block after exciting the loop in mode 0 and then feeding nothing in.
double ringingAfter(float resonance, int32_t blocks)
{
    FilterRig rig(u"Velna-Sallen-Key Filter");
    EXPECT_TRUE(rig.ok());
    const FilterLayout pins = layoutOf(u"Velna-Sallen-Key Filter");
    rig.fill(3, 0.6f);
    rig.fill(4, resonance);
    rig.fill(5, 0.8f);
    rig.fill(2, 0.0f);
    rig.process(64, enableStreaming(pins, 0));
    rig.buffer(2)[0] = 0.5f; // after the first span, which ramps the input level from 0
    rig.process(64);
    rig.fill(2, 1.0f); // what comes in no longer counts
    rig.process(64, EventList().value(0, pins.selector, 7));
    double peak = 0.0;
    for (int32_t block = 0; block < blocks; ++block) {
        rig.process(64);
        peak = 0.0;
        for (int32_t i = 0; i < 64; ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(rig.buffer(6)[i])));
    }
    return peak;
}

TEST(SallenKey, LoopRingsOutBelowAFeedbackOfTwoAndOscillatesAboveBoundedByTheSaturator)
{
    EXPECT_LT(ringingAfter(0.5f, 300), 1e-6); // feedback about 1.749
    // Resonance 1: feedback about 2.069; the oscillation grows until the saturator holds it,
    // and keeps its level, never above the saturator's 1 over the drive gain (about 1.03).
    const double peak = ringingAfter(1.0f, 300);
    EXPECT_GT(peak, 0.1);
    EXPECT_NEAR(peak, ringingAfter(1.0f, 600), 0.05 * peak);
    for (float resonance : {1.0f, 4.0f})
        EXPECT_LE(ringingAfter(resonance, 300), 1.0 / 0.971344 + 1e-5);
}

} // namespace
