// The scriptable "Test-Module" recorder of KvTestModules, driven block by block.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/AudioObject.h"
#include "host/HostLog.h"

namespace kvtest {

// Pin ids of the recorder, in its declaration order.
// Variant also echoes each command value that arrives.
enum RecorderPin : int32_t { Command = 0, Flag, Input, Output, Spans, Changes, Variant, Echo = Variant };

// Command values that script the recorder's base from handlePinChange.
enum RecorderScript : int32_t {
    RenderRoutine = 1,
    EmptyRoutine = 2,
    SleepAllowed = 3,
    SleepForbidden = 4,
    OutputStreaming = 5,
    OutputStatic = 6,
    AskCountdown = 7,
};

// handlePinChange publishes this mask on Changes.
enum ChangeMask : int32_t { CommandUpdated = 1, FlagUpdated = 2, InputStreamingChanged = 4, FlagTrue = 8 };

// A span of n frames publishes n * 2 + inLastSpan on Spans at the span's start.
inline std::string span(int32_t position, int32_t frames, bool last)
{
    return expect::pinValue(position, Spans, frames * 2 + (last ? 1 : 0));
}
// What one handlePinChange sends: the mask, and the command's value when it was updated.
inline std::string change(int32_t position, int32_t mask, int32_t command = 0)
{
    return expect::pinValue(position, Changes, mask) +
           ((mask & CommandUpdated) ? expect::pinValue(position, Echo, command) : std::string());
}

class RecorderTest : public ::testing::Test {
protected:
    static constexpr int32_t blockFrames = 64;

    void SetUp() override
    {
        object = std::make_unique<AudioObject>("KvTestModules", u"Test-Module", host);
        ASSERT_TRUE(object->ok());
        object->setupBuffers({intIn, boolIn, audioIn, audioOut, intOut, intOut, intOut}, blockFrames);
        ASSERT_EQ(kv::MP_OK, object->prepare());
        // Input sample i holds 1000 + i, so the output (input + position) shows which frames ran.
        for (int32_t i = 0; i < blockFrames; ++i)
            object->buffer(Input)[i] = 1000.0f + static_cast<float>(i);
    }

    // One block; returns the host calls it made.
    std::string run(const EventList& events, int32_t frames = blockFrames)
    {
        host.clear();
        object->process(frames, events);
        return host.describeLog();
    }
    std::string run(int32_t frames = blockFrames) { return run(EventList(), frames); }

    // The render routine chosen with the input streaming: the object renders unwrapped.
    void wake()
    {
        run(EventList().value(0, Command, RenderRoutine).streamOn(0, Input));
    }
    // The render routine chosen behind the sleep wrapper, with the countdown used up.
    void chooseRenderAsleep()
    {
        ASSERT_EQ(change(0, CommandUpdated | InputStreamingChanged, RenderRoutine) + expect::sleepRequest(),
                  run(EventList().value(0, Command, RenderRoutine)));
    }

    // Frames [from, to) of the output that the render routine wrote (input + position).
    int32_t renderedFrames(int32_t from, int32_t to)
    {
        int32_t n = 0;
        for (int32_t i = from; i < to; ++i)
            n += object->buffer(Output)[i] == 1000.0f + 2.0f * static_cast<float>(i) ? 1 : 0;
        return n;
    }

    AudioTestHost host;
    std::unique_ptr<AudioObject> object;
};

} // namespace kvtest
