// Audio base whose span routines render a frame count from spanStart on.
#pragma once

#include "Pins.h"

class MpBase2 : public MpPluginBase {
public:
    using SpanRoutine = void (MpBase2::*)(int32_t frames);

    MpBase2() = default;

    void process(int32_t frames, const kv::HostEvent* events) override;
    void handleStreamingChange(bool streaming) override;

    // Registers pins in declaration order: ids 0, 1, 2, ... (one past the largest id so far).
    void registerPin(MpPinBase& pin);

    // Chooses the routine that renders spans; the sleep wrapper stays in front while it is.
    void setSpanRoutine(SpanRoutine routine);
    template <class Module>
    void setSpanRoutine(void (Module::*routine)(int32_t))
    {
        setSpanRoutine(static_cast<SpanRoutine>(routine));
    }

    // allow: sleep whatever streams; otherwise never sleep.
    void allowSleep(bool allow);

    // Runs the chosen routine while counting the host's countdown down; asks to sleep when
    // it has run out in the last span of a block.
    void sleepWrapper(int32_t frames);

    // The routine of a new object: renders nothing.
    void emptySpanRoutine(int32_t) {}

    SpanRoutine currentSpanRoutine = &MpBase2::sleepWrapper;
    SpanRoutine chosenSpanRoutine = &MpBase2::emptySpanRoutine;

private:
    void renderSpan(int32_t frames)
    {
        if (canRender)
            (this->*currentSpanRoutine)(frames);
    }

    bool canRender = true;
};
