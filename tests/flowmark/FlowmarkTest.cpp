// The streaming detector over time: what it writes and what it tells the host, block by block.
#include <gtest/gtest.h>

#include <climits>

#include "OutputLog.h"

using namespace kvtest;

namespace {

constexpr int32_t inputPin = 0;
constexpr int32_t outputPin = 1;
constexpr int32_t blockFrames = 64;

std::string streams(int32_t position) { return expect::streaming(position, outputPin, true); }
std::string staticAt(int32_t position) { return expect::streaming(position, outputPin, false); }

class FlowmarkBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(object.ok());
        object.setupBuffers({audioIn, audioOut}, blockFrames);
    }
    void TearDown() override { EXPECT_EQ("", object.guardDamage()); }

    // Runs one block and returns the host calls it made.
    std::string block(const EventList& events = EventList(), int32_t frames = blockFrames)
    {
        host.clear();
        object.process(frames, events);
        return takeLog(host);
    }
    ::testing::AssertionResult holds(int32_t from, int32_t to, float value)
    {
        return framesHold(object, outputPin, from, to, value);
    }

    AudioTestHost host;
    AudioObject object{"Flowmark", u"KV Flowmark", host};
};

class FlowmarkStartingStatic : public FlowmarkBlocks, public ::testing::WithParamInterface<int32_t> {};

} // namespace

// The host's countdown of 64 covers the first block and is renewed by each static report.
TEST_P(FlowmarkStartingStatic, PulsesHalfForOneFrameThenZeroAndSleepsWhenTheCountdownRunsOut)
{
    const int32_t eventTime = GetParam(); // times before the block start act at frame 0
    host.sleepCountdownValue = 64;

    EXPECT_EQ(streams(0) + expect::countdown(64) + staticAt(0) + expect::countdown(64) + staticAt(1),
              block(EventList().begin(eventTime).streamOff(eventTime, inputPin)));
    EXPECT_TRUE(holds(0, 1, 0.5f));
    EXPECT_TRUE(holds(1, 64, 0.0f));

    // The pulse's end is reported once more at the start of the next span.
    EXPECT_EQ(expect::countdown(64) + staticAt(0), block());
    EXPECT_TRUE(holds(0, 64, 0.0f));

    // The countdown runs out exactly at the block end: the whole block, then the request.
    EXPECT_EQ(expect::sleepRequest(), block());
    EXPECT_TRUE(holds(0, 64, 0.0f));

    // Called once more, it asks at once and renders nothing.
    EXPECT_EQ(expect::sleepRequest(), block());
    EXPECT_EQ(64, object.unwrittenFrames(outputPin, 0, 64));
}

INSTANTIATE_TEST_SUITE_P(EventTimes, FlowmarkStartingStatic, ::testing::Values(0, -7, INT_MIN));

TEST_F(FlowmarkBlocks, StreamOffWhileStreamingPulsesAtTheEventTimeAndRendersPiecesOfTheCountdown)
{
    host.sleepCountdownValue = 10;
    EXPECT_EQ(streams(0) + expect::countdown(10) + staticAt(0),
              block(EventList().begin(0).streamOn(0, inputPin)));
    EXPECT_TRUE(holds(0, 64, 1.0f));

    // Pieces of 10 frames from 40: the pulse ends at 41, is reported again where the next
    // piece starts (50), and the countdown left (6) carries into the next block.
    EXPECT_EQ(expect::countdown(10) + staticAt(40) + expect::countdown(10) + staticAt(41) + expect::countdown(10) + staticAt(50),
              block(EventList().streamOff(40, inputPin)));
    EXPECT_TRUE(holds(0, 40, 1.0f));
    EXPECT_TRUE(holds(40, 41, 0.5f));
    EXPECT_TRUE(holds(41, 64, 0.0f));

    EXPECT_EQ(expect::sleepRequest(), block());
    EXPECT_TRUE(holds(0, 6, 0.0f));
    EXPECT_EQ(58, object.unwrittenFrames(outputPin, 6, 64));
}

TEST_F(FlowmarkBlocks, StreamOnAfterAStaticPeriodHoldsOneAndNeverSleeps)
{
    host.sleepCountdownValue = 100;
    block(EventList().begin(0).streamOff(0, inputPin));

    EXPECT_EQ(expect::countdown(100) + staticAt(0) + expect::countdown(100) + staticAt(16),
              block(EventList().streamOn(16, inputPin)));
    EXPECT_TRUE(holds(0, 16, 0.0f));
    EXPECT_TRUE(holds(16, 64, 1.0f));

    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ("", block()) << "block " << i;
        EXPECT_TRUE(holds(0, 64, 1.0f)) << "block " << i;
    }

    // A repeated StreamOnEvent finds the output static at 1.0 already; value events for
    // either pin change nothing once the first change has been taken.
    EXPECT_EQ("", block(EventList().streamOn(8, inputPin)));
    EXPECT_EQ("", block(EventList().value(8, inputPin, 3).value(8, outputPin, 3)));
    EXPECT_TRUE(holds(0, 64, 1.0f));
}

TEST_F(FlowmarkBlocks, BeginAloneLeavesTheOutputReportedStreamingAndUnwritten)
{
    EXPECT_EQ(streams(0), block(EventList().begin(0)));
    EXPECT_EQ(64, object.unwrittenFrames(outputPin, 0, 64));
    EXPECT_EQ("", block());
    EXPECT_EQ(64, object.unwrittenFrames(outputPin, 0, 64));
}

TEST_F(FlowmarkBlocks, EventsOutsideTheBlockAreNotDelivered)
{
    host.sleepCountdownValue = 10;
    block(EventList().begin(0).streamOn(0, inputPin));

    EXPECT_EQ("", block(EventList().streamOff(64, inputPin).streamOff(1000, inputPin)));
    EXPECT_TRUE(holds(0, 64, 1.0f));
    EXPECT_EQ("", block(EventList().streamOff(0, inputPin), -1));
    EXPECT_EQ("", block(EventList().streamOff(0, inputPin), 0));
    EXPECT_EQ(64, object.unwrittenFrames(outputPin, 0, 64));

    EXPECT_EQ("", block());
    EXPECT_TRUE(holds(0, 64, 1.0f));
}

// A late event ends the block's only span, so a used-up countdown is reloaded and the block
// rendered whole instead of the object asking to sleep.
TEST_F(FlowmarkBlocks, EventPastTheBlockEndRendersTheBlockAsASpanEndingAtAnEvent)
{
    host.sleepCountdownValue = 0;
    EXPECT_EQ(streams(0) + expect::countdown(0) + staticAt(0) + expect::sleepRequest(),
              block(EventList().begin(0).streamOff(0, inputPin)));
    EXPECT_EQ(64, object.unwrittenFrames(outputPin, 0, 64));

    EXPECT_EQ(expect::countdown(0) + staticAt(1), block(EventList().streamOn(64, inputPin)));
    EXPECT_TRUE(holds(0, 1, 0.5f));
    EXPECT_TRUE(holds(1, 64, 0.0f));
}

TEST_F(FlowmarkBlocks, BlockWithoutOutputBufferTakesItsEventsButRendersNothing)
{
    host.sleepCountdownValue = 10;
    block(EventList().begin(0).streamOn(0, inputPin));
    object.plugin->assignBuffer(outputPin, nullptr);
    EXPECT_EQ(expect::countdown(10) + staticAt(20), block(EventList().streamOff(20, inputPin)));
}
