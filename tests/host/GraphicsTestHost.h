// The test host's graphics service for one drawn control: invalidations and pointer capture,
// with a log of every call.
#pragma once

#include <string>
#include <vector>

#include "RecordingDrawing.h"
#include "api/Drawing.h"
#include "api/GuiPlugin.h"

namespace kvtest {

struct GraphicsCall {
    enum Kind { Invalidate, Capture, IsCaptured, Release };
    Kind kind;
    bool whole = true;          // Invalidate: null rectangle
    kv_drawing::Rect rect{};  // Invalidate: the rectangle when not whole
};

class GraphicsTestHost : public kv_gui_api::GraphicsHost {
public:
    // false: a host without GraphicsHost.
    bool offerGraphicsHost = true;
    // Identifiers this host does not answer are passed on to it (for example the GUI host), so
    // one object can be handed to attachHost. Not counted.
    kv::IMpUnknown* others = nullptr;

    std::vector<GraphicsCall> log;
    int32_t references = 0; // references held on this host
    bool captured = false;

    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    int32_t addRef() override { return ++references; }
    int32_t release() override { return --references; }

    int32_t reservedSlot3() override { return kv::MP_OK; }
    int32_t reservedSlot4() override { return kv::MP_OK; }
    int32_t invalidateArea(const kv_drawing::Rect* rect) override;
    int32_t reservedSlot6() override { return kv::MP_OK; }
    int32_t capturePointer() override;
    int32_t isPointerCaptured(int32_t* result) override;
    int32_t releasePointer() override;

    kv::IMpUnknown* unknown() { return this; }

    int count(GraphicsCall::Kind kind) const;
    int invalidations() const { return count(GraphicsCall::Invalidate); }
    std::string describeLog() const;
    void clear() { log.clear(); }
};

// One drawn GUI object created through its loaded module file, with both of its parts.
class DrawnControl {
public:
    // Creates (deliverable, identifier, kind 2) with createPlugin; attaches host when given.
    DrawnControl(const std::string& deliverable, const std::u16string& identifier, kv::IMpUnknown* host = nullptr);
    ~DrawnControl();
    DrawnControl(const DrawnControl&) = delete;
    DrawnControl& operator=(const DrawnControl&) = delete;

    bool ok() const { return main != nullptr && graphics != nullptr; }

    // The host's write of a pin followed by its announcement; the first result that is not MP_OK.
    int32_t hostWrite(int32_t pinId, const void* data, int32_t size);
    template <class T>
    int32_t hostWrite(int32_t pinId, T value)
    {
        return hostWrite(pinId, &value, static_cast<int32_t>(sizeof(T)));
    }

    int32_t place(float left, float top, float right, float bottom);
    // Paints into drawing and then checks that the paint left the drawing host clean, allowing
    // `kept` objects that the control keeps on purpose; the findings go to paintProblems.
    int32_t paint(RecordingDrawing& drawing, int kept = 0);
    std::string paintProblems;

    kv::IMpUserInterface2B* main = nullptr;
    kv_gui_api::IMpGraphics4* graphics = nullptr; // not counted separately: released with main
    int32_t attachResult = kv::MP_FAIL;
};

} // namespace kvtest
