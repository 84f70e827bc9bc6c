// Audio-side pins: audio buffers with a streaming flag, and bool or int control values.
#pragma once

#include <cstring>
#include <type_traits>

#include "MpPluginBase.h"

class MpPinBase {
public:
    MpPinBase() = default;
    MpPinBase(const MpPinBase&) = delete;
    MpPinBase& operator=(const MpPinBase&) = delete;
    virtual ~MpPinBase() = default;

    virtual void assignBuffer(float* buffer) = 0;
    virtual void acceptEvent(const kv::HostEvent*) {}
    // No pin of these modules has a callback; events reach modules through handlePinChange.
    virtual void invokeCallback(const kv::HostEvent*) {}
    virtual void clearEventFlags(const kv::HostEvent*) {}
    virtual int32_t typeCode() const = 0;
    virtual int32_t direction() const = 0;
    virtual void publishInitialState() = 0;
    virtual bool isAudio() const { return false; }
    virtual bool hasBuffer() const { return true; }

    // AudioHost::setPinValue at position (-1: the owner's spanStart); MP_FAIL without a host.
    int32_t publishValue(int32_t size, const void* data, int32_t position = -1);

    int32_t id = -1;
    MpPluginBase* owner = nullptr;

protected:
    int32_t resolvePosition(int32_t position) const { return position == -1 && owner ? owner->spanStart : position; }
    kv::AudioHost* host() const { return owner ? owner->audioHost : nullptr; }
};

class MpAudioPinBase : public MpPinBase {
public:
    void assignBuffer(float* b) override { buffer = b; }
    int32_t typeCode() const override { return kv::pinTypeAudio; }
    bool isAudio() const override { return true; }
    bool hasBuffer() const override { return buffer != nullptr; }

    float* buffer = nullptr;
    bool streaming = false;
};

class AudioInPin : public MpAudioPinBase {
public:
    int32_t direction() const override { return kv::pinIn; }
    void acceptEvent(const kv::HostEvent* e) override;
    void clearEventFlags(const kv::HostEvent* e) override;
    void publishInitialState() override {}

    bool streamingChanged = true;
};

class AudioOutPin : public MpAudioPinBase {
public:
    int32_t direction() const override { return kv::pinOut; }
    void publishInitialState() override { reportStreaming(true, -1); }

    // Tells the host the pin streams, or holds a constant from position (-1: spanStart) on.
    int32_t reportStreaming(bool isStreaming, int32_t position = -1);
};

template <typename T, int32_t TypeCode>
class MpControlPinBase : public MpPinBase {
    static_assert(std::is_same<T, bool>::value || std::is_same<T, int32_t>::value, "bool or int32 values only");

public:
    void assignBuffer(float*) override {}
    int32_t typeCode() const override { return TypeCode; }

    void acceptEvent(const kv::HostEvent* e) override
    {
        if (e->type != kv::ValueEvent)
            return;
        storeRaw(e->size, e->dataPointer ? static_cast<const void*>(e->dataPointer) : e->inlineData);
        updated = true;
    }
    void clearEventFlags(const kv::HostEvent* e) override
    {
        if (e->type == kv::ValueEvent)
            updated = false;
    }
    void publishInitialState() override { publishValue(byteSize(), rawData(), -1); }

    // Takes an incoming value; never reads past size. A size of 0 or less keeps the value.
    void storeRaw(int32_t size, const void* data)
    {
        if (size <= 0 || !data)
            return;
        if constexpr (std::is_same<T, bool>::value) {
            if (size == 4) {
                int32_t word;
                std::memcpy(&word, data, 4);
                value = word != 0;
            } else {
                value = *static_cast<const unsigned char*>(data) != 0;
            }
        } else {
            // Fewer bytes than the value replace only its low bytes.
            std::memcpy(&value, data, size < 4 ? static_cast<size_t>(size) : 4u);
        }
    }
    int32_t byteSize() const { return std::is_same<T, bool>::value ? 1 : 4; }
    const void* rawData() const { return &value; }

    T value{};
    bool updated = false;
};

template <typename T, int32_t Direction, int32_t TypeCode>
class MpControlPin : public MpControlPinBase<T, TypeCode> {
public:
    int32_t direction() const override { return Direction; }

    // Output pins: send the current value at position (-1: spanStart).
    int32_t sendValue(int32_t position = -1) { return this->publishValue(this->byteSize(), this->rawData(), position); }
};

using BoolInPin = MpControlPin<bool, kv::pinIn, kv::pinTypeBool>;
using IntInPin = MpControlPin<int32_t, kv::pinIn, kv::pinTypeInt>;
using IntSelectorInPin = MpControlPin<int32_t, kv::pinIn, kv::pinTypeIntSelector>;
using IntOutPin = MpControlPin<int32_t, kv::pinOut, kv::pinTypeInt>;
