// Host services that audio objects call. The object calls them from its own operations (the
// pin and sleep calls from within process, on the host's audio thread; querySampleRate mostly
// from prepare) with the AudioHost that attachHost obtained, and ignores the results unless
// said otherwise.
#pragma once

#include "Unknown.h"

namespace kv {

struct AudioHost : IMpUnknown {
    static constexpr Guid guid = {0x4F1B532F, 0x3C46, 0x4927, {0xA4, 0x98, 0x61, 0x48, 0x67, 0x42, 0x5B, 0xE7}};

    // Plug-in -> host, during process: an output pin's new value (size bytes at data, valid for
    // this call only) from sample position on.
    virtual int32_t setPinValue(int32_t position, int32_t pinId, int32_t size, const void* data) = 0;
    // Plug-in -> host, during process: an output pin streams, or holds one constant value from
    // position on. Sent on every report, changed or not.
    virtual int32_t reportPinStreaming(int32_t position, int32_t pinId, bool streaming) = 0;
    // Plug-in -> host, during process, from the last span of a block: the object asks to be
    // processed no more until something changes; it keeps its state for the next process.
    virtual int32_t requestSleep() = 0;
    // Not called by these modules; keeps later slots in place.
    virtual int32_t reservedSlot6() = 0;
    // Plug-in -> host, during process: the host writes into *countdown (a field of the object)
    // how many frames the object must still render before it may ask to sleep.
    virtual int32_t setSleepCountdown(int32_t* countdown) = 0;
    // Plug-in -> host, in prepare and in some modules' handlers: the host writes the sample rate
    // in Hz; callers zero *rate first and ignore the result.
    virtual int32_t querySampleRate(float* rate) = 0;
};

// Queried and held by audio objects, never called.
struct AudioHostAux : IMpUnknown {
    static constexpr Guid guid = {0x87CCD426, 0x71D7, 0x414E, {0xA9, 0xA6, 0x5A, 0xDC, 0xA8, 0x1C, 0x74, 0x20}};
};

} // namespace kv
