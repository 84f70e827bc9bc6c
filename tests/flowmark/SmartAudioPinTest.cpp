// The self-rendering output pin, driven through a probe module whose int inputs carry float bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "OutputLog.h"

using namespace kvtest;

namespace {

constexpr int32_t lengthPin = 0;
constexpr int32_t staticPin = 1;
constexpr int32_t pulsePin = 2;
constexpr int32_t outputPin = 3;
constexpr int32_t hostCountdown = 1000;

std::string streams(int32_t position) { return expect::streaming(position, outputPin, true); }
std::string staticAt(int32_t position) { return expect::streaming(position, outputPin, false); }

int32_t bits(float f)
{
    int32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class SmartPin {
public:
    explicit SmartPin(int32_t maxFrames = 64)
    {
        host.sleepCountdownValue = hostCountdown;
        object = std::make_unique<AudioObject>("KvSmartPinProbe", u"Test-SmartPin", host);
        if (object->ok())
            object->setupBuffers({intIn, intIn, intIn, audioOut}, maxFrames);
    }
    ~SmartPin() { EXPECT_EQ("", object->guardDamage()); }

    std::string block(int32_t frames, const EventList& events = EventList())
    {
        host.clear();
        object->process(frames, events);
        return takeLog(host);
    }
    ::testing::AssertionResult holds(int32_t from, int32_t to, float value)
    {
        return framesHold(*object, outputPin, from, to, value);
    }

    AudioTestHost host;
    std::unique_ptr<AudioObject> object;
};

struct LengthCase {
    float length;
    int32_t frames; // of the pulse
};

class PulseLength : public ::testing::TestWithParam<LengthCase> {};

class UnboundedPulseLength : public ::testing::TestWithParam<float> {};

} // namespace

TEST_P(PulseLength, PulseLastsTheWholeFramesOfItsLengthAndAtLeastOne)
{
    SmartPin pin;
    ASSERT_TRUE(pin.object->ok());
    const int32_t end = 10 + GetParam().frames;
    EXPECT_EQ(expect::countdown(hostCountdown) + staticAt(10) + expect::countdown(hostCountdown) + staticAt(end),
              pin.block(64, EventList().value(10, lengthPin, bits(GetParam().length)).value(10, pulsePin, bits(0.5f))));
    EXPECT_TRUE(pin.holds(10, end, 0.5f));
    EXPECT_TRUE(pin.holds(end, 64, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Lengths, PulseLength,
                         ::testing::Values(LengthCase{0.25f, 1}, LengthCase{std::nanf(""), 1}, LengthCase{-5.0f, 1},
                                           LengthCase{1.0f, 1}, LengthCase{2.5f, 2}, LengthCase{3.0f, 3}));

// The default length of 40 in blocks of 16: two whole blocks of the value, each renewing the
// countdown, then 8 frames, the static report at the ninth, and one more report after.
TEST(SmartAudioPin, DefaultPulseCoversSpansAndReportsItsEndTwice)
{
    SmartPin pin(16);
    ASSERT_TRUE(pin.object->ok());
    EXPECT_EQ(expect::countdown(hostCountdown) + staticAt(0) + expect::countdown(hostCountdown),
              pin.block(16, EventList().value(0, pulsePin, bits(0.5f))));
    EXPECT_TRUE(pin.holds(0, 16, 0.5f));
    EXPECT_EQ(expect::countdown(hostCountdown), pin.block(16));
    EXPECT_TRUE(pin.holds(0, 16, 0.5f));
    EXPECT_EQ(expect::countdown(hostCountdown) + staticAt(8), pin.block(16));
    EXPECT_TRUE(pin.holds(0, 8, 0.5f));
    EXPECT_TRUE(pin.holds(8, 16, 0.0f));
    EXPECT_EQ(expect::countdown(hostCountdown) + staticAt(0), pin.block(16));
    EXPECT_TRUE(pin.holds(0, 16, 0.0f));
    EXPECT_EQ("", pin.block(16));
    EXPECT_TRUE(pin.holds(0, 16, 0.0f));
}

// A pulse whose last frame is its span's last: the whole span holds the value and renews the
// countdown, and the end is reported where the next span starts, from which on the pin holds 0.
// Once for a span that an event ends, once for one that the block's end ends.
TEST(SmartAudioPin, PulseEndingAtTheEndOfItsSpanHoldsItsLastFrameAndReportsTheEndAtTheNextSpan)
{
    const std::string renewed = expect::countdown(hostCountdown);
    {
        SmartPin pin;
        ASSERT_TRUE(pin.object->ok());
        // Six frames from 10; the length event at 16 ends the span there and leaves the running pulse.
        EXPECT_EQ(renewed + staticAt(10) + renewed + renewed + staticAt(16),
                  pin.block(64, EventList()
                                    .value(10, lengthPin, bits(6.0f))
                                    .value(10, pulsePin, bits(0.5f))
                                    .value(16, lengthPin, bits(6.0f))));
        EXPECT_TRUE(pin.holds(10, 16, 0.5f));
        EXPECT_TRUE(pin.holds(16, 64, 0.0f));
        EXPECT_EQ("", pin.block(64));
        EXPECT_TRUE(pin.holds(0, 64, 0.0f));
    }
    {
        SmartPin pin;
        ASSERT_TRUE(pin.object->ok());
        EXPECT_EQ(renewed + staticAt(58) + renewed,
                  pin.block(64, EventList().value(58, lengthPin, bits(6.0f)).value(58, pulsePin, bits(0.5f))));
        EXPECT_TRUE(pin.holds(58, 64, 0.5f));
        EXPECT_EQ(renewed + staticAt(0), pin.block(64));
        EXPECT_TRUE(pin.holds(0, 64, 0.0f));
        EXPECT_EQ("", pin.block(64));
        EXPECT_TRUE(pin.holds(0, 64, 0.0f));
    }
}

// Lengths past the int32 range hold the pulse rather than wrapping to a negative count.
TEST_P(UnboundedPulseLength, HoldsThePulseBlockAfterBlock)
{
    SmartPin pin;
    ASSERT_TRUE(pin.object->ok());
    EXPECT_EQ(expect::countdown(hostCountdown) + staticAt(0) + expect::countdown(hostCountdown),
              pin.block(64, EventList().value(0, lengthPin, bits(GetParam())).value(0, pulsePin, bits(0.5f))));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pin.holds(0, 64, 0.5f)) << "block " << i;
        EXPECT_EQ(expect::countdown(hostCountdown), pin.block(64)) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, UnboundedPulseLength,
                         ::testing::Values(2147483648.0f, 3.0e9f, std::numeric_limits<float>::max(),
                                           std::numeric_limits<float>::infinity()));

TEST(SmartAudioPin, StaticValueReportsOnlyANewValueOrAStreamingPin)
{
    SmartPin pin;
    ASSERT_TRUE(pin.object->ok());
    EXPECT_EQ(expect::countdown(hostCountdown) + staticAt(0),
              pin.block(64, EventList().value(0, staticPin, bits(1.0f))));
    EXPECT_TRUE(pin.holds(0, 64, 1.0f));

    EXPECT_EQ("", pin.block(64, EventList().value(5, staticPin, bits(1.0f))));
    EXPECT_TRUE(pin.holds(0, 64, 1.0f));

    EXPECT_EQ(streams(0) + expect::countdown(hostCountdown) + staticAt(10),
              pin.block(64, EventList().begin(0).value(10, staticPin, bits(1.0f))));
    EXPECT_TRUE(pin.holds(0, 64, 1.0f));
}

TEST(SmartAudioPin, RenderedBeforeAnyValueReportsStaticAtItsFirstFrameAndWritesZero)
{
    SmartPin pin;
    ASSERT_TRUE(pin.object->ok());
    EXPECT_EQ(streams(0) + expect::countdown(hostCountdown) + staticAt(5),
              pin.block(64, EventList().begin(0).value(5, lengthPin, bits(2.0f))));
    EXPECT_EQ(5, pin.object->unwrittenFrames(outputPin, 0, 5));
    EXPECT_TRUE(pin.holds(5, 64, 0.0f));
}
