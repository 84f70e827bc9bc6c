/*
 * Routes the host's pin traffic through the pins map: each entry point looks up the pin by id,
 * turns away unknown ids and null data with a positive size, then lets the pin store its bytes or
 * run its callback. Any exception from storing or from a callback is caught and becomes MP_FAIL.
 */
#include "GuiPinOwner.h"

#include "GuiPins.h"

int32_t GuiPinOwner::storePinValue(int32_t pinId, int32_t voice, int32_t size, const void* data)
{
    MpGuiPinBase* pin = findPin(pinId);
    // A size of 0 with null data passes, since storeRaw then reads nothing.
    if (!pin || (size > 0 && !data))
        return kv::MP_FAIL;
    try {
        pin->storeRaw(voice, size, data);
    } catch (...) {
        return kv::MP_FAIL; // storage for the new value could not be had; the old one stays
    }
    return kv::MP_OK;
}

int32_t GuiPinOwner::announcePinUpdate(int32_t pinId, int32_t voice)
{
    MpGuiPinBase* pin = findPin(pinId);
    if (!pin)
        return kv::MP_FAIL;
    try {
        pin->invokeCallback(voice);
    } catch (...) {
        return kv::MP_FAIL;
    }
    return kv::MP_OK;
}

int32_t GuiPinOwner::storePinValueAndInvoke(int32_t pinId, int32_t voice, int32_t size, const void* data)
{
    MpGuiPinBase* pin = findPin(pinId);
    if (!pin || (size > 0 && !data))
        return kv::MP_FAIL;
    try {
        // When the callback throws, the new value is already stored and stays stored, yet MP_FAIL
        // is returned.
        if (pin->storeRaw(voice, size, data))
            pin->invokeCallback(voice);
    } catch (...) {
        return kv::MP_FAIL;
    }
    return kv::MP_OK;
}

int32_t GuiPinOwner::nextPinId() const
{
    if (pins.empty())
        return 0;
    // The addition is unsigned, so a largest id of 2147483647 gives -2147483648 rather than a
    // signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(pins.rbegin()->first) + 1u);
}

void GuiPinOwner::addPin(int32_t pinId, MpGuiPinBase* pin) { pins.emplace(pinId, pin); }

MpGuiPinBase* GuiPinOwner::findPin(int32_t pinId) const
{
    auto it = pins.find(pinId);
    return it == pins.end() ? nullptr : it->second;
}
