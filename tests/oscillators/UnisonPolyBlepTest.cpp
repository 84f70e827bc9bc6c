// "Velna-Oscillator Unison polyBLEP" through the loaded file: the voice sum against single
// hard-sync polyBLEP oscillators at the detuned pitches, every sample at high ratios against
// the formulas in double, the saw's mean, and voice counts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "GeneratorRun.h"
#include "SyncReference.h"

using namespace kvtest;

namespace {

constexpr int32_t saw = 0, pulse = 1, triangle = 2, sine = 3;
const std::vector<PinInfo>& unisonPins = tablePins(u"Velna-Oscillator Unison polyBLEP");
const std::vector<PinInfo>& singlePins = tablePins(u"Velna-Oscillator polyBLEP");
namespace uni {
constexpr int32_t enable = 0, wave = 1, voices = 2, pitch = 3, detune = 4, sync = 5, width = 6, reset = 7;
}
namespace one {
constexpr int32_t enable = 0, wave = 1, pitch = 2, sync = 3, width = 4;
}
constexpr int32_t unset = -1000; // no voices value sent

GeneratorRun unisonRun(int32_t frames, int32_t wave, int32_t voices, float detune, float sync = 0.0f)
{
    GeneratorRun run(u"Velna-Oscillator Unison polyBLEP", unisonPins, frames);
    run.fill(uni::pitch, 0.5f).fill(uni::detune, detune).fill(uni::sync, sync).fill(uni::width, 0.3f);
    if (voices != unset)
        run.set(uni::voices, voices);
    run.set(uni::wave, wave).set(uni::enable, 1);
    return run;
}

std::vector<float> single(int32_t frames, int32_t wave, float pitch, float sync = 0.0f)
{
    GeneratorRun run(u"Velna-Oscillator polyBLEP", singlePins, frames);
    run.fill(one::pitch, pitch).fill(one::sync, sync).fill(one::width, 0.3f);
    run.set(one::wave, wave).set(one::enable, 1);
    return run.render();
}

} // namespace

TEST(UnisonPolyBlep, OutputIsTheSumOfVoicesSpreadByDetuneAroundThePitch)
{
    // Voice v sits (v + spread) * detune / 48 octaves from the pitch, spread = -(count - 1) / 2
    // from the count that arrived (0 until one arrives, with five voices); the voice loop
    // stops at nine.
    const struct {
        int32_t voices;
        float detune;
        int32_t rendered;
        double spread;
    } cases[] = {{1, 3.0f, 1, 0.0}, {2, 1.0f, 2, -0.5}, {3, 2.0f, 3, -1.0}, {9, 0.5f, 9, -4.0}, {unset, 1.0f, 5, 0.0}, {300, 0.01f, 9, -149.5}};
    for (int32_t wave : {pulse, triangle, sine}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << " voices " << c.voices << " detune " << c.detune);
            const std::vector<float> out = unisonRun(1000, wave, c.voices, c.detune, 0.04f).render();
            ASSERT_EQ(1000u, out.size());
            std::vector<double> expected(1000, 0.0);
            for (int v = 0; v < c.rendered; ++v) {
                const float offset = static_cast<float>((v + c.spread) * c.detune / 480.0); // in pitch units
                const std::vector<float> voice = single(1000, wave, 0.5f + offset, 0.04f);
                for (size_t k = 0; k < expected.size(); ++k)
                    expected[k] += voice[k];
            }
            for (size_t k = 0; k < out.size(); ++k)
                ASSERT_NEAR(expected[k], out[k], 2e-3 * c.rendered) << "sample " << k;
        }
    }
}

TEST(UnisonPolyBlep, HighRatiosFollowTheFormulasAtEverySampleOfEveryVoice)
{
    // Three detuned voices at ratios of tens and hundreds, from seeded settings (seed 29
    // includes samples beside a slave step for the saw and the pulse): the sum must match the
    // voices' formulas evaluated in double, saw offsets included, at every sample.
    std::mt19937 generator(29);
    for (int32_t wave : {saw, pulse, triangle, sine}) {
        const HighRatioSettings s = HighRatioSettings::draw(generator);
        const int32_t frames = 40000;
        GeneratorRun run = unisonRun(frames, wave, 3, s.detune, s.sync);
        run.sampleRate = s.sampleRate;
        run.fill(uni::pitch, s.pitch).fill(uni::width, s.width);
        const std::vector<float> out = run.render();
        ASSERT_EQ(static_cast<size_t>(frames), out.size());
        std::vector<SyncVoiceReference> voices;
        for (int v = 0; v < 3; ++v) // spread -1: one detune step below the pitch to one above
            voices.emplace_back((static_cast<float>(v) + -1.0f) * (s.detune * 0.020833334f) + 10.0f * s.pitch, 10.0f * s.sync, s.sampleRate);
        double worst = 0.0;
        size_t at = 0;
        for (size_t k = 0; k < out.size(); ++k) {
            double expected = 0.0;
            for (SyncVoiceReference& voice : voices)
                expected += 0.5 * voice.value(wave, voice.step(), s.width, true);
            if (std::fabs(expected - out[k]) > worst) {
                worst = std::fabs(expected - out[k]);
                at = k;
            }
        }
        EXPECT_LT(worst, 0.01) << "wave " << wave << " pitch " << s.pitch << " sync " << s.sync << " width " << s.width << " detune "
                               << s.detune << ": sample " << at;
    }
}

TEST(UnisonPolyBlep, SawVoicesHaveNoMeanWhateverTheSyncRatio)
{
    // The single oscillator's synced saw keeps the naive slave's mean, minus half of
    // (fr - fr^2) / r; the unison voice adds it back. sync 0.05: r = 1.414, about 0.086.
    for (float sync : {0.0f, 0.05f, 0.1f, 0.13f}) {
        SCOPED_TRACE(sync);
        const double r = std::pow(2.0, 10.0 * sync);
        const double fr = r - std::floor(r);
        const double dcOffset = (fr - fr * fr) / r;
        const std::vector<float> voice = unisonRun(10000, saw, 1, 0.0f, sync).render();
        const std::vector<float> plain = single(10000, saw, 0.5f, sync);
        // 440 Hz at 48 kHz: a whole number of cycles in 48000 samples is 440; 10000 samples
        // hold 91.67 of them, so the mean is taken over 91 cycles.
        const size_t cycles91 = static_cast<size_t>(91 * 48000 / 440);
        const std::vector<float> voiceCycles(voice.begin(), voice.begin() + static_cast<long>(cycles91));
        const std::vector<float> plainCycles(plain.begin(), plain.begin() + static_cast<long>(cycles91));
        EXPECT_NEAR(0.0, mean(voiceCycles), 2e-3);
        EXPECT_NEAR(-0.5 * dcOffset, mean(plainCycles), 2e-3);
        for (size_t k = 0; k < voice.size(); ++k)
            ASSERT_NEAR(plain[k] + 0.5 * dcOffset, voice[k], 1e-5) << "sample " << k;
    }
}

TEST(UnisonPolyBlep, NoVoicesGiveSilenceAndVoicesStayInPhaseWithoutDetune)
{
    for (int32_t voices : {0, -3, -2147483647 - 1}) {
        const std::vector<float> out = unisonRun(256, pulse, voices, 1.0f).render();
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_EQ(0.0f, out[k]) << voices << " sample " << k;
    }
    const std::vector<float> oneVoice = single(256, triangle, 0.5f, 0.1f);
    for (int32_t voices : {9, 2147483647}) {
        const std::vector<float> out = unisonRun(256, triangle, voices, 0.0f, 0.1f).render();
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR(9.0 * oneVoice[k], out[k], 1e-5) << voices << " sample " << k;
    }
}

// A reset edge restarts every voice at its sample, as if the module were new from there,
// whether pitch and detune hold over the span (only the reset moves) or move with it.
TEST(UnisonPolyBlep, ResetEdgeRestartsEveryVoiceAtItsSampleWhetherThePitchHoldsOrMoves)
{
    for (bool pitchMoves : {false, true})
        for (int32_t wave : {saw, pulse, triangle, sine})
            for (int32_t edge : {150, 257}) {
                GeneratorRun run = unisonRun(400, wave, 9, 1.0f, 0.13f);
                for (int32_t i = 0; i < run.frames; ++i) {
                    run.inputs.at(uni::reset)[static_cast<size_t>(i)] = i >= edge && i < edge + 3 ? 1.0f : 0.0f;
                    if (pitchMoves)
                        run.inputs.at(uni::pitch)[static_cast<size_t>(i)] = 0.5f + 0.01f * std::sin(0.1f * static_cast<float>(i));
                }
                EXPECT_EQ(0, restartMismatches(run, edge)) << "wave " << wave << " edge " << edge << " pitch moves " << pitchMoves;
            }
}
