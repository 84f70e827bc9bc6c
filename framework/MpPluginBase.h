// Base of every audio object: the host-facing interfaces, reference count, host attachment,
// the pin map and the per-block fields that pins, block processing and sleeping share.
#pragma once

#include <map>
#include <new>

#include "api/AudioHost.h"
#include "api/AudioPlugin.h"
#include "RefCount.h"

class MpPinBase;

class MpPluginBase : public kv::IMpPlugin,
                     public kv::IMpPlugin2,
                     public kv::IoldSchoolInitialisation,
                     public kv::IMpLegacyInitialization {
public:
    MpPluginBase() = default;
    MpPluginBase(const MpPluginBase&) = delete;
    MpPluginBase& operator=(const MpPluginBase&) = delete;

    // IMpUnknown, shared by every interface of the object.
    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    int32_t addRef() override { return addReference(refCount); }
    int32_t release() override { return releaseReference(refCount, this); }

    int32_t attachHost(kv::IMpUnknown* host) override;
    int32_t prepare() override { return kv::MP_OK; }
    int32_t assignBuffer(int32_t pinId, float* buffer) override;
    int32_t auxiliaryCall(int32_t selector, int32_t size, const void* data) override;

    virtual ~MpPluginBase();
    virtual int32_t handlePinMessage(int32_t pinId, const void* data, int32_t size);
    virtual int32_t receivePinMessage(int32_t pinId, const void* data, int32_t size);
    virtual void handlePinChange() {}
    virtual void handleStreamingChange(bool streaming) = 0;
    virtual void handleBeginEvent();

    void registerPinWithId(int32_t id, MpPinBase& pin);

    // Host calls that tolerate a missing AudioHost: nothing is sent and MP_FAIL returned.
    int32_t requestSleepCountdown();
    int32_t requestSleep();

    // Zeroes rate first; leaves 0 when there is no host or it does not answer.
    float querySampleRate();

    // For create callbacks: a new object's chosen interface with its one reference, or null.
    template <class Module, class Interface = kv::IMpPlugin2>
    static kv::IMpUnknown* createInstanceOf()
    {
        auto* module = new (std::nothrow) Module();
        return module ? static_cast<Interface*>(module) : nullptr;
    }

    int32_t refCount = 1;
    kv::AudioHost* audioHost = nullptr;
    kv::AudioHostAux* audioHostAux = nullptr;
    std::map<int32_t, MpPinBase*> pinMap;
    int32_t spanStart = 0;
    int32_t sleepCountdown = 0;
    int32_t streamingPinCount = 0;
    int32_t sleepMode = -1; // -1 sleep when nothing streams, 1 sleep regardless, 0 never
    bool inLastSpan = true;
    bool auxiliaryCallGuard = false;

protected:
    // True when sleeping may be due by the object's mode and streaming count.
    bool sleepDue() const { return sleepMode == 1 || (sleepMode == -1 && streamingPinCount == 0); }

    // The three passes over one group of events at one time stamp; shared by both block loops.
    // Returns the first event after the group.
    const kv::HostEvent* deliverGroup(const kv::HostEvent* first, int32_t time, int32_t& budget);

    // True when every audio pin has a buffer, so a span may be rendered.
    bool buffersAssigned() const { return missingBuffers == 0; }

    // Upper bound of events read per block, so a cyclic list cannot hang the object.
    static constexpr int32_t maxEventsPerBlock = 1 << 20;

private:
    MpPinBase* findPin(int32_t id) const;
    int32_t missingBuffers = 0; // audio pins in pinMap still without a buffer
};
