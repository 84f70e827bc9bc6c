// The filters' fast maths, bit for bit at known arguments (header-only, no plug-in glue).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "modules/filters/dsp/FilterMaths.h"

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

struct Case {
    float argument;
    uint32_t bits;
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

TEST(FilterMaths, FastExp2MatchesItsBitPatterns)
{
    const Case cases[] = {
        {0.0f, 0x3F78AA40u},    // 0.97134781, not 1
        {1.0f, 0x3FF8AA40u},    // 1.9426956
        {-1.0f, 0x3EF8AA40u},   // 0.48567390
        {5.0f, 0x41F8AA00u},    // 31.083008: the float sum drops low bits
        {-126.0f, 0x0078AA40u}, // subnormal 1.1081333731228078e-38
        {-1000.0f, 0x0078AA40u},
        {nan, 0x0078AA40u},     // a NaN counts as -126
        {-inf, 0x0078AA40u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, bitsOf(filters::fastExp2(c.argument))) << "fastExp2(" << c.argument << ")";
    EXPECT_EQ(1.1081333731228078e-38f, filters::fastExp2(-126.0f));
}

TEST(FilterMaths, FastExp2StaysFiniteForHugeArguments)
{
    // From 128 on the argument is capped: the result is the largest one, never infinity or NaN.
    const float top = filters::fastExp2(128.0f);
    EXPECT_EQ(0x7F78AA00u, bitsOf(top));
    for (float x : {128.06f, 129.0f, 1e30f, inf})
        EXPECT_EQ(bitsOf(top), bitsOf(filters::fastExp2(x))) << x;
    EXPECT_LT(filters::fastExp2(127.9f), top);
}

TEST(FilterMaths, FastTanMatchesItsBitPatterns)
{
    const Case cases[] = {{0.0f, 0u}, {0.5f, 0x3F0BDA7Au}, {1.0f, 0x3FC75822u}}; // 0.54630244, 1.5573771
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, bitsOf(filters::fastTan(c.argument))) << "fastTan(" << c.argument << ")";
    // Finite and rising up to the highest argument the filters form (0.4999999 pi).
    EXPECT_GT(filters::fastTan(1.5707961f), 1000.0f);
}

TEST(FilterMaths, FastTanhIsExactAtItsLimits)
{
    const Case cases[] = {
        {1.0f, 0x3F471C72u},   // 7/9
        {0.5f, 0x3EEE7EE8u},   // 0.46581197
        {3.0f, 0x3F800000u},   // exactly 1 from 3 on
        {4.0f, 0x3F800000u},
        {-3.0f, 0xBF800000u},
        {-5.0f, 0xBF800000u},
        {inf, 0x3F800000u},
        {-inf, 0xBF800000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bits, bitsOf(filters::fastTanh(c.argument))) << "fastTanh(" << c.argument << ")";
    EXPECT_EQ(7.0f / 9.0f, filters::fastTanh(1.0f));
}

TEST(FilterMaths, PitchToHzFollowsTenthsOfAnOctave)
{
    EXPECT_NEAR(427.4, filters::pitchToHz(0.5f), 0.1);
    EXPECT_NEAR(13.36, filters::pitchToHz(0.0f), 0.01);
    EXPECT_NEAR(13680.0, filters::pitchToHz(1.0f), 5.0);
    EXPECT_NEAR(2.0 * filters::pitchToHz(0.5f), filters::pitchToHz(0.6f), 0.2);
    // At 44.1 kHz a pitch of 1.2 (about 54.7 kHz) is held at the common limit, just under 20 kHz.
    const float limit = 44100.0f * 0.4535147f;
    EXPECT_NEAR(54700.0, filters::pitchToHz(1.2f), 100.0);
    EXPECT_EQ(limit, filters::limitCutoff(filters::pitchToHz(1.2f), limit));
}

} // namespace

namespace {

using filters::SampleRateConstants;

TEST(FilterMaths, SampleRateConstantsOfEachFamily)
{
    const struct {
        const char* family;
        SampleRateConstants c;
        double piOverRate, cutoffLimit;
        bool oversampled;
    } cases[] = {
        {"common 44.1k", SampleRateConstants::common(44100.0f), 3.14159265 / 44100.0, 19999.998, false},
        {"common 48k", SampleRateConstants::common(48000.0f), 3.14159265 / 48000.0, 21768.7, false},
        {"eq 44.1k", SampleRateConstants::eq(44100.0f), 3.14159265 / 44100.0, 22049.996, false},
        {"diode 44.1k", SampleRateConstants::diode(44100.0f), 3.14159265 / 88200.0, 12259.8, true},
        {"diode 96k", SampleRateConstants::diode(96000.0f), 3.14159265 / 96000.0, 13344.0, false},
        {"diode 80k", SampleRateConstants::diode(80000.0f), 3.14159265 / 80000.0, 11120.0, false},
    };
    for (const auto& k : cases) {
        EXPECT_NEAR(k.piOverRate, k.c.piOverSampleRate, k.piOverRate * 1e-6) << k.family;
        EXPECT_NEAR(k.cutoffLimit, k.c.cutoffLimit, 0.1) << k.family;
        EXPECT_EQ(k.oversampled, k.c.oversampled) << k.family;
    }
    EXPECT_LT(SampleRateConstants::common(44100.0f).cutoffLimit, 20000.0f);
    EXPECT_LT(SampleRateConstants::eq(44100.0f).cutoffLimit, 22050.0f);
}

TEST(FilterMaths, OnePoleCoefficientReachesExactlyOneAtTheLimit)
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f}) {
        const SampleRateConstants c = SampleRateConstants::onePole(rate);
        EXPECT_NEAR(rate / (2.0 * 3.14159265358979), c.cutoffLimit, rate * 1e-7) << rate;
        EXPECT_EQ(1.0f, c.cutoffLimit * c.twoPiOverSampleRate) << rate;
    }
}

// A span where no value moves forms each value once; every sample must still see the bits the
// ramp gives there, zeros of either sign included (-0 + +0 is +0). Values in flush-to-zero mode
// too, where two different subnormals make a change of zero.
TEST(FilterMaths, HeldSpanValuesMatchTheRampAtEverySample)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    const std::pair<float, float> held[] = {
        {1.5f, 1.5f}, {0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}, {-7.25f, -7.25f},
        {3.0e38f, 3.0e38f}, {-3.0e38f, -3.0e38f}, {tiny, tiny}, {1.0e-30f, 1.0e-30f},
    };
    filters::FloatMode flushing;
    for (bool flush : {false, true}) {
        if (flush)
            flushing.enter();
        std::vector<std::pair<float, float>> cases(std::begin(held), std::end(held));
        if (flush)
            cases.push_back({tiny, 4.0f * tiny}); // both read as zero
        for (const auto& c : cases) {
            filters::Ramp<1> ramp;
            ramp.now[0] = c.first;
            ramp.previous[0] = c.second;
            const filters::RampedSet<1> ramped(ramp);
            ASSERT_TRUE(ramped.held()) << c.first << " after " << c.second << " flush " << flush;
            const filters::HeldSet<1> once(ramped);
            for (int32_t frames : {1, 17, 64, 4096}) {
                const filters::SpanRamp span(frames);
                for (int32_t i = 0; i < frames; ++i)
                    ASSERT_EQ(bitsOf(ramped.at(0, span.position(i))), bitsOf(once.at(0, span.position(i))))
                        << c.first << " after " << c.second << ", sample " << i << " of " << frames << ", flush " << flush;
            }
        }
        flushing.leave();
    }
    filters::Ramp<2> moving;
    moving.previous[0] = moving.now[0] = 1.0f;
    moving.previous[1] = 1.0f;
    moving.now[1] = std::nextafter(1.0f, 2.0f);
    EXPECT_FALSE(filters::RampedSet<2>(moving).held());
}

} // namespace
