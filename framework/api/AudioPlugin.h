// Audio plug-in interfaces and the host's per-block event list.
#pragma once

#include <cstddef>

#include "Unknown.h"

namespace kv {

// One host event; the host owns the list and keeps it valid for one process() call.
struct HostEvent {
    int32_t time;              // frame offset within the block
    int32_t type;              // EventType
    int32_t pinId;
    int32_t size;              // byte count of the data
    char inlineData[8];        // the data when dataPointer is null
    const char* dataPointer;   // the data, or null
    const HostEvent* next;     // null after the last event
};
static_assert(offsetof(HostEvent, time) == 0, "HostEvent layout");
static_assert(offsetof(HostEvent, type) == 4, "HostEvent layout");
static_assert(offsetof(HostEvent, pinId) == 8, "HostEvent layout");
static_assert(offsetof(HostEvent, size) == 12, "HostEvent layout");
static_assert(offsetof(HostEvent, inlineData) == 16, "HostEvent layout");
static_assert(offsetof(HostEvent, dataPointer) == 24, "HostEvent layout");
static_assert(offsetof(HostEvent, next) == 32, "HostEvent layout");
static_assert(sizeof(HostEvent) == 40, "HostEvent layout");

enum EventType : int32_t {
    ValueEvent = 100,
    StreamOnEvent = 101,
    StreamOffEvent = 102,
    MessageEvent = 103,
    BeginEvent = 104,
};

// Pin type codes and directions as the host's module description holds them.
enum PinType : int32_t {
    pinTypeIntSelector = 0,
    pinTypeWideText = 1,
    pinTypeBool = 4,
    pinTypeAudio = 5,
    pinTypeFloat = 6,
    pinTypeInt = 8,
};
enum PinDirection : int32_t { pinIn = 0, pinOut = 1 };

struct IMpPlugin : IMpUnknown {
    static constexpr Guid guid = {0x2B0DFC7E, 0xA539, 0x49CD, {0xB7, 0x2D, 0x32, 0xFF, 0x9D, 0xF0, 0xD9, 0xE4}};

    // Host -> plug-in, before processing; modules read the sample rate here.
    virtual int32_t prepare() = 0;
    // Host -> plug-in, between blocks. MP_FAIL for an id no pin has.
    virtual int32_t assignBuffer(int32_t pinId, float* buffer) = 0;
    // Host -> plug-in, audio thread, once per block after prepare().
    // events: time-ordered list valid for this call only, or null.
    virtual void process(int32_t frames, const HostEvent* events) = 0;
    // Reserved pass-through; always MP_OK.
    virtual int32_t auxiliaryCall(int32_t selector, int32_t size, const void* data) = 0;
};

struct IMpPlugin2 : IMpUnknown {
    static constexpr Guid guid = {0x1E07E3E8, 0x8118, 0x457F, {0xA6, 0x3C, 0xD4, 0xF2, 0x82, 0xA0, 0xF5, 0x19}};

    // Queries AudioHostAux then AudioHost from host; returns the AudioHost query's result.
    virtual int32_t attachHost(IMpUnknown* host) = 0;
    virtual int32_t prepare() = 0;
    virtual int32_t assignBuffer(int32_t pinId, float* buffer) = 0;
    virtual void process(int32_t frames, const HostEvent* events) = 0;
    virtual int32_t auxiliaryCall(int32_t selector, int32_t size, const void* data) = 0;
};

// The factory's hand-over of the host to a freshly created audio object.
struct IMpLegacyInitialization : IMpUnknown {
    static constexpr Guid guid = {0x0B471002, 0x5627, 0x4D46, {0x98, 0x4E, 0xC0, 0xDC, 0x79, 0xD0, 0xAD, 0x35}};

    virtual int32_t attachHost(IMpUnknown* host) = 0;
};

// An older form of the same hand-over; not counted and never handed out.
struct IoldSchoolInitialisation {
    virtual int32_t attachHost(IMpUnknown* host) = 0;
};

} // namespace kv
