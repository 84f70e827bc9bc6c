// "Velna-Oscillator polyBLEP" (hard-sync polyBLEP) through the loaded file: the plain
// oscillator at sync 0, the slave restarted at every master wrap, aliasing against a naive
// hard-synced saw, every sample at high ratios against the formulas in double, pulse widths,
// and bounded work when the slave ratio is huge.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "GeneratorRun.h"
#include "SyncReference.h"
#include "host/Spectrum.h"

using namespace kvtest;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int32_t saw = 0, pulse = 1, triangle = 2, sine = 3;
const std::vector<PinInfo>& syncPins = tablePins(u"Velna-Oscillator polyBLEP");
constexpr int32_t pinEnable = 0, pinWave = 1, pinPitch = 2, pinSync = 3, pinWidth = 4, pinReset = 5, pinMod = 6;

GeneratorRun syncRun(int32_t frames, int32_t wave, float sync, float width = 0.3f, float pitch = 0.5f)
{
    GeneratorRun run(u"Velna-Oscillator polyBLEP", syncPins, frames);
    run.sampleRate = 44000.0f; // 440 Hz: 100 samples a cycle
    run.fill(pinPitch, pitch).fill(pinSync, static_cast<float>(sync)).fill(pinWidth, width);
    run.set(pinWave, wave).set(pinEnable, 1);
    return run;
}

// The naive slave at slave phase s, halved as the module's output is.
double naiveSlave(int32_t wave, double s, double p)
{
    switch (wave) {
    case saw: return s - 0.5;
    case pulse: return s < p ? p - 1.0 : p;
    case triangle: return 0.5 * (s < 0.25 ? -4.0 * s : s < 0.75 ? 4.0 * s - 2.0 : 4.0 - 4.0 * s);
    default: return -0.5 * std::sin(2.0 * pi * s);
    }
}

struct SyncCase {
    int32_t wave;
    float pitch, sync, width, sampleRate;
    int32_t frames;
};

// The worst distance of the module's output from the double-precision reference, and where.
struct Deviation {
    double worst = 0.0;
    size_t at = 0;
};

Deviation deviationFromReference(const SyncCase& c)
{
    GeneratorRun run = syncRun(c.frames, c.wave, c.sync, c.width, c.pitch);
    run.sampleRate = c.sampleRate;
    const std::vector<float> out = run.render();
    EXPECT_EQ(static_cast<size_t>(c.frames), out.size());
    SyncVoiceReference reference(10.0f * c.pitch, 10.0f * c.sync, c.sampleRate);
    Deviation d;
    for (size_t k = 0; k < out.size(); ++k) {
        const double distance = std::fabs(0.5 * reference.value(c.wave, reference.step(), c.width) - out[k]);
        if (distance > d.worst) {
            d.worst = distance;
            d.at = k;
        }
    }
    return d;
}

} // namespace

TEST(SyncPolyBlep, AtSyncZeroItIsThePlainPolyBlepOscillatorUpsideDownForPulseTriangleAndSine)
{
    // The plain oscillator's pulse of width w starts high for (1 - w) / 2 of the cycle; this
    // one's of width p starts low for p: the same pulse, negated, when w = 1 - 2p. At 16384 Hz
    // and pitch 0 the phase steps by exactly 55 / 65536 and lands exactly on 1 at sample
    // 65535, where the saw must give the middle of its step like the plain one.
    const std::vector<PinInfo>& plainPins = tablePins(u"Velna-Oscillator");
    for (int32_t wave : {saw, pulse, triangle, sine}) {
        SCOPED_TRACE(testing::Message() << "wave " << wave);
        const int32_t frames = wave == saw ? 65600 : 4096;
        GeneratorRun plain(u"Velna-Oscillator", plainPins, frames);
        plain.sampleRate = 16384.0f;
        plain.block = 512;
        plain.fill(3, 1.0f - 2.0f * 0.3f).set(pinWave, wave).set(pinEnable, 1);
        GeneratorRun synced = syncRun(frames, wave, 0.0f, 0.3f, 0.0f);
        synced.sampleRate = 16384.0f;
        synced.block = 512;
        const std::vector<float> expected = plain.render();
        const std::vector<float> out = synced.render();
        ASSERT_EQ(expected.size(), out.size());
        const double sign = wave == saw ? 1.0 : -1.0;
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR(sign * expected[k], out[k], 1e-4) << "sample " << k;
    }
}

TEST(SyncPolyBlep, SlaveRestartsAtEveryMasterWrapAndIsNaiveAwayFromItsSteps)
{
    const float syncs[] = {0.05f, 0.1f, 0.13f, 0.21f, -0.1f};
    for (int32_t wave : {saw, pulse, triangle, sine}) {
        for (float sync : syncs) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << " sync " << sync);
            const std::vector<float> out = syncRun(300, wave, sync).render();
            ASSERT_EQ(300u, out.size());
            const double r = std::pow(2.0, 10.0 * sync);
            const double inc = 0.01;
            int checked = 0;
            for (int k = 0; k < 300; ++k) {
                const double e = fraction((k + 1) * inc);
                const double s = fraction(e * r);
                // Skip the samples within two increments of a step or corner of the slave
                // (in master phase: a slave phase within 2 r inc of one) or of the master wrap.
                auto near = [&](double phase) {
                    const double d = std::fabs(s - phase);
                    return d < 2.0 * r * inc || d > 1.0 - 2.0 * r * inc;
                };
                if (e < 2.0 * inc || e > 1.0 - 2.0 * inc || near(0.0) || (wave == pulse && near(0.3)) ||
                    (wave == triangle && (near(0.25) || near(0.75))))
                    continue;
                ASSERT_NEAR(naiveSlave(wave, s, 0.3), out[static_cast<size_t>(k)], 2e-3) << "sample " << k;
                ++checked;
            }
            EXPECT_GT(checked, 100);
            // The slave's restart: the output after each master wrap begins the slave cycle
            // anew, so a non-whole ratio gives a waveform that a free slave never shows.
            for (float v : out)
                ASSERT_LE(std::fabs(v), 0.75f);
        }
    }
}

TEST(SyncPolyBlep, HardSyncedSawAliasesFarBelowANaiveOne)
{
    constexpr size_t size = 16384;
    GeneratorRun run = syncRun(static_cast<int32_t>(size), saw, 0.05f, 0.0f, 0.8f); // 3520 Hz master
    run.sampleRate = 48000.0f;
    const std::vector<float> out = run.render();
    ASSERT_EQ(size, out.size());
    std::vector<float> naive(size);
    const double r = std::pow(2.0, 0.5);
    for (size_t i = 0; i < size; ++i)
        naive[i] = static_cast<float>(fraction(fraction((i + 1) * 3520.0 / 48000.0) * r) - 0.5);

    // Below 5 kHz only the master's fundamental is a harmonic; everything else is folded.
    auto aliasBelowFundamental = [](const std::vector<float>& signal) {
        const Spectrum spectrum(signal, 48000.0);
        const Spectrum::Peak peak = spectrum.strongest(3400.0, 3650.0);
        EXPECT_NEAR(3520.0, peak.frequency, 2.0 * spectrum.binWidth());
        const Spectrum::Peak alias = spectrum.strongest(20.0, 5000.0, {peak.frequency}, 8.0 * spectrum.binWidth());
        return spectrum.toneLevelDb(peak.frequency) - spectrum.toneLevelDb(alias.frequency);
    };
    const double corrected = aliasBelowFundamental(out);
    const double uncorrected = aliasBelowFundamental(naive);
    EXPECT_GT(corrected, 55.0);
    EXPECT_GT(corrected, uncorrected + 20.0);
}

TEST(SyncPolyBlep, HighRatiosFollowTheFormulasAtEverySampleEvenBesideASlaveStep)
{
    // At ratios of tens and hundreds a sample can lie so close to a slave step that rounding
    // decides its side; the naive slave and the step's correction must decide it alike, or the
    // sample is off by up to 1. Seeded settings (seed 16 includes such samples for the saw and
    // the pulse), the reported case (ratio 512: sample 12881 lies beside a rising edge) and two
    // plain ones.
    std::vector<SyncCase> cases = {{pulse, 0.0f, 0.9f, 0.37f, 48000.0f, 13000}, {saw, 0.5f, 0.0f, 0.3f, 44000.0f, 400},
                                   {pulse, 0.5f, 0.05f, 0.3f, 44000.0f, 400}};
    std::mt19937 generator(16);
    for (int32_t k = 0; k < 12; ++k) {
        const HighRatioSettings s = HighRatioSettings::draw(generator);
        cases.push_back({k % 4, s.pitch, s.sync, s.width, s.sampleRate, 40000});
    }
    for (const SyncCase& c : cases) {
        const Deviation d = deviationFromReference(c);
        EXPECT_LT(d.worst, 0.01) << "wave " << c.wave << " pitch " << c.pitch << " sync " << c.sync << " width " << c.width << " rate "
                                 << c.sampleRate << ": sample " << d.at;
    }
    // A plain case to the bit: at 16384 Hz pitch 0 steps the phase by exactly 55 / 65536, and at
    // sync 0.1 (r = 2) the first samples are the slave saw 2e - 0.5, no correction near yet.
    GeneratorRun plain = syncRun(4, saw, 0.1f, 0.3f, 0.0f);
    plain.sampleRate = 16384.0f;
    const std::vector<float> first = plain.render();
    ASSERT_EQ(4u, first.size());
    for (size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(static_cast<float>((k + 1) * 110) / 65536.0f - 0.5f, first[k]) << "sample " << k;
}

TEST(SyncPolyBlep, PulseWidthOutsideZeroToOneIsUsedAsItComesAndZeroOrOneGiveSilence)
{
    // A width past either end is ordinary modulation: the pulse follows the formulas with the
    // width as it comes (not as its fraction: 1.3 and 0.3 share their levels but not their
    // corrections). Below minus the ratio the formulas would gather one more correction for
    // every master cycle of distance, without bound; corrections more than a master cycle away
    // are left out, so a width far below zero still gives a bounded pulse.
    for (float width : {1.3f, -0.2f, 2.6f, -0.7f}) {
        for (float sync : {0.0f, 0.07f, 0.23f}) {
            const Deviation d = deviationFromReference({pulse, 0.5f, sync, width, 44000.0f, 400});
            EXPECT_LT(d.worst, 0.01) << "width " << width << " sync " << sync << ": sample " << d.at;
        }
    }
    for (float width : {0.0f, 1.0f}) {
        for (float sync : {0.0f, 0.07f, 0.1f}) {
            const std::vector<float> out = syncRun(400, pulse, sync, width).render();
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_NEAR(0.0, out[k], 1e-5) << "width " << width << " sync " << sync << " sample " << k;
        }
    }
    for (float width : {-1000.0f, -1e30f}) {
        const std::vector<float> out = syncRun(400, pulse, 0.0f, width).render();
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_TRUE(std::isfinite(out[k]) && std::fabs(out[k]) <= 2.0f) << "width " << width << " sample " << k << ": " << out[k];
    }
}

TEST(SyncPolyBlep, HugeSlaveRatiosAtVeryLowPitchesStayFiniteAndQuick)
{
    // At pitch -5 there is room for a slave 2^60 times faster than the master: as many slave
    // steps per master cycle, of which only those near the current phase can matter.
    const auto started = std::chrono::steady_clock::now();
    for (int32_t wave : {saw, pulse, triangle, sine}) {
        for (float pitch : {-5.0f, -1e30f}) {
            GeneratorRun run = syncRun(2048, wave, 1e30f, 0.4f, pitch);
            for (size_t k = 0; k < 2048; ++k)
                run.inputs.at(pinMod)[k] = static_cast<float>(k % 7) * 0.15f;
            const std::vector<float> out = run.render();
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_TRUE(std::isfinite(out[k]) && std::fabs(out[k]) <= 2.0f) << "wave " << wave << " pitch " << pitch << " sample " << k << ": " << out[k];
        }
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 20.0);
}

// A reset edge inside a span restarts the voice at its sample, as if it were new from there,
// whether the pitch holds over the span (only the reset moves) or moves with it, and at every
// position within a block.
TEST(SyncPolyBlep, ResetEdgeRestartsTheVoiceAtItsSampleWhetherThePitchHoldsOrMoves)
{
    for (bool pitchMoves : {false, true})
        for (int32_t wave : {saw, pulse, triangle, sine})
            for (int32_t edge : {150, 191, 257}) {
                GeneratorRun run = syncRun(400, wave, 0.13f);
                for (int32_t i = 0; i < run.frames; ++i) {
                    run.inputs.at(pinReset)[static_cast<size_t>(i)] = i >= edge && i < edge + 3 ? 1.0f : 0.0f;
                    if (pitchMoves)
                        run.inputs.at(pinPitch)[static_cast<size_t>(i)] = 0.5f + 0.01f * std::sin(0.1f * static_cast<float>(i));
                }
                EXPECT_EQ(0, restartMismatches(run, edge)) << "wave " << wave << " edge " << edge << " pitch moves " << pitchMoves;
            }
}
