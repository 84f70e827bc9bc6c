// Base of every GUI object: answers the host's GUI plug-in interface, keeps the host interfaces
// that attachHost hands over, and through GuiPinOwner keeps the object's pins.
// The reference count belongs to the concrete base built on it.
#pragma once

#include <new>

#include "GuiPinOwner.h"
#include "GuiPins.h"
#include "api/GuiHost.h"
#include "api/GuiPlugin.h"

class MpGuiBase2 : public kv::IMpUserInterface2B, public GuiPinOwner {
public:
    MpGuiBase2() = default;
    ~MpGuiBase2() override;

    // Answers both user-interface identifiers and IMpUnknown with the main part.
    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    // Queries GuiHost2 (pinHost), GuiHost (guiHost) and GuiHost2 again (guiHost2), in that order,
    // releasing what an earlier attachHost left. MP_NOSUPPORT without GuiHost2 or without a host.
    int32_t attachHost(kv::IMpUnknown* host) override;
    int32_t onOpen() override { return kv::MP_OK; }
    int32_t storePinValue(int32_t pinId, int32_t voice, int32_t size, const void* data) override
    {
        return GuiPinOwner::storePinValue(pinId, voice, size, data);
    }
    int32_t reservedSlot6() override { return kv::MP_FAIL; }
    int32_t buildContextMenu(int32_t, int32_t, kv::IMpUnknown*) override { return kv::MP_FAIL; }
    int32_t contextMenuPicked(int32_t) override { return kv::MP_FAIL; }
    int32_t hostTooltipText(int32_t, int32_t, kv::IMpUnknown*) override { return kv::MP_FAIL; }
    int32_t announcePinUpdate(int32_t pinId, int32_t voice) override
    {
        return GuiPinOwner::announcePinUpdate(pinId, voice);
    }

    // To pinHost's setPinValue; dropped (MP_FAIL) while there is no pinHost.
    int32_t writePinToHost(int32_t pinId, int32_t size, const void* data, int32_t voice) override;

    // Pin registration for module constructors: ids run 0, 1, 2, ... in registration order
    // (one past the largest so far). A callback is a member function of the module, run when the
    // host announces the pin.
    void registerPin(MpGuiPinBase& pin) { registerPinWithId(nextPinId(), pin); }
    template <class Module, class Result>
    void registerPin(MpGuiPinBase& pin, Result (Module::*callback)())
    {
        registerPinWithId(nextPinId(), pin, callback);
    }
    void registerPinWithId(int32_t pinId, MpGuiPinBase& pin) { pin.bind(this, pinId, nullptr); }
    template <class Module, class Result>
    void registerPinWithId(int32_t pinId, MpGuiPinBase& pin, Result (Module::*callback)())
    {
        pin.bind(this, pinId, new IGuiPinCallback<Module, Result>(static_cast<Module*>(this), callback));
    }
    // As registerPinWithId, with a callback that receives the announced voice.
    template <class Module, class Result>
    void registerIndexedPinWithId(int32_t pinId, MpGuiPinBase& pin, Result (Module::*callback)(int32_t))
    {
        pin.bind(this, pinId, new IGuiPinCallbackIndexed<Module, Result>(static_cast<Module*>(this), callback));
    }

    // For create callbacks: a new object's main part with its one reference, or null.
    template <class Module>
    static kv::IMpUnknown* createInstanceOf()
    {
        auto* module = new (std::nothrow) Module();
        return module ? static_cast<kv::IMpUserInterface2B*>(module) : nullptr;
    }

    kv::GuiHost2* pinHost = nullptr;  // every pin write goes here
    kv::GuiHost* guiHost = nullptr;   // held, never called
    kv::GuiHost2* guiHost2 = nullptr; // held, never called
};
