// Audio base whose span routines receive the buffer offset of their span with the frame count;
// spanStart holds the time of the events last delivered rather than the span's first frame.
#pragma once

#include "Pins.h"

class MpBase : public MpPluginBase {
public:
    using SpanRoutine = void (MpBase::*)(int32_t offset, int32_t frames);

    MpBase() = default;

    void process(int32_t frames, const kv::HostEvent* events) override;
    void handleStreamingChange(bool streaming) override;

    // Chooses the routine that renders spans; the sleep wrapper stays in front while it is.
    void setSpanRoutine(SpanRoutine routine);
    template <class Module>
    void setSpanRoutine(void (Module::*routine)(int32_t, int32_t))
    {
        setSpanRoutine(static_cast<SpanRoutine>(routine));
    }

    // Runs the chosen routine in pieces while counting the host's countdown down; asks to
    // sleep when it has run out in the last span of a block. Advances its own offset and
    // leaves spanStart alone.
    void sleepWrapper(int32_t offset, int32_t frames);

    // The routine of a new object: renders nothing.
    void emptySpanRoutine(int32_t, int32_t) {}

    SpanRoutine currentSpanRoutine = &MpBase::sleepWrapper;
    SpanRoutine chosenSpanRoutine = &MpBase::emptySpanRoutine;

private:
    void renderSpan(int32_t offset, int32_t frames)
    {
        if (canRender)
            (this->*currentSpanRoutine)(offset, frames);
    }

    bool canRender = true;
};
