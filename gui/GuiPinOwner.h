// The keeper of a GUI object's pins: finds them by id, routes the host's writes and
// announcements to them and carries their new values to the host.
#pragma once

#include <cstdint>
#include <map>

class MpGuiPinBase;

class GuiPinOwner {
public:
    GuiPinOwner() = default;
    GuiPinOwner(const GuiPinOwner&) = delete;
    GuiPinOwner& operator=(const GuiPinOwner&) = delete;
    // The whole module object is destroyed through this.
    virtual ~GuiPinOwner() = default;

    // Sends one pin's value to the host; the pins ignore the result. Implementations drop the
    // write (and return MP_FAIL) while they hold no host.
    virtual int32_t writePinToHost(int32_t pinId, int32_t size, const void* data, int32_t voice) = 0;

    // The host's bytes for a pin, stored without running its callback.
    // MP_FAIL for an unknown id, null data with a size above 0, or a value that could not be
    // stored (the pin keeps its old value).
    int32_t storePinValue(int32_t pinId, int32_t voice, int32_t size, const void* data);
    // Runs the pin's change callback (if any) with the voice. MP_FAIL for an unknown id or when
    // the callback failed.
    int32_t announcePinUpdate(int32_t pinId, int32_t voice);
    // storePinValue, then the callback when the value changed.
    int32_t storePinValueAndInvoke(int32_t pinId, int32_t voice, int32_t size, const void* data);

    // 0 while no pin is registered, else the largest id plus 1 (wrapping past the int32 range).
    int32_t nextPinId() const;
    // Inserts unless the id is taken: the first pin bound under an id keeps it.
    void addPin(int32_t pinId, MpGuiPinBase* pin);
    MpGuiPinBase* findPin(int32_t pinId) const;

    // id -> pin, ascending. The pins are members of the module object; the map does not own them.
    std::map<int32_t, MpGuiPinBase*> pins;
};
