// The hard-sync kernel skips its correction sums where every term is 0, and forms the values of
// four such samples at once in lanes; the skipped value and each lane must carry the same bits
// as the full value, across ratios, pitches, widths and the whole cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <algorithm>
#include <random>
#include <vector>

#include "modules/oscillators/dsp/HardSync.h"

using namespace osc;

namespace {

// The lanes' values of four wave phases against the full value of each.
template <int Waveform>
int countLaneMismatches(const SyncBlepVoice& voice, const float* phases)
{
    if (!voice.formsInLanes<Waveform>())
        return 0;
    int bad = 0;
    for (bool dc : {false, true}) {
        alignas(16) float values[4];
        _mm_store_ps(values, voice.values<Waveform>(_mm_loadu_ps(phases), dc));
        for (int l = 0; l < 4; ++l)
            bad += bitsOf(values[l]) != bitsOf(voice.value<Waveform, false>(phases[l], dc));
    }
    return bad;
}

template <int Waveform>
int countMismatches(SyncBlepVoice& voice, std::mt19937& random, int samples)
{
    std::uniform_real_distribution<float> phase(0.0f, 1.0f);
    int bad = 0;
    // Groups of four uniform phases, most of them clear of every step.
    for (int i = 0; i < samples / 4; ++i) {
        const float phases[4] = {phase(random), phase(random), phase(random), phase(random)};
        bad += countLaneMismatches<Waveform>(voice, phases);
    }
    float group[4];
    for (int i = 0; i < samples; ++i) {
        // Uniform phases, and phases just beside the master's wrap and the slave's steps.
        float e = phase(random);
        if (i % 4 == 1)
            e = static_cast<float>(static_cast<int>(e * voice.syncRatio)) / voice.syncRatio + (phase(random) - 0.5f) * 4.0f * voice.blep.increment;
        if (i % 4 == 2)
            e = (phase(random) - 0.5f) * 6.0f * voice.blep.increment + (i % 8 == 2 ? 1.0f : 0.0f);
        e = floorFrac(e);
        for (bool dc : {false, true})
            if (bitsOf(voice.value<Waveform, true>(e, dc)) != bitsOf(voice.value<Waveform, false>(e, dc)))
                ++bad;
        group[i % 4] = e;
        if (i % 4 == 3)
            bad += countLaneMismatches<Waveform>(voice, group);
    }
    return bad;
}

} // namespace

TEST(HardSyncKernel, SkippedCorrectionsGiveTheSameBits)
{
    std::mt19937 random(5);
    const EnabledRate rates[] = {{44100.0f, 1.0f / 44100.0f, octaveLimit(44100.0f)}, {96000.0f, 1.0f / 96000.0f, octaveLimit(96000.0f)}};
    for (const EnabledRate& rate : rates)
        for (float pitch : {-0.8f, 0.0f, 0.5f, 0.9f})
            for (float sync : {0.0f, 0.05f, 0.1322f, 0.5f, 0.7644f, 1.2f})
                for (float width : {0.3f, 0.5f, 0.97f, -0.4f, 1.7f, -3.2f})
                    for (int waveform = 0; waveform < 4; ++waveform) {
                        SyncBlepVoice voice;
                        voice.update(waveform, 10.0f * pitch, 10.0f * sync, width, rate);
                        int bad = 0;
                        if (waveform == 0)
                            bad = countMismatches<0>(voice, random, 2000);
                        else if (waveform == 1)
                            bad = countMismatches<1>(voice, random, 2000);
                        else if (waveform == 2)
                            bad = countMismatches<2>(voice, random, 2000);
                        else
                            bad = countMismatches<3>(voice, random, 2000);
                        EXPECT_EQ(0, bad) << "waveform " << waveform << " pitch " << pitch << " sync " << sync << " width " << width << " rate "
                                          << rate.sampleRate;
                    }
}

TEST(HardSyncKernel, CornerParityMatchesTheRemainder)
{
    for (double k : {0.0, 1.0, 2.0, 3.0, 7.0, 1e6, 1e6 + 1.0, 4503599627370495.0, 4503599627370496.0, 9007199254740991.0, 9007199254740992.0, 1e300,
                     -0.0, -1.0, -2.0, -5.0, 2.5, 3.5})
        EXPECT_EQ(std::fmod(k, 2.0) == 0.0, isEvenWhole(k)) << k;
    EXPECT_FALSE(isEvenWhole(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(isEvenWhole(std::numeric_limits<double>::infinity()));
}

// The four-lane helpers against the scalar ones, lane by lane, over a spread of every bit
// pattern (each lane a different stretch of the range) and the edges: the clamps, whole
// numbers, zeros of either sign, infinities and NaN.
TEST(HardSyncKernel, FourLaneHelpersGiveTheScalarBits)
{
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, -126.0f, -126.5f, 127.0f, 126.99999f, 128.0f, -127.0f, 8388607.5f, 8388608.0f, -8388609.0f,
                                 1e-40f, -1e-40f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN, -NAN};
    for (uint64_t b = 0; b < (1ull << 32); b += 4099)
        values.push_back([](uint32_t bits) {
            float x;
            std::memcpy(&x, &bits, 4);
            return x;
        }(static_cast<uint32_t>(b)));
    while (values.size() % 4)
        values.push_back(0.25f);
    int bad = 0;
    for (size_t i = 0; i < values.size(); i += 4) {
        alignas(16) float pow2[4];
        alignas(16) float floors[4];
        const __m128 x = _mm_loadu_ps(&values[i]);
        _mm_store_ps(pow2, lanes::fastPow2(x));
        _mm_store_ps(floors, lanes::floorWhole(x));
        for (size_t l = 0; l < 4; ++l) {
            bad += bitsOf(pow2[l]) != bitsOf(fastPow2(values[i + l]));
            bad += bitsOf(floors[l]) != bitsOf(floorWhole(values[i + l]));
        }
    }
    EXPECT_EQ(0, bad);
}

namespace {

// Inputs that move the way hosts move them: runs of one value, steps, slow drifts, jumps past
// the clamp and far below, zeros of either sign in turn, NaN and infinities.
float hostileSample(std::mt19937& random, float last, float centre, float spreadWidth)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float u = unit(random);
    if (u < 0.3f)
        return last; // held
    if (u < 0.34f)
        return NAN;
    if (u < 0.36f)
        return u < 0.35f ? INFINITY : -INFINITY;
    if (u < 0.40f)
        return unit(random) < 0.5f ? 0.0f : -0.0f;
    if (u < 0.42f)
        return unit(random) < 0.5f ? 1e30f : -1e30f;
    if (u < 0.45f)
        return centre + 50.0f * (unit(random) - 0.5f); // past either clamp
    return centre + spreadWidth * (unit(random) - 0.5f);
}

struct VoiceRun {
    std::vector<float> x, y, p, reset, mod;
};

enum RunKind { smooth, stepped, hostileValues, clampCrossings };

// smooth: the pitch moves every sample; stepped: finite values from a small set (zeros of
// either sign, values past the clamps) held for a few samples each, the width starting at the
// value the voice's last width starts at; hostileValues: every kind of sample; clampCrossings:
// the pitch jumps every sample to either side of the slave clamp while the sync and the width
// hold for hundreds of samples, the width stepping at other times than the sync.
VoiceRun makeRun(std::mt19937& random, int32_t frames, RunKind kind)
{
    VoiceRun run;
    float x = 5.0f, y = 1.3f, p = kind == stepped ? unsetOctave : 0.3f, r = 0.0f;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float steps[] = {0.0f, -0.0f, 0.3f, 1.0f, 5.0f, 12.0f, -40.0f, 0.7f};
    auto step = [&](float last) { return unit(random) < 0.6f ? last : steps[static_cast<size_t>(unit(random) * 7.99f)]; };
    for (int32_t i = 0; i < frames; ++i) {
        if (kind == hostileValues) {
            x = hostileSample(random, x, 4.0f, 8.0f);
            y = hostileSample(random, y, 1.5f, 4.0f);
            p = hostileSample(random, p, 0.5f, 1.6f);
        } else if (kind == stepped && i > 0) {
            x = step(x);
            y = step(y);
            p = step(p);
        } else if (kind == smooth) {
            x = 5.0f + 0.1f * (unit(random) - 0.5f);
        } else if (kind == clampCrossings) {
            x = 5.0f + 6.5f * unit(random);
            if (i % 700 == 699)
                y = y == 1.3f ? 0.4f : 1.3f;
            if (i % 300 == 299)
                p = p == 0.3f ? 0.7f : 0.3f;
        }
        r = unit(random) < 0.05f ? 1.0f - r : r;
        run.x.push_back(x);
        run.y.push_back(y);
        run.p.push_back(p);
        run.reset.push_back(r);
        run.mod.push_back(unit(random) < 0.5f ? 0.0f : 0.3f * (unit(random) - 0.5f));
    }
    return run;
}

uint32_t stateBits(const SyncBlepVoice& v)
{
    uint32_t h = 0;
    for (float f : {v.lastOctave, v.lastSyncOctave, v.lastPulseWidth, v.pulseWidth, v.phase, v.lastReset, v.syncRatio, v.blep.increment,
                    v.blep.inverseIncrement, v.wrapCount, v.pulseWrapCount, v.dcOffset, v.slaveReach})
        h = h * 31u + bitsOf(f);
    return h * 31u + static_cast<uint32_t>(v.lastWaveform);
}

// The same samples sample by sample (next) and as one moving chunk, both added to out.
template <int Waveform>
void renderBoth(SyncBlepVoice& sampled, SyncBlepVoice& chunked, HeldSyncRatio& heldRatio, const VoiceRun& run, size_t s, int32_t n, float* expected,
                float* got, bool withDcOffset, const EnabledRate& rate)
{
    for (size_t i = s; i < s + static_cast<size_t>(n); ++i)
        expected[i - s] += 0.5f * sampled.next<Waveform>(run.x[i], run.y[i], run.p[i], run.reset[i], run.mod[i], withDcOffset, rate);
    chunked.renderMoving<Waveform, true>(&run.x[s], &run.y[s], &run.p[s], &run.reset[s], &run.mod[s], got, n, withDcOffset, rate, heldRatio);
}

// Mismatched samples and states after chunks of random lengths, each with a random waveform.
int countChunkMismatches(const VoiceRun& run, std::mt19937& random, const EnabledRate& rate, bool withDcOffset)
{
    SyncBlepVoice sampled;
    SyncBlepVoice chunked;
    HeldSyncRatio heldRatio; // kept from chunk to chunk, as the modules keep theirs
    const int32_t frames = static_cast<int32_t>(run.x.size());
    std::uniform_int_distribution<int32_t> length(1, chunkSize);
    std::uniform_int_distribution<int> waveforms(0, 3);
    int bad = 0;
    for (int32_t start = 0; start < frames;) {
        const int32_t n = std::min(length(random), frames - start);
        const size_t s = static_cast<size_t>(start);
        std::vector<float> expected(static_cast<size_t>(n), 0.25f);
        std::vector<float> got(static_cast<size_t>(n), 0.25f);
        switch (waveforms(random)) {
        case 0: renderBoth<0>(sampled, chunked, heldRatio, run, s, n, expected.data(), got.data(), withDcOffset, rate); break;
        case 1: renderBoth<1>(sampled, chunked, heldRatio, run, s, n, expected.data(), got.data(), withDcOffset, rate); break;
        case 2: renderBoth<2>(sampled, chunked, heldRatio, run, s, n, expected.data(), got.data(), withDcOffset, rate); break;
        default: renderBoth<3>(sampled, chunked, heldRatio, run, s, n, expected.data(), got.data(), withDcOffset, rate); break;
        }
        bad += stateBits(sampled) != stateBits(chunked);
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            bad += bitsOf(expected[i]) != bitsOf(got[i]);
        start += n;
    }
    return bad;
}

} // namespace

// A chunk of moving inputs, taken at once and recomputed four samples at a time, renders what
// the voice renders sample by sample and leaves the same state behind, for smooth, stepped and
// hostile inputs and pitches across the slave clamp in chunks of every length, the waveform changing between chunks and the held
// ratio values kept from one chunk to the next.
TEST(HardSyncKernel, MovingChunksMatchSampleBySample)
{
    const EnabledRate rates[] = {{44100.0f, 1.0f / 44100.0f, octaveLimit(44100.0f)}, {96000.0f, 1.0f / 96000.0f, octaveLimit(96000.0f)}};
    std::mt19937 random(11);
    for (const EnabledRate& rate : rates)
        for (RunKind kind : {smooth, stepped, hostileValues, clampCrossings})
            for (bool dc : {false, true}) {
                const VoiceRun run = makeRun(random, 6000, kind);
                EXPECT_EQ(0, countChunkMismatches(run, random, rate, dc)) << "kind " << kind << " dc " << dc << " rate " << rate.sampleRate;
            }
}
