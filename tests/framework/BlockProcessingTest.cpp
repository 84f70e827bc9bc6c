// Block processing: spans cut at event times, the three passes over each time's group, and the
// blocks and event lists a host should never send.
#include <climits>

#include "Recorder.h"

using namespace kvtest;

TEST_F(RecorderTest, BlockWithoutEventsIsOneLastSpan)
{
    wake();
    EXPECT_EQ(span(0, 64, true), run());
    EXPECT_EQ(blockFrames, renderedFrames(0, blockFrames));
}

TEST_F(RecorderTest, EventsAtZeroTenTenMakeTwoGroupsAndTwoSpans)
{
    wake();
    EventList events;
    events.boolValue(0, Flag, true).value(10, Command, 0).add(10, kv::MessageEvent, Flag, "m", 1);
    // The flag's updated mark is gone by the second group; one handlePinChange per group.
    EXPECT_EQ(change(0, FlagUpdated | FlagTrue) + span(0, 10, false) + change(10, CommandUpdated | FlagTrue, 0) +
                  span(10, 54, true),
              run(events));
    EXPECT_EQ(blockFrames, renderedFrames(0, blockFrames));
}

TEST_F(RecorderTest, BeginEventPublishesEveryOutputInIdOrderBeforeTheGroupsChange)
{
    const std::string initialState = expect::streaming(0, Output, true) + expect::pinValue(0, Spans, 0) +
                                     expect::pinValue(0, Changes, 0) + expect::pinValue(0, Variant, 1);
    // Alone: no handlePinChange. The output now streams, so the object stays awake.
    EXPECT_EQ(initialState, run(EventList().begin(0)));

    // With a value listed before it, the value's handlePinChange still comes after publishing.
    AudioTestHost otherHost;
    AudioObject other("KvTestModules", u"Test-Module", otherHost);
    ASSERT_TRUE(other.ok());
    other.process(8, EventList().value(0, Command, 0).begin(0));
    EXPECT_EQ(initialState + change(0, CommandUpdated | InputStreamingChanged, 0), otherHost.describeLog());
}

namespace {

struct EventCase {
    const char* name;
    int32_t type;
    int32_t pinId;
    bool changes; // handlePinChange runs
};

const EventCase eventCases[] = {
    {"message for a pin", kv::MessageEvent, Flag, false},
    {"message for an audio input", kv::MessageEvent, Input, false},
    {"message for an unknown pin", kv::MessageEvent, 99, false},
    {"value for an unknown pin", kv::ValueEvent, 99, true},
    {"stream on for pin -1", kv::StreamOnEvent, -1, true},
    {"stream off for an unknown pin", kv::StreamOffEvent, INT_MAX, true},
    {"stream on for a control pin", kv::StreamOnEvent, Flag, true},
    {"value for an audio input", kv::ValueEvent, Input, true},
    {"type 99", 99, Command, false},
    {"type 105", 105, Command, false},
    {"type 0", 0, Flag, false},
    {"type -100", -100, Flag, false},
};

} // namespace

TEST_F(RecorderTest, OnlyValueAndStreamingEventsCallHandlePinChangeAndUnknownPinsAreSkipped)
{
    wake();
    for (const EventCase& c : eventCases) {
        SCOPED_TRACE(c.name);
        const int32_t word = 1;
        EventList events;
        events.add(20, c.type, c.pinId, &word, 4);
        // Nothing reached a pin: the mask stays 0 and the input keeps streaming.
        EXPECT_EQ(span(0, 20, false) + (c.changes ? change(20, 0) : "") + span(20, 44, true), run(events));
        EXPECT_EQ(blockFrames, renderedFrames(0, blockFrames));
    }
}

TEST_F(RecorderTest, EarlierEventIsDeliveredAtTheCurrentPositionWithTheEventsThere)
{
    wake();
    EventList events;
    events.boolValue(10, Flag, true).value(5, Command, 0).boolValue(10, Flag, false);
    EXPECT_EQ(span(0, 10, false) + change(10, FlagUpdated | FlagTrue) + change(10, CommandUpdated | FlagUpdated, 0) +
                  span(10, 54, true),
              run(events));

    EXPECT_EQ(change(0, FlagUpdated | FlagTrue) + span(0, 64, true), run(EventList().boolValue(INT_MIN, Flag, true)));
}

TEST_F(RecorderTest, EventsAtOrPastTheBlockEndAreNotDeliveredAndRenderingStopsAtTheEnd)
{
    wake();
    for (int32_t late : {64, 65, 1000, INT_MAX}) {
        SCOPED_TRACE(late);
        EventList events;
        events.boolValue(30, Flag, true).boolValue(late, Flag, false).value(late, Command, SleepAllowed);
        // The span up to the block end ends at an event: it is not the last span.
        EXPECT_EQ(span(0, 30, false) + change(30, FlagUpdated | FlagTrue) + span(30, 34, false), run(events));
        EXPECT_EQ(blockFrames, renderedFrames(0, blockFrames));
        EXPECT_EQ("", object->guardDamage());
        // The flag kept the value delivered at 30 and sleeping was never allowed.
        EXPECT_EQ(change(0, CommandUpdated | FlagTrue, 0) + span(0, 64, true), run(EventList().value(0, Command, 0)));
    }
}

TEST_F(RecorderTest, NegativeFrameCountRendersAndWritesNothing)
{
    wake();
    for (int32_t frames : {-1, -64, INT_MIN}) {
        SCOPED_TRACE(frames);
        EXPECT_EQ("", run(EventList().begin(0).boolValue(0, Flag, true), frames));
        EXPECT_EQ(blockFrames, object->unwrittenFrames(Output, 0, blockFrames));
        EXPECT_EQ("", object->guardDamage());
    }
    EXPECT_EQ(span(0, 64, true), run());
}

TEST_F(RecorderTest, BlockWithAnAudioPinWithoutBufferDeliversEventsButRendersNothing)
{
    wake();
    ASSERT_EQ(kv::MP_OK, object->plugin->assignBuffer(Input, nullptr));
    EXPECT_EQ(change(0, FlagUpdated | FlagTrue), run(EventList().boolValue(0, Flag, true)));
    EXPECT_EQ(blockFrames, object->unwrittenFrames(Output, 0, blockFrames));

    object->assignBuffers();
    EXPECT_EQ(span(0, 64, true), run());
}

TEST_F(RecorderTest, CyclicEventListEndsTheBlock)
{
    wake();
    // Two events pointing at each other: the block still returns and renders to its end.
    EventList events;
    events.add(0, kv::MessageEvent, Flag, nullptr, 0).add(5, kv::MessageEvent, Flag, nullptr, 0);
    events.back().next = events.head();
    EXPECT_EQ(span(0, 5, false) + span(5, 59, true), run(events));

    // One event pointing at itself.
    EventList self;
    self.boolValue(3, Flag, true);
    self.back().next = self.head();
    const std::string log = run(self);
    const std::string last = span(3, 61, true);
    EXPECT_EQ(0u, log.find(span(0, 3, false)));
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(last, log.substr(log.size() - last.size()));
    EXPECT_EQ("", object->guardDamage());
}
