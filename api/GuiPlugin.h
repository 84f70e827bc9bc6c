// GUI plug-in interfaces: what a host calls on a GUI object (registry kind 2).
#pragma once

#include "Unknown.h"

namespace kv {

// The GUI object's main interface. The host creates the object through the factory, calls
// attachHost once, then onOpen; afterwards it delivers pin values as storePinValue followed by
// announcePinUpdate. All operations run on the host's GUI thread, one at a time, and return
// MP_OK (0), MP_FAIL (-1, not handled) or MP_NOSUPPORT (-2).
struct IMpUserInterface2 : IMpUnknown {
    static constexpr Guid guid = {0x9CD06775, 0xF5C2, 0x4321, {0x81, 0x2D, 0x09, 0x58, 0x15, 0x32, 0x94, 0xB8}};

    // Host -> plug-in, once after creation. host: the object offering GuiHost2 and GuiHost.
    // MP_NOSUPPORT when the host offers no GuiHost2 (or is null).
    virtual int32_t attachHost(IMpUnknown* host) = 0;
    // Host -> plug-in, after attachHost; the object may now send pin values.
    virtual int32_t onOpen() = 0;
    // Host -> plug-in: the bytes of one pin's new value, valid for this call only.
    // Stores without running the pin's change callback. MP_FAIL for an unknown pin id, for
    // null data with a size above 0, or when the value could not be stored (old value kept).
    virtual int32_t storePinValue(int32_t pinId, int32_t voice, int32_t size, const void* data) = 0;
    // Not used by these modules; keeps later slots in place. MP_FAIL.
    virtual int32_t reservedSlot6() = 0;
    // Host -> plug-in, on a context-menu request. first, second: request values that these
    // modules do not read. menuSink: host object offering ContextMenuSink. MP_FAIL unless handled.
    virtual int32_t buildContextMenu(int32_t first, int32_t second, IMpUnknown* menuSink) = 0;
    // Host -> plug-in: the user chose the menu item with this value. MP_FAIL unless handled.
    virtual int32_t contextMenuPicked(int32_t itemValue) = 0;
    // Host -> plug-in, on a tooltip request. first, second: not read by these modules.
    // returnString: host object offering IString. MP_FAIL unless handled.
    virtual int32_t hostTooltipText(int32_t first, int32_t second, IMpUnknown* returnString) = 0;
    // Host -> plug-in, after storePinValue (or on its own): runs the pin's change callback
    // with the voice. MP_FAIL for an unknown pin id.
    virtual int32_t announcePinUpdate(int32_t pinId, int32_t voice) = 0;
};

// The same operations under the identifier newer hosts ask for; one part answers both.
struct IMpUserInterface2B : IMpUserInterface2 {
    static constexpr Guid guid = {0x21B0EC11, 0x6B66, 0x4B72, {0x92, 0x8E, 0x77, 0xE9, 0x3A, 0x31, 0xA6, 0x28}};
};

} // namespace kv
