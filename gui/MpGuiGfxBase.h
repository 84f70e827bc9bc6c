// Base of the drawn controls: the reference count, the host's graphics service, the placed
// rectangle, and the graphics interface through which the host lays the control out, has it
// draw itself and hands it pointer events.
#pragma once

#include "Drawing.h"
#include "MpGuiBase2.h"
#include "framework/RefCount.h"

namespace kv_gui {

class MpGuiGfxBase : public MpGuiBase2, public kv_gui_api::IMpGraphics4 {
public:
    MpGuiGfxBase() = default;
    ~MpGuiGfxBase() override;

    // IMpUnknown for both parts: the four graphics identifiers give the graphics part, the two
    // user-interface identifiers and IMpUnknown the main part.
    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    int32_t addRef() override { return addReference(refCount); }
    // Destroys the object when the count reaches 0.
    int32_t release() override { return releaseReference(refCount, this); }
    // Queries GraphicsHost (result not looked at), then the GUI base's attachHost, whose result
    // it returns.
    int32_t attachHost(kv::IMpUnknown* host) override;

    // Stores rect and asks for a redraw when an edge changed. A NaN edge on either side counts
    // as unchanged; a rectangle with an infinite or NaN edge (or none) is refused with MP_FAIL
    // and the old rectangle kept.
    int32_t layoutPlace(const kv_drawing::Rect* rect) override;
    int32_t tooltipText(kv_drawing::Point, kv::IString*) override { return kv::MP_FAIL; }
    int32_t hitTestPointWithFlags(int32_t, kv_drawing::Point point) override { return hitTestPoint(point); }
    int32_t reservedSlot12() override { return kv::MP_FAIL; }
    int32_t hoverChanged(bool) override { return kv::MP_FAIL; }
    // *rect <- layoutRect.
    int32_t clipRect(kv_drawing::Rect* rect) override;

    // Asks the host to redraw the whole control; a change callback for pins that only need a
    // redraw. MP_FAIL without a GraphicsHost.
    int32_t invalidateAll();

    // GraphicsHost calls for the controls, skipped (MP_FAIL) without a GraphicsHost.
    int32_t capturePointer();
    int32_t releasePointer();
    // False without a GraphicsHost.
    bool isPointerCaptured();

    int32_t refCount = 1;
    kv_gui_api::GraphicsHost* graphicsHost = nullptr;
    kv_drawing::Rect layoutRect = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace kv_gui
