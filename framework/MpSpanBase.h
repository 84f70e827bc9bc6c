// The block loop, span routine choice and sleep wrapper of the two audio bases, written once.
// The bases differ only in the form of their span routines: MpBase2's render a frame count from
// spanStart on, and spanStart follows the spans; MpBase's receive the offset of their span with
// the frame count, and spanStart holds the time of the events last delivered.
#pragma once

#include "Pins.h"

// Derived: MpBase or MpBase2, which supplies sleepWrapper. Args: what a span routine takes,
// (frames) or (offset, frames).
template <class Derived, class... Args>
class MpSpanBase : public MpPluginBase {
    static_assert(sizeof...(Args) == 1 || sizeof...(Args) == 2, "span routines take (frames) or (offset, frames)");

public:
    using SpanRoutine = void (Derived::*)(Args...);

    void process(int32_t frames, const kv::HostEvent* events) override;
    void handleStreamingChange(bool streaming) override;

    // Chooses the routine that renders spans; the sleep wrapper stays in front while it is.
    void setSpanRoutine(SpanRoutine routine);
    template <class Module>
    void setSpanRoutine(void (Module::*routine)(Args...))
    {
        setSpanRoutine(static_cast<SpanRoutine>(routine));
    }

    // allow: sleep whatever streams; otherwise never sleep.
    void allowSleep(bool allow);

    // The routine of a new object: renders nothing.
    void emptySpanRoutine(Args...) {}

    SpanRoutine currentSpanRoutine = &Derived::sleepWrapper;
    SpanRoutine chosenSpanRoutine = &Derived::emptySpanRoutine;

protected:
    MpSpanBase() = default;

    // The sleep wrapper's work over frames from position on: runs the chosen routine in pieces
    // while counting the host's countdown down, and asks to sleep when it has run out in the
    // last span of a block. spanStart is the same afterwards as before.
    void runWrapped(int32_t position, int32_t frames);

private:
    // Runs routine over frames from position on, in the routine's form.
    void run(SpanRoutine routine, int32_t position, int32_t frames);
    // Runs the pieces while sleeping is due; false once the span is done (slept or used up),
    // true when sleeping is no longer due and the rest (frames left) is for the chosen routine.
    bool runPieces(int32_t& position, int32_t& frames);

    // MpBase delivers a group of events at its own time, MpBase2 at the position reached.
    static constexpr bool routinesTakeOffset = sizeof...(Args) == 2;

    bool canRender = true;
};
