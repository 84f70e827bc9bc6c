// Audio plug-in interfaces (registry kind 0) and the host's per-block event list.
//
// The host creates an audio object through the factory and hands it the host with attachHost
// (createWithHost does this itself, through IMpLegacyInitialization), then calls prepare,
// assignBuffer for every audio pin, and process once per block. It calls one object's
// operations one at a time, never concurrently: process (and the host calls the object makes
// from it) on the host's audio thread, the others on any thread while no block is processed.
// Results are MP_OK (0), MP_FAIL (-1) or MP_NOSUPPORT (-2).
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

// The object's primary interface, which also stands for its IMpUnknown. It has no attachHost:
// the host is handed over through IMpPlugin2 or IMpLegacyInitialization.
struct IMpPlugin : IMpUnknown {
    static constexpr Guid guid = {0x2B0DFC7E, 0xA539, 0x49CD, {0xB7, 0x2D, 0x32, 0xFF, 0x9D, 0xF0, 0xD9, 0xE4}};

    // Host -> plug-in, after attachHost and before the first process. Modules read the sample
    // rate here (AudioHost::querySampleRate) and set their constants. MP_OK.
    virtual int32_t prepare() = 0;
    // Host -> plug-in, after prepare, once for every audio pin, and again between blocks when a
    // buffer moves. buffer: the host's samples for the pin, large enough for every block until
    // the next assignBuffer of the pin. Control pins accept and ignore it. MP_OK; MP_FAIL for an
    // id no pin has.
    virtual int32_t assignBuffer(int32_t pinId, float* buffer) = 0;
    // Host -> plug-in, audio thread, once per block after prepare().
    // frames: the block's length; audio outputs receive that many samples from position 0 on.
    // events: time-ordered list valid for this call only, or null.
    virtual void process(int32_t frames, const HostEvent* events) = 0;
    // Host -> plug-in, at any time; reserved. The three values reach the same operation of the
    // other table untouched, and no module reads them. MP_OK.
    virtual int32_t auxiliaryCall(int32_t selector, int32_t size, const void* data) = 0;
};

// The same object's second table: IMpPlugin's operations behind attachHost. One implementation
// answers both tables, so a call through either reaches the same object state.
struct IMpPlugin2 : IMpUnknown {
    static constexpr Guid guid = {0x1E07E3E8, 0x8118, 0x457F, {0xA6, 0x3C, 0xD4, 0xF2, 0x82, 0xA0, 0xF5, 0x19}};

    // Host -> plug-in, first of all after creation (createWithHost has done it already), and
    // again to replace the host. Queries AudioHostAux then AudioHost from host, giving back what
    // an earlier call held; returns the AudioHost query's result (MP_NOSUPPORT for a null host
    // or one without AudioHost, which leaves the object unable to talk to the host).
    virtual int32_t attachHost(IMpUnknown* host) = 0;
    // As IMpPlugin's.
    virtual int32_t prepare() = 0;
    virtual int32_t assignBuffer(int32_t pinId, float* buffer) = 0;
    virtual void process(int32_t frames, const HostEvent* events) = 0;
    virtual int32_t auxiliaryCall(int32_t selector, int32_t size, const void* data) = 0;
};

// The factory's hand-over of the host to a freshly created audio object.
struct IMpLegacyInitialization : IMpUnknown {
    static constexpr Guid guid = {0x0B471002, 0x5627, 0x4D46, {0x98, 0x4E, 0xC0, 0xDC, 0x79, 0xD0, 0xAD, 0x35}};

    // Factory -> plug-in, inside createWithHost right after creation (the host may call it too):
    // IMpPlugin2's attachHost, whose result the factory ignores.
    virtual int32_t attachHost(IMpUnknown* host) = 0;
};

// An older form of the same hand-over; not counted, never handed out, so never called.
struct IoldSchoolInitialisation {
    virtual int32_t attachHost(IMpUnknown* host) = 0;
};

} // namespace kv
