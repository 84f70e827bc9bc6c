/*
 * Implements the pin methods that reach the owner or host: publishing values at a resolved
 * position, and tracking streaming on audio inputs and outputs, which moves the owner's streaming
 * count and sleep countdown.
 */
#include "Pins.h"

int32_t MpPinBase::publishValue(int32_t size, const void* data, int32_t position)
{
    kv::AudioHost* h = host();
    return h ? h->setPinValue(resolvePosition(position), id, size, data) : kv::MP_FAIL;
}

void AudioInPin::acceptEvent(const kv::HostEvent* e)
{
    if (e->type != kv::StreamOnEvent && e->type != kv::StreamOffEvent)
        return;
    streamingChanged = true;
    const bool s = e->type == kv::StreamOnEvent;
    if (s != streaming) {
        streaming = s;
        owner->handleStreamingChange(s);
    }
    // Ensures at least one more frame is rendered before the sleep wrapper asks to sleep.
    if (!streaming && owner->sleepCountdown < 1)
        owner->sleepCountdown = 1;
}

void AudioInPin::clearEventFlags(const kv::HostEvent* e)
{
    if (e->type == kv::StreamOnEvent || e->type == kv::StreamOffEvent)
        streamingChanged = false;
}

int32_t AudioOutPin::reportStreaming(bool isStreaming, int32_t position)
{
    position = resolvePosition(position);
    // The owner's count moves only on a real change, so repeated reports do not skew it.
    if (isStreaming != streaming) {
        streaming = isStreaming;
        if (owner)
            owner->handleStreamingChange(isStreaming);
    }
    kv::AudioHost* h = host();
    if (!h)
        return kv::MP_FAIL;
    // Only a stopped output hands the host the countdown's address.
    if (!streaming && owner)
        h->setSleepCountdown(&owner->sleepCountdown);
    return h->reportPinStreaming(position, id, streaming);
}
