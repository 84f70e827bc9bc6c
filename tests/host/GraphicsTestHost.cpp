#include "GraphicsTestHost.h"

#include <sstream>

#include "GuiTestHost.h"
#include "ModuleFile.h"

namespace kvtest {

int32_t GraphicsTestHost::queryInterface(const gmpi::Guid& iid, void** out)
{
    if (!out)
        return gmpi::MP_FAIL;
    *out = nullptr;
    if (offerGraphicsHost && iid == gmpi_gui_api::GraphicsHost::guid) {
        *out = static_cast<gmpi_gui_api::GraphicsHost*>(this);
        addRef();
        return gmpi::MP_OK;
    }
    if (others)
        return others->queryInterface(iid, out);
    if (iid == gmpi::IMpUnknown::guid) {
        *out = static_cast<gmpi::IMpUnknown*>(this);
        addRef();
        return gmpi::MP_OK;
    }
    return gmpi::MP_NOSUPPORT;
}

int32_t GraphicsTestHost::invalidateArea(const gmpi_drawing::Rect* rect)
{
    GraphicsCall call{GraphicsCall::Invalidate};
    call.whole = rect == nullptr;
    if (rect)
        call.rect = *rect;
    log.push_back(call);
    return gmpi::MP_OK;
}

int32_t GraphicsTestHost::capturePointer()
{
    log.push_back({GraphicsCall::Capture});
    captured = true;
    return gmpi::MP_OK;
}

int32_t GraphicsTestHost::isPointerCaptured(int32_t* result)
{
    log.push_back({GraphicsCall::IsCaptured});
    if (!result)
        return gmpi::MP_FAIL;
    *result = captured ? 1 : 0;
    return gmpi::MP_OK;
}

int32_t GraphicsTestHost::releasePointer()
{
    log.push_back({GraphicsCall::Release});
    captured = false;
    return gmpi::MP_OK;
}

int GraphicsTestHost::count(GraphicsCall::Kind kind) const
{
    int n = 0;
    for (const GraphicsCall& call : log)
        n += call.kind == kind ? 1 : 0;
    return n;
}

std::string GraphicsTestHost::describeLog() const
{
    static const char* const names[] = {"invalidateArea", "capturePointer", "isPointerCaptured", "releasePointer"};
    std::ostringstream s;
    for (const GraphicsCall& call : log) {
        s << names[call.kind];
        if (call.kind == GraphicsCall::Invalidate && !call.whole)
            s << " (" << call.rect.left << ", " << call.rect.top << ", " << call.rect.right << ", " << call.rect.bottom << ")";
        s << "\n";
    }
    return s.str();
}

DrawnControl::DrawnControl(const std::string& deliverable, const std::u16string& identifier, gmpi::IMpUnknown* host)
{
    gmpi::IMpFactory2* factory = sharedModule(deliverable).factory();
    void* out = nullptr;
    if (!factory || factory->createPlugin(identifier.c_str(), gmpi::kindGui, &out) != gmpi::MP_OK || !out)
        return;
    auto* created = static_cast<gmpi::IMpUnknown*>(out);
    void* ui = nullptr;
    void* gfx = nullptr;
    created->queryInterface(gmpi::IMpUserInterface2B::guid, &ui);
    created->queryInterface(gmpi_gui_api::IMpGraphics4::guid, &gfx);
    main = static_cast<gmpi::IMpUserInterface2B*>(ui);
    graphics = static_cast<gmpi_gui_api::IMpGraphics4*>(gfx);
    // Keep one reference in main: give back the creation's and the graphics query's.
    if (graphics)
        graphics->release();
    created->release();
    if (!main)
        graphics = nullptr;
    if (main && host)
        attachResult = main->attachHost(host);
}

DrawnControl::~DrawnControl()
{
    if (main)
        main->release();
}

int32_t DrawnControl::hostWrite(int32_t pinId, const void* data, int32_t size)
{
    return hostSetBytes(main, pinId, data, size);
}

int32_t DrawnControl::place(float left, float top, float right, float bottom)
{
    const gmpi_drawing::Rect rect = {left, top, right, bottom};
    return graphics->layoutPlace(&rect);
}

int32_t DrawnControl::paint(RecordingDrawing& drawing, int kept)
{
    const int32_t result = graphics->paint(drawing.target());
    paintProblems = drawing.checkAfterPaint(kept);
    return result;
}

} // namespace kvtest
