/*
 * Implements the drawn-control base. queryInterface answers the graphics identifiers with the
 * graphics part and leaves every other identifier to the GUI base. attachHost takes GraphicsHost
 * before the GUI base takes its own hosts. layoutPlace stores the placed rectangle and asks for a
 * redraw only when an edge moved. The pointer and redraw helpers forward to graphicsHost when
 * there is one.
 */
#include "MpGuiGfxBase.h"

namespace kv_gui {

namespace {

// Unequal only when both are ordered numbers that differ.
bool edgeDiffers(float placed, float held) { return placed < held || placed > held; }

} // namespace

MpGuiGfxBase::~MpGuiGfxBase()
{
    if (graphicsHost)
        graphicsHost->release();
    graphicsHost = nullptr;
}

int32_t MpGuiGfxBase::queryInterface(const kv::Guid& iid, void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    // All four graphics identifiers get the same IMpGraphics4 pointer and one added reference.
    if (iid == kv_gui_api::IMpGraphics4::guid || iid == kv_gui_api::IMpGraphics3::guid ||
        iid == kv_gui_api::IMpGraphics2::guid || iid == kv_gui_api::IMpGraphics::guid) {
        *out = static_cast<kv_gui_api::IMpGraphics4*>(this);
        addRef();
        return kv::MP_OK;
    }
    // The GUI base resets *out again and answers MP_NOSUPPORT for unknown identifiers.
    return MpGuiBase2::queryInterface(iid, out);
}

int32_t MpGuiGfxBase::attachHost(kv::IMpUnknown* host)
{
    // A null host leaves graphicsHost as it was, and the GUI base then answers MP_NOSUPPORT.
    if (host) {
        // Take the new interface before giving back the old one: host may be the same object.
        void* graphics = nullptr;
        host->queryInterface(kv_gui_api::GraphicsHost::guid, &graphics);
        if (graphicsHost)
            graphicsHost->release();
        graphicsHost = static_cast<kv_gui_api::GraphicsHost*>(graphics);
    }
    return MpGuiBase2::attachHost(host);
}

int32_t MpGuiGfxBase::layoutPlace(const kv_drawing::Rect* rect)
{
    if (!rect || !kv_drawing::isFinite(*rect))
        return kv::MP_FAIL;
    // Placing the same rectangle twice returns MP_OK the second time without asking the host for a
    // redraw.
    if (!edgeDiffers(rect->left, layoutRect.left) && !edgeDiffers(rect->top, layoutRect.top) &&
        !edgeDiffers(rect->right, layoutRect.right) && !edgeDiffers(rect->bottom, layoutRect.bottom))
        return kv::MP_OK;
    // Only finite rectangles reach this line, so layoutRect never holds a NaN or infinite edge.
    layoutRect = *rect;
    invalidateAll();
    return kv::MP_OK;
}

int32_t MpGuiGfxBase::clipRect(kv_drawing::Rect* rect)
{
    if (!rect)
        return kv::MP_FAIL;
    *rect = layoutRect;
    return kv::MP_OK;
}

int32_t MpGuiGfxBase::invalidateAll()
{
    // Passing null asks the host to redraw the whole area.
    return graphicsHost ? graphicsHost->invalidateArea(nullptr) : kv::MP_FAIL;
}

int32_t MpGuiGfxBase::capturePointer()
{
    return graphicsHost ? graphicsHost->capturePointer() : kv::MP_FAIL;
}

int32_t MpGuiGfxBase::releasePointer()
{
    return graphicsHost ? graphicsHost->releasePointer() : kv::MP_FAIL;
}

bool MpGuiGfxBase::isPointerCaptured()
{
    int32_t captured = 0;
    // With no host, or a host that leaves it unset, captured stays 0 and the answer is false.
    if (graphicsHost)
        graphicsHost->isPointerCaptured(&captured);
    return captured != 0;
}

} // namespace kv_gui
