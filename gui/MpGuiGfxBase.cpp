#include "MpGuiGfxBase.h"

namespace gmpi_gui {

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

int32_t MpGuiGfxBase::queryInterface(const gmpi::Guid& iid, void** out)
{
    if (!out)
        return gmpi::MP_FAIL;
    *out = nullptr;
    if (iid == gmpi_gui_api::IMpGraphics4::guid || iid == gmpi_gui_api::IMpGraphics3::guid ||
        iid == gmpi_gui_api::IMpGraphics2::guid || iid == gmpi_gui_api::IMpGraphics::guid) {
        *out = static_cast<gmpi_gui_api::IMpGraphics4*>(this);
        addRef();
        return gmpi::MP_OK;
    }
    return MpGuiBase2::queryInterface(iid, out);
}

int32_t MpGuiGfxBase::release()
{
    if (--refCount == 0) {
        delete this;
        return 0;
    }
    return refCount;
}

int32_t MpGuiGfxBase::attachHost(gmpi::IMpUnknown* host)
{
    if (host) {
        // Take the new interface before giving back the old one: host may be the same object.
        void* graphics = nullptr;
        host->queryInterface(gmpi_gui_api::GraphicsHost::guid, &graphics);
        if (graphicsHost)
            graphicsHost->release();
        graphicsHost = static_cast<gmpi_gui_api::GraphicsHost*>(graphics);
    }
    return MpGuiBase2::attachHost(host);
}

int32_t MpGuiGfxBase::layoutPlace(const gmpi_drawing::Rect* rect)
{
    if (!rect || !gmpi_drawing::isFinite(*rect))
        return gmpi::MP_FAIL;
    if (!edgeDiffers(rect->left, layoutRect.left) && !edgeDiffers(rect->top, layoutRect.top) &&
        !edgeDiffers(rect->right, layoutRect.right) && !edgeDiffers(rect->bottom, layoutRect.bottom))
        return gmpi::MP_OK;
    layoutRect = *rect;
    invalidateAll();
    return gmpi::MP_OK;
}

int32_t MpGuiGfxBase::clipRect(gmpi_drawing::Rect* rect)
{
    if (!rect)
        return gmpi::MP_FAIL;
    *rect = layoutRect;
    return gmpi::MP_OK;
}

int32_t MpGuiGfxBase::invalidateAll()
{
    return graphicsHost ? graphicsHost->invalidateArea(nullptr) : gmpi::MP_FAIL;
}

int32_t MpGuiGfxBase::capturePointer()
{
    return graphicsHost ? graphicsHost->capturePointer() : gmpi::MP_FAIL;
}

int32_t MpGuiGfxBase::releasePointer()
{
    return graphicsHost ? graphicsHost->releasePointer() : gmpi::MP_FAIL;
}

bool MpGuiGfxBase::isPointerCaptured()
{
    int32_t captured = 0;
    if (graphicsHost)
        graphicsHost->isPointerCaptured(&captured);
    return captured != 0;
}

} // namespace gmpi_gui
