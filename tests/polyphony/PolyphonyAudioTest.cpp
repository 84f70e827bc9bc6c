// Audio sides of the polyphony controls: int relays that send only changed values, at the
// position of the event that brought them, and ask to sleep in every block.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "host/AudioObject.h"
#include "host/HostLog.h"

using namespace kvtest;

namespace {

// The module name given to every AudioObject here; the u-string identifier passed beside it
// selects which of its two controls is built.
const char* const deliverable = "Velna-PolyphonyControl";

// Pin ids.
enum : int32_t { CopyIn = 0, CopyOut = 1 };
// Pin ids of the X control: its two inputs come first, then their outputs in the same order, so
// XCopyOut relays XCopyIn and XDecrementOut relays XDecrementIn less one.
enum : int32_t { XCopyIn = 0, XDecrementIn = 1, XCopyOut = 2, XDecrementOut = 3 };

// Clears the host log before processing, so the returned text holds only what this one block sent;
// the default of 64 frames lets event times 0 to 63 fall inside the block.
std::string runBlock(AudioObject& object, AudioTestHost& host, const EventList& events, int32_t frames = 64)
{
    host.clear();
    object.process(frames, events);
    return host.describeLog();
}

} // namespace

TEST(PolyphonyControl, CopiesANewInputValueAtItsEventPosition)
{
    AudioTestHost host;
    AudioObject object(deliverable, u"Velna-Polyphony Control", host);
    ASSERT_TRUE(object.ok());
    ASSERT_EQ(kv::MP_OK, object.prepare());
    // Preparing must not ask the host for its sample rate.
    EXPECT_EQ(0, host.count(HostCall::QuerySampleRate));

    // The begin event at frame 0 publishes the held 0 first, then the new input 5 goes out at its
    // own frame 17; each block's log ends with one sleep request.
    EXPECT_EQ(expect::pinValue(0, CopyOut, 0) + expect::pinValue(17, CopyOut, 5) + expect::sleepRequest(),
              runBlock(object, host, EventList().begin(0).value(17, CopyIn, 5)));
    // The same value again sends nothing.
    EXPECT_EQ(expect::sleepRequest(), runBlock(object, host, EventList().value(3, CopyIn, 5)));
    // -1 differs from the 5 held, so it is sent at frame 0.
    EXPECT_EQ(expect::pinValue(0, CopyOut, -1) + expect::sleepRequest(),
              runBlock(object, host, EventList().value(0, CopyIn, -1)));
    // INT_MIN at frame 63, the last frame of a 64-frame block, is relayed unchanged.
    EXPECT_EQ(expect::pinValue(63, CopyOut, INT_MIN) + expect::sleepRequest(),
              runBlock(object, host, EventList().value(63, CopyIn, INT_MIN)));
}

TEST(PolyphonyControl, ValueAtTheBeginEventsTimeIsSentAfterTheInitialZero)
{
    AudioTestHost host;
    AudioObject object(deliverable, u"Velna-Polyphony Control", host);
    ASSERT_TRUE(object.ok());
    // The value event is listed before the begin event at the same frame, yet the initial 0 is
    // still written before the 9.
    EXPECT_EQ(expect::pinValue(0, CopyOut, 0) + expect::pinValue(0, CopyOut, 9) + expect::sleepRequest(),
              runBlock(object, host, EventList().value(0, CopyIn, 9).begin(0)));
    // A later begin event publishes the value copied so far.
    EXPECT_EQ(expect::pinValue(5, CopyOut, 9) + expect::sleepRequest(), runBlock(object, host, EventList().begin(5)));
}

TEST(PolyphonyControlX, PassesOneInputOnAndTheOtherLessOne)
{
    struct Value {
        int32_t time, pinId, value;
    };
    struct Case {
        const char* name;
        bool begin; // a begin event at 0 first
        std::vector<Value> values;
        std::string expected;
    };
    // A begin event at frame 0 publishes both held zeros, copy output before decrement output.
    const std::string begin = expect::pinValue(0, XCopyOut, 0) + expect::pinValue(0, XDecrementOut, 0);
    // Outputs start at 0, so decrementing 1 gives 0 and sends nothing, and INT_MIN less one wraps
    // to INT_MAX; at one frame the copy output goes first whatever the event order.
    const Case cases[] = {
        {"decrement 8 gives 7", true, {{4, XDecrementIn, 8}}, begin + expect::pinValue(4, XDecrementOut, 7)},
        {"decrement 1 gives the 0 already held", true, {{4, XDecrementIn, 1}}, begin},
        {"copy 3 gives 3", true, {{4, XCopyIn, 3}}, begin + expect::pinValue(4, XCopyOut, 3)},
        {"copy is sent before decrement at one time", true, {{9, XDecrementIn, 8}, {9, XCopyIn, 3}},
         begin + expect::pinValue(9, XCopyOut, 3) + expect::pinValue(9, XDecrementOut, 7)},
        {"decrement wraps around", true, {{2, XDecrementIn, INT_MIN}}, begin + expect::pinValue(2, XDecrementOut, INT_MAX)},
        {"copy 0 and decrement 1 send nothing new", true, {{2, XCopyIn, 0}, {2, XDecrementIn, 1}}, begin},
        {"no begin event", false, {{30, XCopyIn, 12}}, expect::pinValue(30, XCopyOut, 12)},
    };
    // Each case builds its own host and object, so every case starts from outputs holding 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTestHost host;
        AudioObject object(deliverable, u"Velna-Polyphony ControlX", host);
        ASSERT_TRUE(object.ok());
        EventList events;
        if (c.begin)
            events.begin(0);
        for (const Value& v : c.values)
            events.value(v.time, v.pinId, v.value);
        EXPECT_EQ(c.expected + expect::sleepRequest(), runBlock(object, host, events));
    }
}

TEST(PolyphonyControlX, RepeatedValuesSendNothingAndChangesSendTheNewValue)
{
    AudioTestHost host;
    AudioObject object(deliverable, u"Velna-Polyphony ControlX", host);
    ASSERT_TRUE(object.ok());
    // After this block the outputs hold 4 and 3, since decrementing 4 gives 3.
    runBlock(object, host, EventList().value(0, XCopyIn, 4).value(0, XDecrementIn, 4));
    EXPECT_EQ(expect::sleepRequest(), runBlock(object, host, EventList().value(1, XCopyIn, 4).value(2, XDecrementIn, 4)));
    // Copy 4 and decrement 4 repeat what is held, but decrement 5 gives 4, which differs from 3
    // and is sent at frame 1.
    EXPECT_EQ(expect::pinValue(1, XDecrementOut, 4) + expect::sleepRequest(),
              runBlock(object, host, EventList().value(1, XCopyIn, 4).value(1, XDecrementIn, 5)));
}

TEST(PolyphonyControls, NeverStreamAndAskToSleepInEveryBlock)
{
    // Pin 0 is the first input of both controls, so the same events drive either one.
    for (const char16_t* identifier : {u"Velna-Polyphony Control", u"Velna-Polyphony ControlX"}) {
        AudioTestHost host;
        AudioObject object(deliverable, identifier, host);
        ASSERT_TRUE(object.ok());
        object.prepare();
        runBlock(object, host, EventList().begin(0).value(0, 0, 1));
        EXPECT_EQ(0, host.count(HostCall::ReportStreaming));
        // Only the first block is counted, as runBlock clears the host before each block.
        EXPECT_EQ(1, host.count(HostCall::RequestSleep));
        for (int32_t frames : {64, 1, 4096}) {
            EXPECT_EQ(expect::sleepRequest(), runBlock(object, host, EventList(), frames));
            // frames - 1 is the last frame of each block size, from 1 to 4096; input 1 is already
            // held, so only the sleep request appears.
            EXPECT_EQ(expect::sleepRequest(), runBlock(object, host, EventList().value(frames - 1, 0, 1), frames));
        }
    }
}

TEST(PolyphonyControls, WithoutAudioHostTheyRunAndSendNothing)
{
    for (const char16_t* identifier : {u"Velna-Polyphony Control", u"Velna-Polyphony ControlX"}) {
        AudioTestHost host;
        // With no audio host offered, both controls still construct, prepare with MP_OK and
        // process, and the log stays empty, with no sleep request either.
        host.offerAudioHost = false;
        AudioObject object(deliverable, identifier, host);
        ASSERT_TRUE(object.ok());
        EXPECT_EQ(kv::MP_OK, object.prepare());
        // Values on pins 0 and 1 reach both inputs of the X control.
        runBlock(object, host, EventList().begin(0).value(3, 0, 7).value(3, 1, 7));
        EXPECT_TRUE(host.log.empty());
    }
}
