#include "MpGuiBase2.h"

namespace {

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

int32_t MpGuiBase2::queryInterface(const gmpi::Guid& iid, void** out)
{
    if (!out)
        return gmpi::MP_FAIL;
    *out = nullptr;
    if (iid == gmpi::IMpUserInterface2B::guid || iid == gmpi::IMpUserInterface2::guid ||
        iid == gmpi::IMpUnknown::guid) {
        *out = static_cast<gmpi::IMpUserInterface2B*>(this);
        addRef();
        return gmpi::MP_OK;
    }
    return gmpi::MP_NOSUPPORT;
}

int32_t MpGuiBase2::attachHost(gmpi::IMpUnknown* host)
{
    if (!host)
        return gmpi::MP_NOSUPPORT;

    // Take the new interfaces before giving back the old ones: host may be the same object.
    void* pin = nullptr;
    void* gui = nullptr;
    void* gui2 = nullptr;
    host->queryInterface(gmpi::GuiHost2::guid, &pin);
    host->queryInterface(gmpi::GuiHost::guid, &gui);
    host->queryInterface(gmpi::GuiHost2::guid, &gui2);

    releaseHeld(pinHost);
    releaseHeld(guiHost);
    releaseHeld(guiHost2);
    pinHost = static_cast<gmpi::GuiHost2*>(pin);
    guiHost = static_cast<gmpi::GuiHost*>(gui);
    guiHost2 = static_cast<gmpi::GuiHost2*>(gui2);
    return pinHost ? gmpi::MP_OK : gmpi::MP_NOSUPPORT;
}

int32_t MpGuiBase2::writePinToHost(int32_t pinId, int32_t size, const void* data, int32_t voice)
{
    if (!pinHost)
        return gmpi::MP_FAIL;
    return pinHost->setPinValue(pinId, size, data, voice);
}
