// The test host's audio side: AudioHost and AudioHostAux with a log of every call.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/AudioHost.h"

namespace kvtest {

struct HostCall {
    enum Kind { SetPinValue, ReportStreaming, RequestSleep, SetSleepCountdown, QuerySampleRate };
    HostCall() = default;
    explicit HostCall(Kind k) : kind(k) {}
    Kind kind = SetPinValue;
    int32_t position = 0;
    int32_t pinId = 0;
    std::vector<uint8_t> bytes; // SetPinValue: the value's bytes
    bool streaming = false;     // ReportStreaming
    int32_t countdown = 0;      // SetSleepCountdown: the value written

    int32_t intValue() const
    {
        int32_t v = 0;
        std::memcpy(&v, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
        return v;
    }
    std::string describe() const;
};

class AudioTestHost : public kv::AudioHost, public kv::AudioHostAux {
public:
    // What the host hands out; switch off to play a host that lacks an interface.
    bool offerAudioHost = true;
    bool offerAux = true;
    float sampleRate = 48000.0f;
    // Written into the object's countdown by setSleepCountdown.
    int32_t sleepCountdownValue = 0;

    std::vector<HostCall> log;
    int32_t references = 0; // references the objects hold on this host

    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    int32_t addRef() override { return ++references; }
    int32_t release() override { return --references; }

    int32_t setPinValue(int32_t position, int32_t pinId, int32_t size, const void* data) override;
    int32_t reportPinStreaming(int32_t position, int32_t pinId, bool streaming) override;
    int32_t requestSleep() override;
    int32_t reservedSlot6() override { return kv::MP_OK; }
    int32_t setSleepCountdown(int32_t* countdown) override;
    int32_t querySampleRate(float* rate) override;

    // The host as the IMpUnknown handed to attachHost.
    kv::IMpUnknown* unknown() { return static_cast<kv::AudioHost*>(this); }

    // Log filters.
    std::vector<HostCall> calls(HostCall::Kind kind) const;
    int count(HostCall::Kind kind) const { return static_cast<int>(calls(kind).size()); }
    std::string describeLog() const;
    void clear() { log.clear(); }
};

} // namespace kvtest
