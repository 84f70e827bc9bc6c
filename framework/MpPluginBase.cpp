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

int32_t MpPluginBase::queryInterface(const kv::Guid& iid, void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    if (iid == kv::IMpPlugin2::guid)
        *out = static_cast<kv::IMpPlugin2*>(this);
    else if (iid == kv::IMpPlugin::guid || iid == kv::IMpUnknown::guid)
        *out = static_cast<kv::IMpPlugin*>(this);
    else if (iid == kv::IMpLegacyInitialization::guid)
        *out = static_cast<kv::IMpLegacyInitialization*>(this);
    else
        return kv::MP_NOSUPPORT;
    addRef();
    return kv::MP_OK;
}

int32_t MpPluginBase::release()
{
    if (--refCount == 0) {
        delete this;
        return 0;
    }
    return refCount;
}

int32_t MpPluginBase::attachHost(kv::IMpUnknown* host)
{
    if (!host)
        return kv::MP_NOSUPPORT;

    // Hold the new interfaces before giving back the old ones: host may be the same object.
    void* aux = nullptr;
    host->queryInterface(kv::AudioHostAux::guid, &aux);
    void* audio = nullptr;
    const int32_t result = host->queryInterface(kv::AudioHost::guid, &audio);

    if (audioHostAux)
        audioHostAux->release();
    audioHostAux = static_cast<kv::AudioHostAux*>(aux);
    if (audioHost)
        audioHost->release();
    audioHost = static_cast<kv::AudioHost*>(audio);
    return result;
}

int32_t MpPluginBase::assignBuffer(int32_t pinId, float* buffer)
{
    MpPinBase* pin = findPin(pinId);
    if (!pin)
        return kv::MP_FAIL;
    const bool had = pin->hasBuffer();
    pin->assignBuffer(buffer);
    missingBuffers += (had ? 1 : 0) - (pin->hasBuffer() ? 1 : 0);
    return kv::MP_OK;
}

// Both interfaces reach this one body, which hands the call to the other interface; that lands
// here again and stops at the guard, so with no override anywhere every call answers 0.
int32_t MpPluginBase::auxiliaryCall(int32_t selector, int32_t size, const void* data)
{
    if (auxiliaryCallGuard)
        return kv::MP_OK;
    auxiliaryCallGuard = true;
    const int32_t result = static_cast<kv::IMpPlugin2*>(this)->auxiliaryCall(selector, size, data);
    auxiliaryCallGuard = false;
    return result;
}

int32_t MpPluginBase::handlePinMessage(int32_t, const void*, int32_t) { return kv::MP_OK; }

int32_t MpPluginBase::receivePinMessage(int32_t pinId, const void* data, int32_t size)
{
    return handlePinMessage(pinId, data, size);
}

void MpPluginBase::handleBeginEvent()
{
    for (auto& entry : pinMap) {
        if (entry.second->direction() == kv::pinOut)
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
    return audioHost ? audioHost->setSleepCountdown(&sleepCountdown) : kv::MP_FAIL;
}

int32_t MpPluginBase::requestSleep()
{
    return audioHost ? audioHost->requestSleep() : kv::MP_FAIL;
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

const kv::HostEvent* MpPluginBase::deliverGroup(const kv::HostEvent* first, int32_t time, int32_t& budget)
{
    // The group: first, and the events directly after it that carry the same time
    // (an event earlier than the position reached joins the group at that position).
    const kv::HostEvent* end = first->next;
    int32_t count = 1;
    while (end && end->time == time && count < budget) {
        end = end->next;
        ++count;
    }
    budget -= count;

    auto isPinEvent = [](int32_t type) { return type >= kv::ValueEvent && type <= kv::MessageEvent; };

    bool changed = false;
    for (const kv::HostEvent* e = first; e != end; e = e->next) {
        if (e->type >= kv::ValueEvent && e->type <= kv::StreamOffEvent)
            changed = true;
        if (isPinEvent(e->type)) {
            if (MpPinBase* pin = findPin(e->pinId))
                pin->acceptEvent(e);
        }
    }
    for (const kv::HostEvent* e = first; e != end; e = e->next) {
        if (isPinEvent(e->type)) {
            if (MpPinBase* pin = findPin(e->pinId))
                pin->invokeCallback(e);
        } else if (e->type == kv::BeginEvent) {
            handleBeginEvent();
        }
    }
    if (changed)
        handlePinChange();
    for (const kv::HostEvent* e = first; e != end; e = e->next) {
        if (isPinEvent(e->type)) {
            if (MpPinBase* pin = findPin(e->pinId))
                pin->clearEventFlags(e);
        }
    }
    return budget > 0 ? end : nullptr;
}
