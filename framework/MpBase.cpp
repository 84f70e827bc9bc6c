#include "MpBase.h"

void MpBase::process(int32_t frames, const kv::HostEvent* events)
{
    spanStart = 0;
    if (frames < 0)
        return;
    // A block in which an audio pin lacks its buffer still takes its events but renders nothing.
    canRender = buffersAssigned();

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
        // Set also for an event earlier than the position reached: its group acts at its own time.
        spanStart = time;
        e = deliverGroup(e, time, budget);
    }
    renderSpan(position, frames - position);
}

void MpBase::handleStreamingChange(bool streaming)
{
    streamingPinCount += streaming ? 1 : -1;
    if (streamingPinCount != 0 && sleepMode != 1)
        currentSpanRoutine = chosenSpanRoutine;
    else
        currentSpanRoutine = &MpBase::sleepWrapper;
}

void MpBase::setSpanRoutine(SpanRoutine routine)
{
    if (currentSpanRoutine == chosenSpanRoutine)
        currentSpanRoutine = routine;
    chosenSpanRoutine = routine;
}

void MpBase::sleepWrapper(int32_t offset, int32_t frames)
{
    int32_t n = frames;
    while (sleepDue()) {
        if (sleepCountdown < 1) {
            if (inLastSpan) {
                requestSleep();
                return;
            }
            sleepCountdown = n;
        }
        if (n <= 0)
            return;
        const int32_t k = sleepCountdown < n ? sleepCountdown : n;
        sleepCountdown -= k;
        n -= k;
        (this->*chosenSpanRoutine)(offset, k);
        offset += k;
    }
    currentSpanRoutine = chosenSpanRoutine;
    if (n > 0)
        (this->*chosenSpanRoutine)(offset, n);
}
