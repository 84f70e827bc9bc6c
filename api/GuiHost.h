// GUI host interfaces: what a GUI object calls on the host it was attached to.
#pragma once

#include "Unknown.h"

namespace kv {

// The pin-value service every GUI object writes through.
struct GuiHost2 : IMpUnknown {
    static constexpr Guid guid = {0xDE009D92, 0xE281, 0x4F92, {0x99, 0x96, 0x20, 0x0F, 0x49, 0x69, 0x00, 0x28}};

    // Plug-in -> host, GUI thread: the object's new value of one of its pins.
    // data: size bytes, valid for this call only. voice: 0 for every value these modules send.
    virtual int32_t setPinValue(int32_t pinId, int32_t size, const void* data, int32_t voice) = 0;
};

// An older form of the same service; objects hold it but never call it.
struct GuiHost : IMpUnknown {
    static constexpr Guid guid = {0x174F9DDC, 0x1850, 0x40DB, {0xBA, 0xF0, 0xE0, 0xB4, 0x1D, 0x07, 0x96, 0x45}};

    virtual int32_t setPinValue(int32_t pinId, int32_t size, const void* data, int32_t voice) = 0;
};

} // namespace kv
