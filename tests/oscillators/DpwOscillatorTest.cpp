// "Velna-Oscillator DPW" and "Velna-Oscillator DPW Sync" through the loaded file: waveform
// shapes and levels, reset, the hard-synced slave and its crossfade, aliasing, and the gain of
// the differentiator at the lowest pitches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GeneratorRun.h"
#include "host/Spectrum.h"

using namespace kvtest;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int32_t saw = 0, pulse = 1, triangle = 2, sine = 3;
const std::vector<PinInfo>& dpwPins = tablePins(u"Velna-Oscillator DPW");
const std::vector<PinInfo>& dpwSyncPins = tablePins(u"Velna-Oscillator DPW Sync");
namespace dpw {
constexpr int32_t enable = 0, wave = 1, pitch = 2, reset = 3, mod = 4, width = 5;
}
namespace dsync {
constexpr int32_t enable = 0, wave = 1, pitch = 2, sync = 3, reset = 4, mod = 5, width = 6;
}

// At 44 kHz a pitch of 0.5 (440 Hz) is an increment of 0.01: a cycle of exactly 100 samples.
constexpr float rate44k = 44000.0f;
constexpr double inc440 = 0.01;

GeneratorRun dpwRun(int32_t frames, int32_t wave, float pitch = 0.5f)
{
    GeneratorRun run(u"Velna-Oscillator DPW", dpwPins, frames);
    run.sampleRate = rate44k;
    run.fill(dpw::pitch, pitch).set(dpw::wave, wave).set(dpw::enable, 1);
    return run;
}

GeneratorRun syncRun(int32_t frames, int32_t wave, float sync, float pitch = 0.5f)
{
    GeneratorRun run(u"Velna-Oscillator DPW Sync", dpwSyncPins, frames);
    run.sampleRate = rate44k;
    run.fill(dsync::pitch, pitch).fill(dsync::sync, sync).set(dsync::wave, wave).set(dsync::enable, 1);
    return run;
}

// The DPW ramp: the exact difference of the parabola is the ramp half a sample late.
double dpwSaw(double e, double inc) { return e - 0.5 - 0.5 * inc; }
double dpwTriangle(double e) { return e < 0.25 ? -2.0 * e : e < 0.75 ? 2.0 * e - 1.0 : 2.0 - 2.0 * e; }
double dpwSine(double e) { return -0.5 * std::sin(2.0 * pi * e); }

} // namespace

TEST(DpwOscillator, WaveformsFollowTheirShapesWithTheSawHalfASampleLate)
{
    const struct {
        int32_t wave;
        float width;
    } cases[] = {{saw, 0.0f}, {pulse, 0.0f}, {pulse, 0.5f}, {pulse, -0.5f}, {pulse, 1.0f}, {pulse, -1.0f}, {triangle, 0.0f}, {sine, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " width " << c.width);
        GeneratorRun run = dpwRun(400, c.wave);
        run.fill(dpw::width, c.width);
        const std::vector<float> out = run.render();
        ASSERT_EQ(400u, out.size());
        const double v = 0.5 - 0.5 * c.width; // the pulse is high for the last v of the cycle
        for (int k = 0; k < 400; ++k) {
            const double e = fraction((k + 1) * inc440);
            const double e2 = fraction(e + v);
            double expected;
            if (c.wave == saw) {
                if (e < inc440)
                    continue; // the sample that carries the wrap
                expected = dpwSaw(e, inc440);
            } else if (c.wave == pulse) {
                if (e < inc440 || e2 < inc440)
                    continue;
                expected = e - e2; // -v, then 1 - v from 1 - v to the wrap
            } else {
                expected = c.wave == triangle ? dpwTriangle(e) : dpwSine(e);
            }
            // fastPow2 is within 1e-4 of 2^x, so the phase drifts by up to 1e-6 a sample.
            ASSERT_NEAR(expected, out[static_cast<size_t>(k)], 1e-4 + 1e-6 * k) << "sample " << k;
        }
        EXPECT_NEAR(0.0, mean(out), 2e-3);
    }
}

TEST(DpwOscillator, ResetRestartsThePhaseAndTheDifferentiatorsOnRisingEdges)
{
    const struct {
        bool synced;
        int32_t wave;
    } cases[] = {{false, saw}, {false, pulse}, {true, saw}, {true, pulse}, {true, sine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.synced ? "sync" : "dpw") << " wave " << c.wave);
        auto make = [&](int32_t frames) {
            GeneratorRun run = c.synced ? syncRun(frames, c.wave, 0.07f) : dpwRun(frames, c.wave);
            run.fill(c.synced ? dsync::width : dpw::width, 0.3f);
            run.fill(c.synced ? dsync::mod : dpw::mod, 0.2f);
            return run;
        };
        const std::vector<float> fresh = make(300).render();
        GeneratorRun run = make(700);
        std::vector<float>& reset = run.inputs.at(c.synced ? dsync::reset : dpw::reset);
        std::fill(reset.begin() + 137, reset.begin() + 250, 1.0f); // held high: one restart
        std::fill(reset.begin() + 400, reset.end(), 0.25f);
        const std::vector<float> out = run.render();
        ASSERT_EQ(700u, out.size());
        // A restart leaves the object as it was after construction: the same samples follow.
        for (size_t k = 0; k < 263; ++k)
            ASSERT_EQ(fresh[k], out[137 + k]) << k;
        for (size_t k = 0; k < 300; ++k)
            ASSERT_EQ(fresh[k], out[400 + k]) << k;
    }
}

TEST(DpwOscillator, SawAt3520HzKeepsAliasesFarBelowANaiveSaw)
{
    constexpr size_t size = 16384;
    GeneratorRun run = dpwRun(static_cast<int32_t>(size), saw, 0.8f); // 3520 Hz
    run.sampleRate = 48000.0f;
    const std::vector<float> out = run.render();
    ASSERT_EQ(size, out.size());

    const Spectrum spectrum(out, 48000.0);
    const Spectrum::Peak peak = spectrum.strongest(3400.0, 3650.0);
    EXPECT_NEAR(3520.0, peak.frequency, 2.0 * spectrum.binWidth());
    const double fundamental = spectrum.toneLevelDb(peak.frequency);
    EXPECT_NEAR(20.0 * std::log10(1.0 / pi), fundamental, 0.3);
    const Spectrum::Peak alias = spectrum.strongest(20.0, 5000.0, {peak.frequency}, 8.0 * spectrum.binWidth());
    EXPECT_LE(spectrum.toneLevelDb(alias.frequency), fundamental - 40.0) << "alias at " << alias.frequency << " Hz";
}

TEST(DpwOscillatorSync, SyncAtOrBelowZeroOrNoRoomAboveThePitchGivesTheMasterAlone)
{
    const struct {
        float pitch, sync;
    } cases[] = {{0.5f, 0.0f}, {0.5f, -0.3f}, {0.3f, -50.0f}, {1.2f, 0.2f}};
    for (int32_t wave : {saw, pulse, triangle, sine}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << " pitch " << c.pitch << " sync " << c.sync);
            GeneratorRun plain = dpwRun(512, wave, c.pitch);
            plain.fill(dpw::width, 0.4f);
            GeneratorRun synced = syncRun(512, wave, c.sync, c.pitch);
            synced.fill(dsync::width, 0.4f);
            const std::vector<float> expected = plain.render();
            const std::vector<float> out = synced.render();
            ASSERT_EQ(expected.size(), out.size());
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_NEAR(expected[k], out[k], 1e-6) << k;
        }
    }
}

TEST(DpwOscillatorSync, SlaveRunsFasterAndRestartsAtEveryMasterWrap)
{
    // Away from the master's wrap (further than 1 / 2k of the cycle, k = r for the saw and 2r
    // otherwise) the output is the slave alone; at the wrap it is the master alone; and the
    // whole output repeats with the master's cycle of 100 samples whatever the ratio.
    const struct {
        int32_t wave;
        float sync;
    } cases[] = {{saw, 0.05f}, {saw, 0.1f}, {saw, 0.13f}, {triangle, 0.05f}, {sine, 0.17f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " sync " << c.sync);
        const std::vector<float> out = syncRun(600, c.wave, c.sync).render();
        ASSERT_EQ(600u, out.size());
        const double r = std::pow(2.0, 10.0 * c.sync);
        const double fr = r - std::floor(r);
        const double window = 1.0 / (2.0 * (c.wave == saw ? r : 2.0 * r));
        int slaveSamples = 0;
        for (int k = 0; k < 600; ++k) {
            const double e = fraction((k + 1) * inc440);
            const double es = fraction(r * e - fr);
            const float v = out[static_cast<size_t>(k)];
            if (e > window + inc440 && e < 1.0 - window - inc440) {
                if (c.wave == saw && (es < 2.0 * r * inc440 || es > 1.0 - r * inc440))
                    continue; // the sample that carries a slave wrap
                const double expected = c.wave == saw ? dpwSaw(es, r * inc440) : c.wave == triangle ? dpwTriangle(es) : dpwSine(es);
                ASSERT_NEAR(expected, v, 2e-3) << "slave, sample " << k << " e " << e;
                ++slaveSamples;
            } else if (e < 0.5 * inc440 || e > 1.0 - 0.5 * inc440) {
                const double expected = c.wave == saw ? dpwSaw(e, inc440) : c.wave == triangle ? dpwTriangle(e) : dpwSine(e);
                if (c.wave != saw || e > inc440) {
                    ASSERT_NEAR(expected, v, 2e-3) << "master, sample " << k;
                }
            }
            if (k >= 200) { // from the second cycle on, when the slave's memory has seen a wrap
                ASSERT_NEAR(out[static_cast<size_t>(k - 100)], v, 2e-3) << "sample " << k;
            }
        }
        EXPECT_GT(slaveSamples, 150);
    }
}

TEST(DpwOscillatorSync, WavePhaseBesideANegativeWholeNumberKeepsTheMixFiniteAtHugeRatios)
{
    // The second frame leaves room for a ratio of about 1.7e15 (pitch -4, sync 10), and
    // modulation -8 puts the wave phase one float step from -8. A wrap of 1 or more would
    // stretch the crossfade window far beyond the fast cosine's range, which turns infinite.
    for (int32_t wave : {saw, pulse, triangle, sine}) {
        GeneratorRun run = syncRun(2, wave, 0.0f, -1.0f);
        run.sampleRate = 48000.0f;
        run.inputs.at(dsync::pitch)[1] = -4.0f;
        run.inputs.at(dsync::sync)[1] = 10.0f;
        run.inputs.at(dsync::mod)[1] = -8.0f;
        const std::vector<float> out = run.render();
        ASSERT_EQ(2u, out.size());
        EXPECT_TRUE(allFinite(out)) << "wave " << wave << ": " << out[0] << ", " << out[1];
    }
}

TEST(DpwOscillator, RestartsAndWaveChangesAwayFromPhaseZeroStartWithoutASpike)
{
    // At 27.5 Hz the DPW gain is 218: a memory that assumed phase 0 would turn the first
    // difference after a restart at a phase offset into a spike of that order.
    for (bool synced : {false, true}) {
        for (int32_t wave : {saw, pulse}) {
            SCOPED_TRACE(testing::Message() << (synced ? "sync" : "dpw") << " wave " << wave);
            GeneratorRun run = synced ? syncRun(4000, wave, 0.04f, 0.1f) : dpwRun(4000, wave, 0.1f);
            run.sampleRate = 48000.0f;
            run.fill(synced ? dsync::mod : dpw::mod, 0.3f).fill(synced ? dsync::width : dpw::width, 0.5f);
            std::fill(run.inputs.at(synced ? dsync::reset : dpw::reset).begin() + 1000, run.inputs.at(synced ? dsync::reset : dpw::reset).begin() + 1200, 1.0f);
            run.set(synced ? dsync::wave : dpw::wave, triangle, 2500).set(synced ? dsync::wave : dpw::wave, wave, 2800);
            const std::vector<float> out = run.render();
            ASSERT_EQ(4000u, out.size());
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_LE(std::fabs(out[k]), 0.8f) << "sample " << k;
        }
    }
}

TEST(DpwOscillator, LowestPitchesKeepTheDifferentiatorFinite)
{
    // Far below hearing the DPW gain 0.125 / increment would leave the float range; a phase
    // modulation that jumps then puts whole parabola steps through it.
    for (float pitch : {-11.0f, -13.0f, -1e30f}) {
        for (int32_t wave : {saw, pulse}) {
            SCOPED_TRACE(testing::Message() << "pitch " << pitch << " wave " << wave);
            GeneratorRun plain = dpwRun(256, wave, pitch);
            GeneratorRun synced = syncRun(256, wave, 0.3f, pitch);
            for (size_t k = 0; k < 256; ++k) {
                plain.inputs.at(dpw::mod)[k] = synced.inputs.at(dsync::mod)[k] = (k % 3) * 0.3f;
                synced.inputs.at(dsync::sync)[k] = k < 128 ? 0.3f : -20.0f;
            }
            EXPECT_TRUE(allFinite(plain.render()));
            EXPECT_TRUE(allFinite(synced.render()));
        }
    }
}
