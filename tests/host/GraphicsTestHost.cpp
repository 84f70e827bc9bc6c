/*
 * GraphicsTestHost logs a drawn control's invalidations and pointer-capture calls as GraphicsCall
 * entries and keeps the capture state in captured. Its queryInterface answers GraphicsHost itself
 * and passes other identifiers to others when that is set, so one object can be attached as a
 * combined host. DrawnControl creates a GUI object through the shared module's factory, keeps
 * IMpUserInterface2B and IMpGraphics4 views of it on a single reference, optionally attaches a
 * host, and drives layout and painting.
 */
#include "GraphicsTestHost.h"

#include <sstream>

#include "GuiTestHost.h"
#include "ModuleFile.h"

namespace kvtest {

int32_t GraphicsTestHost::queryInterface(const kv::Guid& iid, void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    // A GraphicsHost answer is counted on this host's references.
    if (offerGraphicsHost && iid == kv_gui_api::GraphicsHost::guid) {
        *out = static_cast<kv_gui_api::GraphicsHost*>(this);
        addRef();
        return kv::MP_OK;
    }
    // With others set, every other identifier, IMpUnknown included, is answered by others, and any
    // reference it adds goes to its own count.
    if (others)
        return others->queryInterface(iid, out);
    if (iid == kv::IMpUnknown::guid) {
        *out = static_cast<kv::IMpUnknown*>(this);
        addRef();
        return kv::MP_OK;
    }
    return kv::MP_NOSUPPORT;
}

int32_t GraphicsTestHost::invalidateArea(const kv_drawing::Rect* rect)
{
    GraphicsCall call{GraphicsCall::Invalidate};
    // A null rectangle means the whole area; rect then stays zeroed.
    call.whole = rect == nullptr;
    if (rect)
        call.rect = *rect;
    log.push_back(call);
    return kv::MP_OK;
}

int32_t GraphicsTestHost::capturePointer()
{
    log.push_back({GraphicsCall::Capture});
    // Capture is a flag, not a count: two captures and one release leave captured false.
    captured = true;
    return kv::MP_OK;
}

int32_t GraphicsTestHost::isPointerCaptured(int32_t* result)
{
    // The query is logged even when result is null, which then returns MP_FAIL.
    log.push_back({GraphicsCall::IsCaptured});
    if (!result)
        return kv::MP_FAIL;
    *result = captured ? 1 : 0;
    return kv::MP_OK;
}

int32_t GraphicsTestHost::releasePointer()
{
    log.push_back({GraphicsCall::Release});
    captured = false;
    return kv::MP_OK;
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
    // The names are indexed by Kind, so their order must follow the enum: Invalidate, Capture,
    // IsCaptured, Release.
    static const char* const names[] = {"invalidateArea", "capturePointer", "isPointerCaptured", "releasePointer"};
    std::ostringstream s;
    for (const GraphicsCall& call : log) {
        s << names[call.kind];
        // A whole-area invalidation prints only its name; a partial one adds left, top, right,
        // bottom.
        if (call.kind == GraphicsCall::Invalidate && !call.whole)
            s << " (" << call.rect.left << ", " << call.rect.top << ", " << call.rect.right << ", " << call.rect.bottom << ")";
        s << "\n";
    }
    return s.str();
}

DrawnControl::DrawnControl(const std::string& deliverable, const std::u16string& identifier, kv::IMpUnknown* host)
{
    kv::IMpFactory2* factory = sharedModule(deliverable).factory();
    void* out = nullptr;
    // On any failure main and graphics stay null, so ok() is false and attachResult stays MP_FAIL.
    if (!factory || factory->createPlugin(identifier.c_str(), kv::kindGui, &out) != kv::MP_OK || !out)
        return;
    auto* created = static_cast<kv::IMpUnknown*>(out);
    void* ui = nullptr;
    void* gfx = nullptr;
    // The query results are not checked; a refused query leaves its pointer null.
    created->queryInterface(kv::IMpUserInterface2B::guid, &ui);
    created->queryInterface(kv_gui_api::IMpGraphics4::guid, &gfx);
    main = static_cast<kv::IMpUserInterface2B*>(ui);
    graphics = static_cast<kv_gui_api::IMpGraphics4*>(gfx);
    // Keep one reference in main: give back the creation's and the graphics query's.
    if (graphics)
        graphics->release();
    created->release();
    // Graphics without main would have no reference of its own behind it, so it is dropped.
    if (!main)
        graphics = nullptr;
    if (main && host)
        attachResult = main->attachHost(host);
}

DrawnControl::~DrawnControl()
{
    // Gives back the single reference kept in main.
    if (main)
        main->release();
}

int32_t DrawnControl::hostWrite(int32_t pinId, const void* data, int32_t size)
{
    return hostSetBytes(main, pinId, data, size);
}

int32_t DrawnControl::place(float left, float top, float right, float bottom)
{
    const kv_drawing::Rect rect = {left, top, right, bottom};
    return graphics->layoutPlace(&rect);
}

int32_t DrawnControl::paint(RecordingDrawing& drawing, int kept)
{
    // checkAfterPaint runs whatever paint returned, allowing kept objects to remain.
    const int32_t result = graphics->paint(drawing.target());
    paintProblems = drawing.checkAfterPaint(kept);
    return result;
}

} // namespace kvtest
