#include "MpPluginBase.h"

#include "Pins.h"

MpPluginBase::~MpPluginBase()
{
    pinMap.clear();
    if (audioHost)
        audioHost->release();
    if (audioHostAux)
        audioHostAux->release();
}

int32_t MpPluginBase::queryInterface(const gmpi::Guid& iid, void** out)
{
    if (!out)
        return gmpi::MP_FAIL;
    *out = nullptr;
    if (iid == gmpi::IMpPlugin2::guid)
        *out = static_cast<gmpi::IMpPlugin2*>(this);
    else if (iid == gmpi::IMpPlugin::guid || iid == gmpi::IMpUnknown::guid)
        *out = static_cast<gmpi::IMpPlugin*>(this);
    else if (iid == gmpi::IMpLegacyInitialization::guid)
        *out = static_cast<gmpi::IMpLegacyInitialization*>(this);
    else
        return gmpi::MP_NOSUPPORT;
    addRef();
    return gmpi::MP_OK;
}

int32_t MpPluginBase::release()
{
    if (--refCount == 0) {
        delete this;
        return 0;
    }
    return refCount;
}

int32_t MpPluginBase::attachHost(gmpi::IMpUnknown* host)
{
    if (!host)
        return gmpi::MP_NOSUPPORT;

    // Hold the new interfaces before giving back the old ones: host may be the same object.
    void* aux = nullptr;
    host->queryInterface(gmpi::AudioHostAux::guid, &aux);
    void* audio = nullptr;
    const int32_t result = host->queryInterface(gmpi::AudioHost::guid, &audio);

    if (audioHostAux)
        audioHostAux->release();
    audioHostAux = static_cast<gmpi::AudioHostAux*>(aux);
    if (audioHost)
        audioHost->release();
    audioHost = static_cast<gmpi::AudioHost*>(audio);
    return result;
}

int32_t MpPluginBase::assignBuffer(int32_t pinId, float* buffer)
{
    MpPinBase* pin = findPin(pinId);
    if (!pin)
        return gmpi::MP_FAIL;
    const bool had = pin->hasBuffer();
    pin->assignBuffer(buffer);
    missingBuffers += (had ? 1 : 0) - (pin->hasBuffer() ? 1 : 0);
    return gmpi::MP_OK;
}

int32_t MpPluginBase::auxiliaryCall(int32_t selector, int32_t size, const void* data)
{
    if (auxiliaryCallGuard)
        return gmpi::MP_OK;
    auxiliaryCallGuard = true;
    const int32_t result = static_cast<gmpi::IMpPlugin2*>(this)->auxiliaryCall(selector, size, data);
    auxiliaryCallGuard = false;
    return result;
}

int32_t MpPluginBase::handlePinMessage(int32_t, const void*, int32_t) { return gmpi::MP_OK; }

int32_t MpPluginBase::receivePinMessage(int32_t pinId, const void* data, int32_t size)
{
    return handlePinMessage(pinId, data, size);
}

void MpPluginBase::handleBeginEvent()
{
    for (auto& entry : pinMap) {
        if (entry.second->direction() == gmpi::pinOut)
            entry.second->publishInitialState();
    }
}

void MpPluginBase::registerPinWithId(int32_t id, MpPinBase& pin)
{
    pin.id = id;
    pin.owner = this;
    // A second pin under a taken id keeps it but receives neither events nor a buffer.
    if (pinMap.emplace(id, &pin).second && !pin.hasBuffer())
        ++missingBuffers;
}

int32_t MpPluginBase::requestSleepCountdown()
{
    return audioHost ? audioHost->setSleepCountdown(&sleepCountdown) : gmpi::MP_FAIL;
}

int32_t MpPluginBase::requestSleep()
{
    return audioHost ? audioHost->requestSleep() : gmpi::MP_FAIL;
}

float MpPluginBase::querySampleRate()
{
    float rate = 0.0f;
    if (audioHost)
        audioHost->querySampleRate(&rate);
    return rate;
}

MpPinBase* MpPluginBase::findPin(int32_t id) const
{
    auto it = pinMap.find(id);
    return it == pinMap.end() ? nullptr : it->second;
}

const gmpi::HostEvent* MpPluginBase::deliverGroup(const gmpi::HostEvent* first, int32_t time, int32_t& budget)
{
    // The group: first, and the events directly after it that carry the same time
    // (an event earlier than the position reached joins the group at that position).
    const gmpi::HostEvent* end = first->next;
    int32_t count = 1;
    while (end && end->time == time && count < budget) {
        end = end->next;
        ++count;
    }
    budget -= count;

    auto isPinEvent = [](int32_t type) { return type >= gmpi::ValueEvent && type <= gmpi::MessageEvent; };

    bool changed = false;
    for (const gmpi::HostEvent* e = first; e != end; e = e->next) {
        if (e->type >= gmpi::ValueEvent && e->type <= gmpi::StreamOffEvent)
            changed = true;
        if (isPinEvent(e->type)) {
            if (MpPinBase* pin = findPin(e->pinId))
                pin->acceptEvent(e);
        }
    }
    for (const gmpi::HostEvent* e = first; e != end; e = e->next) {
        if (isPinEvent(e->type)) {
            if (MpPinBase* pin = findPin(e->pinId))
                pin->invokeCallback(e);
        } else if (e->type == gmpi::BeginEvent) {
            handleBeginEvent();
        }
    }
    if (changed)
        handlePinChange();
    for (const gmpi::HostEvent* e = first; e != end; e = e->next) {
        if (isPinEvent(e->type)) {
            if (MpPinBase* pin = findPin(e->pinId))
                pin->clearEventFlags(e);
        }
    }
    return budget > 0 ? end : nullptr;
}
