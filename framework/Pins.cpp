#include "Pins.h"

int32_t MpPinBase::publishValue(int32_t size, const void* data, int32_t position)
{
    gmpi::AudioHost* h = host();
    return h ? h->setPinValue(resolvePosition(position), id, size, data) : gmpi::MP_FAIL;
}

void AudioInPin::acceptEvent(const gmpi::HostEvent* e)
{
    if (e->type != gmpi::StreamOnEvent && e->type != gmpi::StreamOffEvent)
        return;
    streamingChanged = true;
    const bool s = e->type == gmpi::StreamOnEvent;
    if (s != streaming) {
        streaming = s;
        owner->handleStreamingChange(s);
    }
    if (!streaming && owner->sleepCountdown < 1)
        owner->sleepCountdown = 1;
}

void AudioInPin::clearEventFlags(const gmpi::HostEvent* e)
{
    if (e->type == gmpi::StreamOnEvent || e->type == gmpi::StreamOffEvent)
        streamingChanged = false;
}

int32_t AudioOutPin::reportStreaming(bool isStreaming, int32_t position)
{
    position = resolvePosition(position);
    if (isStreaming != streaming) {
        streaming = isStreaming;
        if (owner)
            owner->handleStreamingChange(isStreaming);
    }
    gmpi::AudioHost* h = host();
    if (!h)
        return gmpi::MP_FAIL;
    if (!streaming && owner)
        h->setSleepCountdown(&owner->sleepCountdown);
    return h->reportPinStreaming(position, id, streaming);
}
