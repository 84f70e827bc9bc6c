// Span routines behind the sleep wrapper: the streaming count, the host's countdown and the
// request to sleep.
#include "Recorder.h"

using namespace kvtest;

TEST_F(RecorderTest, NewObjectAsksToSleepInItsFirstBlockWithoutRendering)
{
    chooseRenderAsleep();
    EXPECT_EQ(blockFrames, object->unwrittenFrames(Output, 0, blockFrames));
    EXPECT_EQ(expect::sleepRequest(), run());
}

TEST_F(RecorderTest, CountdownOfHundredRendersSixtyFourThenThirtySixAndSleeps)
{
    chooseRenderAsleep();
    host.sleepCountdownValue = 100;
    EXPECT_EQ(change(0, CommandUpdated | InputStreamingChanged, AskCountdown) + expect::countdown(100) + span(0, 64, true),
              run(EventList().value(0, Command, AskCountdown)));
    EXPECT_EQ(blockFrames, renderedFrames(0, blockFrames));

    EXPECT_EQ(span(0, 36, true) + expect::sleepRequest(), run());
    EXPECT_EQ(36, renderedFrames(0, 36));
    EXPECT_EQ(28, object->unwrittenFrames(Output, 36, blockFrames));

    EXPECT_EQ(expect::sleepRequest(), run());
}

TEST_F(RecorderTest, SpanEndingAtAnEventReloadsTheCountdownAndTheLastSpanSleepsAtOnce)
{
    chooseRenderAsleep();
    EXPECT_EQ(span(0, 10, false) + change(10, FlagUpdated | InputStreamingChanged | FlagTrue) + expect::sleepRequest(),
              run(EventList().boolValue(10, Flag, true)));
    EXPECT_EQ(10, renderedFrames(0, 10));
    EXPECT_EQ(54, object->unwrittenFrames(Output, 10, blockFrames));

    // An event at the block end: the whole block is a span that ends at an event.
    EXPECT_EQ(span(0, 64, false), run(EventList().boolValue(64, Flag, false)));
    EXPECT_EQ(blockFrames, renderedFrames(0, blockFrames));
}

TEST_F(RecorderTest, SetSpanRoutineReplacesTheRunningRoutineOnlyWhenUnwrapped)
{
    // Behind the wrapper (shown by chooseRenderAsleep); once the input streams it runs alone.
    chooseRenderAsleep();
    EXPECT_EQ(change(0, InputStreamingChanged) + span(0, 64, true), run(EventList().streamOn(0, Input)));

    // Unwrapped, a new choice runs at once: nothing rendered, and no wrapper to ask for sleep.
    EXPECT_EQ(change(0, CommandUpdated, EmptyRoutine), run(EventList().value(0, Command, EmptyRoutine)));
    EXPECT_EQ(blockFrames, object->unwrittenFrames(Output, 0, blockFrames));
    EXPECT_EQ("", run());
}

TEST_F(RecorderTest, ForbiddingSleepLetsTheWrapperRemoveItself)
{
    chooseRenderAsleep();
    EXPECT_EQ(change(0, CommandUpdated | InputStreamingChanged, SleepForbidden) + span(0, 64, true),
              run(EventList().value(0, Command, SleepForbidden)));
    EXPECT_EQ(span(0, 64, true), run());
    // Streaming changes while sleeping is forbidden keep the routine unwrapped.
    EXPECT_EQ(change(0, InputStreamingChanged) + span(0, 64, true), run(EventList().streamOn(0, Input)));
    EXPECT_EQ(change(0, InputStreamingChanged) + span(0, 64, true), run(EventList().streamOff(0, Input)));
}

TEST_F(RecorderTest, AllowingSleepPutsTheWrapperInFrontWhateverStreams)
{
    wake();
    EXPECT_EQ(change(0, CommandUpdated, SleepAllowed) + expect::sleepRequest(),
              run(EventList().value(0, Command, SleepAllowed)));
    // Another streaming change keeps the wrapper in front.
    host.sleepCountdownValue = 20;
    EXPECT_EQ(change(0, CommandUpdated, OutputStreaming) + expect::streaming(0, Output, true) + expect::sleepRequest(),
              run(EventList().value(0, Command, OutputStreaming)));
    EXPECT_EQ(change(0, CommandUpdated, OutputStatic) + expect::countdown(20) + expect::streaming(0, Output, false) +
                  span(0, 20, true) + expect::sleepRequest(),
              run(EventList().value(0, Command, OutputStatic)));
}

TEST_F(RecorderTest, ObjectStaysAwakeWhileAnyAudioPinStreams)
{
    wake(); // input streaming: count 1
    EXPECT_EQ(change(0, CommandUpdated, OutputStreaming) + expect::streaming(0, Output, true) + span(0, 64, true),
              run(EventList().value(0, Command, OutputStreaming)));
    // Count 2, then 1: the routine stays installed.
    EXPECT_EQ(change(0, CommandUpdated, OutputStatic) + expect::countdown(0) + expect::streaming(0, Output, false) +
                  span(0, 64, true),
              run(EventList().value(0, Command, OutputStatic)));
    // Count 0: the wrapper returns; the input's end keeps one frame to render.
    EXPECT_EQ(change(0, InputStreamingChanged) + span(0, 1, true) + expect::sleepRequest(),
              run(EventList().streamOff(0, Input)));
}
