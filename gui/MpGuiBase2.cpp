/*
 * Implements the GUI base's host side. queryInterface hands out the main part with a new
 * reference. attachHost swaps the held host interfaces, writePinToHost forwards pin writes through
 * pinHost, and the destructor gives back every held interface.
 */
#include "MpGuiBase2.h"

namespace {

// Releases a held interface once and nulls the pointer, so a later call or the destructor finds
// nothing left to release.
template <class Interface>
void releaseHeld(Interface*& held)
{
    if (held)
        held->release();
    held = nullptr;
}

} // namespace

MpGuiBase2::~MpGuiBase2()
{
    releaseHeld(guiHost);
    releaseHeld(guiHost2);
    releaseHeld(pinHost);
}

int32_t MpGuiBase2::queryInterface(const kv::Guid& iid, void** out)
{
    // A null out gets MP_FAIL before anything is written.
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    if (iid == kv::IMpUserInterface2B::guid || iid == kv::IMpUserInterface2::guid ||
        iid == kv::IMpUnknown::guid) {
        *out = static_cast<kv::IMpUserInterface2B*>(this);
        // This reference belongs to the caller, who must release it.
        addRef();
        return kv::MP_OK;
    }
    return kv::MP_NOSUPPORT;
}

int32_t MpGuiBase2::attachHost(kv::IMpUnknown* host)
{
    if (!host)
        return kv::MP_NOSUPPORT;

    // Take the new interfaces before giving back the old ones: host may be the same object.
    void* pin = nullptr;
    void* gui = nullptr;
    void* gui2 = nullptr;
    host->queryInterface(kv::GuiHost2::guid, &pin);
    host->queryInterface(kv::GuiHost::guid, &gui);
    host->queryInterface(kv::GuiHost2::guid, &gui2);

    releaseHeld(pinHost);
    releaseHeld(guiHost);
    releaseHeld(guiHost2);
    pinHost = static_cast<kv::GuiHost2*>(pin);
    guiHost = static_cast<kv::GuiHost*>(gui);
    guiHost2 = static_cast<kv::GuiHost2*>(gui2);
    // Success rests on pinHost alone; guiHost and guiHost2 may still be null.
    return pinHost ? kv::MP_OK : kv::MP_NOSUPPORT;
}

int32_t MpGuiBase2::writePinToHost(int32_t pinId, int32_t size, const void* data, int32_t voice)
{
    if (!pinHost)
        return kv::MP_FAIL;
    return pinHost->setPinValue(pinId, size, data, voice);
}
