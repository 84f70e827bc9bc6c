// Audio and control pins as the host meets them: ids, value events, streaming events and reports.
#include <cstdint>
#include <vector>

#include "Recorder.h"

using namespace kvtest;

TEST(PinIds, RegistrationOrderGivesIdsAndAnExplicitIdMovesTheNextOne)
{
    AudioTestHost host;
    AudioObject object("KvTestModules", u"Test-PinIds", host);
    ASSERT_TRUE(object.ok());
    object.process(8, EventList().begin(0));
    // Ids 0, 1, 2 in order, explicit 5, then 6; the second pin under id 1 is never asked.
    EXPECT_EQ(expect::pinValue(0, 0, 100) + expect::pinValue(0, 1, 101) + expect::pinValue(0, 2, 102) +
                  expect::pinValue(0, 5, 105) + expect::pinValue(0, 6, 106) + expect::sleepRequest(),
              host.describeLog());
    float buffer[4] = {};
    EXPECT_EQ(kv::MP_FAIL, object.plugin->assignBuffer(3, buffer));
    EXPECT_EQ(kv::MP_OK, object.plugin->assignBuffer(6, buffer));
}

namespace {

struct ValueCase {
    const char* name;
    int32_t pin;
    std::vector<uint8_t> data;
    int32_t size;
    bool throughPointer; // data in a heap block of exactly data.size() bytes
    int32_t expected;    // Command: the new value; Flag: 1 or 0
};

// Command starts at 0x11223344, Flag at true.
const ValueCase valueCases[] = {
    {"int, 4 bytes", Command, {0x78, 0x56, 0x34, 0x12}, 4, false, 0x12345678},
    {"int, 2 bytes replace the low two", Command, {0xAA, 0xBB}, 2, false, 0x1122BBAA},
    {"int, 1 byte through a pointer", Command, {0xCC}, 1, true, 0x112233CC},
    {"int, size 0 keeps the value", Command, {0x01, 0x02, 0x03, 0x04}, 0, false, 0x11223344},
    {"int, negative size keeps the value", Command, {0x01, 0x02, 0x03, 0x04}, -4, false, 0x11223344},
    {"int, more bytes than the value", Command, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 100, false, 0x04030201},
    {"bool, 4 bytes holding 256", Flag, {0x00, 0x01, 0x00, 0x00}, 4, false, 1},
    {"bool, 1 byte holding 0", Flag, {0x00}, 1, false, 0},
    {"bool, 2 bytes read the first only", Flag, {0x00, 0x01}, 2, false, 0},
    {"bool, 1 byte through a pointer", Flag, {0x00}, 1, true, 0},
    {"bool, size 0 keeps the value", Flag, {0x00}, 0, false, 1},
};

} // namespace

TEST_F(RecorderTest, ValueEventsStoreTheirBytesBoundedBySizeAndTheValue)
{
    for (const ValueCase& c : valueCases) {
        SCOPED_TRACE(c.name);
        const int32_t start = 0x11223344;
        run(EventList().value(0, Command, start).boolValue(0, Flag, true).streamOn(0, Input));

        kv::HostEvent e{};
        e.time = 5;
        e.type = kv::ValueEvent;
        e.pinId = c.pin;
        e.size = c.size;
        std::vector<char> heap(c.data.begin(), c.data.end()); // ASan sees any read past it
        if (c.throughPointer)
            e.dataPointer = heap.data();
        else
            std::memcpy(e.inlineData, c.data.data(), c.data.size());
        EventList events;
        events.raw(e);

        // Each case still counts as a value event: updated, and handlePinChange runs.
        if (c.pin == Command)
            EXPECT_EQ(change(5, CommandUpdated | FlagTrue, c.expected), run(events));
        else
            EXPECT_EQ(change(5, FlagUpdated | (c.expected ? FlagTrue : 0)), run(events));
    }
}

TEST_F(RecorderTest, StreamEventsSetTheFlagCountTheInputAndKeepOneFrameToRender)
{
    chooseRenderAsleep();

    // Off for an input that is already static: no streaming change, but the countdown is
    // raised to 1, so the last span renders one frame before asking to sleep.
    EXPECT_EQ(change(0, InputStreamingChanged) + span(0, 1, true) + expect::sleepRequest(),
              run(EventList().streamOff(0, Input)));
    EXPECT_EQ(1, renderedFrames(0, 1));
    EXPECT_EQ(63, object->unwrittenFrames(Output, 1, blockFrames));

    // On: the input streams, the object wakes and renders its whole block unwrapped.
    EXPECT_EQ(span(0, 10, false) + change(10, InputStreamingChanged) + span(10, 54, true),
              run(EventList().streamOn(10, Input)));
    EXPECT_EQ(blockFrames, renderedFrames(0, blockFrames));
    EXPECT_EQ(span(0, 64, true), run());

    // A second On changes nothing but the flag.
    EXPECT_EQ(change(0, InputStreamingChanged) + span(0, 64, true), run(EventList().streamOn(0, Input)));
}

TEST_F(RecorderTest, OutputReportsGoToTheHostEveryTimeAndStaticAsksForACountdown)
{
    host.sleepCountdownValue = 3;
    // Static on a pin that is already static: countdown and report, no streaming change
    // (the empty routine stays behind the wrapper, which asks to sleep after 3 frames).
    EXPECT_EQ(change(0, CommandUpdated | InputStreamingChanged, OutputStatic) + expect::countdown(3) +
                  expect::streaming(0, Output, false) + expect::sleepRequest(),
              run(EventList().value(0, Command, OutputStatic)));

    // Streaming at the event's position: no countdown; the count makes the object wake.
    // (The input has had no streaming event yet, so its streamingChanged stays set.)
    EXPECT_EQ(change(7, CommandUpdated | InputStreamingChanged, OutputStreaming) + expect::streaming(7, Output, true),
              run(EventList().value(7, Command, OutputStreaming)));
    EXPECT_EQ("", run());

    // Streaming again is still reported.
    EXPECT_EQ(change(0, CommandUpdated | InputStreamingChanged, OutputStreaming) + expect::streaming(0, Output, true),
              run(EventList().value(0, Command, OutputStreaming)));
}
