// The member definitions of MpSpanBase, for the one source of each base that instantiates it
// (MpBase.cpp, MpBase2.cpp), so a module file links the code of the base it uses only.
#pragma once

#include "MpSpanBase.h"

template <class Derived, class... Args>
void MpSpanBase<Derived, Args...>::process(int32_t frames, const kv::HostEvent* events)
{
    spanStart = 0;
    if (frames < 0)
        return;
    // A block in which an audio pin lacks its buffer still takes its events but renders nothing.
    canRender = buffersAssigned();
    auto renderSpan = [this](int32_t position, int32_t count) {
        if (canRender)
            run(currentSpanRoutine, position, count);
    };

    int32_t position = 0; // first frame not yet rendered
    int32_t budget = maxEventsPerBlock;
    for (const kv::HostEvent* e = events; e;) {
        // A time before the block start counts as its first frame, so no pin reports a
        // position outside the block.
        const int32_t time = e->time < 0 ? 0 : e->time;
        if (time > position) {
            // A time at or past the block end renders up to the end only, as a span that ends
            // at an event, and the events from there on are not delivered.
            const bool pastEnd = time >= frames;
            const int32_t d = (pastEnd ? frames : time) - position;
            inLastSpan = false;
            renderSpan(position, d);
            inLastSpan = true;
            if (pastEnd)
                return;
            position = time;
        } else if (position == frames) {
            break; // a 0-frame block: every time is at its end, nothing is delivered
        }
        // An event earlier than the position reached: MpBase delivers its group at its own
        // time, MpBase2 at the position (with the events after it that carry that position).
        spanStart = routinesTakeOffset ? time : position;
        e = deliverGroup(e, spanStart, budget);
    }
    renderSpan(position, frames - position);
}

template <class Derived, class... Args>
void MpSpanBase<Derived, Args...>::handleStreamingChange(bool streaming)
{
    streamingPinCount += streaming ? 1 : -1;
    if (streamingPinCount != 0 && sleepMode != 1)
        currentSpanRoutine = chosenSpanRoutine;
    else
        currentSpanRoutine = &Derived::sleepWrapper;
}

template <class Derived, class... Args>
void MpSpanBase<Derived, Args...>::setSpanRoutine(SpanRoutine routine)
{
    if (currentSpanRoutine == chosenSpanRoutine)
        currentSpanRoutine = routine;
    chosenSpanRoutine = routine;
}

template <class Derived, class... Args>
void MpSpanBase<Derived, Args...>::allowSleep(bool allow)
{
    if (allow) {
        sleepMode = 1;
        currentSpanRoutine = &Derived::sleepWrapper;
    } else {
        sleepMode = 0;
    }
}

template <class Derived, class... Args>
void MpSpanBase<Derived, Args...>::run(SpanRoutine routine, int32_t position, int32_t frames)
{
    Derived& self = static_cast<Derived&>(*this);
    if constexpr (routinesTakeOffset) {
        (self.*routine)(position, frames);
    } else {
        spanStart = position;
        (self.*routine)(frames);
    }
}

template <class Derived, class... Args>
bool MpSpanBase<Derived, Args...>::runPieces(int32_t& position, int32_t& frames)
{
    while (sleepDue()) {
        if (sleepCountdown < 1) {
            if (inLastSpan) {
                requestSleep();
                return false;
            }
            sleepCountdown = frames;
        }
        if (frames <= 0)
            return false;
        const int32_t k = sleepCountdown < frames ? sleepCountdown : frames;
        sleepCountdown -= k;
        frames -= k;
        run(chosenSpanRoutine, position, k);
        position += k;
    }
    return true;
}

template <class Derived, class... Args>
void MpSpanBase<Derived, Args...>::runWrapped(int32_t position, int32_t frames)
{
    const int32_t savedSpanStart = spanStart;
    if (runPieces(position, frames)) {
        currentSpanRoutine = chosenSpanRoutine;
        if (frames > 0)
            run(chosenSpanRoutine, position, frames);
    }
    spanStart = savedSpanStart;
}
