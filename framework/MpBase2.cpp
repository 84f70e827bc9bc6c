#include "MpBase2.h"

void MpBase2::registerPin(MpPinBase& pin)
{
    const int32_t id = pinMap.empty() ? 0 : pinMap.rbegin()->first + 1;
    registerPinWithId(id, pin);
}

void MpBase2::process(int32_t frames, const kv::HostEvent* events)
{
    spanStart = 0;
    if (frames < 0)
        return;
    // A block in which an audio pin lacks its buffer still takes its events but renders nothing.
    canRender = buffersAssigned();

    int32_t remaining = frames;
    int32_t budget = maxEventsPerBlock;
    for (const kv::HostEvent* e = events; e;) {
        if (e->time > spanStart) { // an earlier time is delivered at spanStart, rendering nothing
            // A time at or past the block end renders up to the end only, as a span that ends
            // at an event, and the events from there on are not delivered.
            const bool pastEnd = e->time >= frames;
            const int32_t d = pastEnd ? remaining : e->time - spanStart; // spanStart <= time < frames: no overflow
            inLastSpan = false;
            renderSpan(d);
            inLastSpan = true;
            if (pastEnd)
                return;
            remaining -= d;
            spanStart += d;
        } else if (remaining == 0) {
            break; // a 0-frame block: every time is at its end, nothing is delivered
        }
        e = deliverGroup(e, spanStart, budget);
    }
    renderSpan(remaining);
}

void MpBase2::handleStreamingChange(bool streaming)
{
    streamingPinCount += streaming ? 1 : -1;
    if (streamingPinCount != 0 && sleepMode != 1)
        currentSpanRoutine = chosenSpanRoutine;
    else
        currentSpanRoutine = &MpBase2::sleepWrapper;
}

void MpBase2::setSpanRoutine(SpanRoutine routine)
{
    if (currentSpanRoutine == chosenSpanRoutine)
        currentSpanRoutine = routine;
    chosenSpanRoutine = routine;
}

void MpBase2::allowSleep(bool allow)
{
    if (allow) {
        sleepMode = 1;
        currentSpanRoutine = &MpBase2::sleepWrapper;
    } else {
        sleepMode = 0;
    }
}

void MpBase2::sleepWrapper(int32_t frames)
{
    const int32_t savedSpanStart = spanStart;
    int32_t n = frames;
    while (sleepDue()) {
        if (sleepCountdown < 1) {
            if (inLastSpan) {
                requestSleep();
                spanStart = savedSpanStart;
                return;
            }
            sleepCountdown = n;
        }
        if (n <= 0) {
            spanStart = savedSpanStart;
            return;
        }
        const int32_t k = sleepCountdown < n ? sleepCountdown : n;
        sleepCountdown -= k;
        n -= k;
        (this->*chosenSpanRoutine)(k);
        spanStart += k;
    }
    currentSpanRoutine = chosenSpanRoutine;
    if (n > 0)
        (this->*chosenSpanRoutine)(n);
    spanStart = savedSpanStart;
}
