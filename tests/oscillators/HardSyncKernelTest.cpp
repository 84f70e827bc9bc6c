// The hard-sync kernel skips its correction sums where every term is 0; the skipped value must
// carry the same bits as the full one, across ratios, pitches, widths and the whole cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "modules/oscillators/dsp/HardSync.h"

using namespace osc;

namespace {

uint32_t bitsOf(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

template <int Waveform>
int countMismatches(SyncBlepVoice& voice, std::mt19937& random, int samples)
{
    std::uniform_real_distribution<float> phase(0.0f, 1.0f);
    int bad = 0;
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
