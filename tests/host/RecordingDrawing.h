// The test host's drawing target: a DrawingContext with its factory, brushes, stop lists, stroke
// options, paths and builders. Every call is logged with its arguments by value; every object it
// hands out is counted, and checkAfterPaint() tells whether a paint left the host clean.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/Drawing.h"

namespace kvtest {

namespace gd = kv_drawing;

// A brush as it was when a drawing call used it.
struct BrushState {
    enum Kind { None, Solid, Gradient };
    Kind kind = None;
    int id = 0;
    gd::Colour colour{};                // Solid: the colour at the time of the call
    std::vector<gd::GradientStop> stops; // Gradient: the stops it was made from
    gd::GradientAxis axis{};
    gd::BrushOptions options{};
};

struct PathSegment {
    enum Kind { Begin, Line, Bezier, End };
    Kind kind;
    gd::Point point{};          // Begin: start; Line: end point
    gd::BezierSegment bezier{}; // Bezier
    int32_t code = 0;           // Begin, End: the figure code
};

// A path as it was when a drawing call used it.
struct PathState {
    int id = 0;
    bool closed = false;
    std::vector<PathSegment> figure;
};

struct DrawCall {
    enum Kind {
        GetFactory, CreateSolidBrush, CreateStopList, CreateGradientBrush, StrokeLine, StrokeEllipse, FillEllipse,
        StrokePath, FillPath, PushClip, PopClip, CreatePath, CreateStrokeOptions, OpenBuilder, BeginFigure, EndFigure,
        Close, AddLine, AddBezier, SetColour,
        Released // an object's last reference went
    };
    Kind kind = GetFactory;
    int objectId = 0; // the object made, or the one acted on (brush, path, builder)
    gd::Point from{}, to{};
    gd::Ellipse ellipse{};
    gd::Rect rect{};
    gd::Colour colour{};
    float width = 0.0f;
    BrushState brush;                    // drawing calls: the brush at the time of the call
    PathState path;                      // path drawing: the path's figure
    int strokeOptionsId = 0;             // 0: none given
    gd::StrokeSpec strokeSpec{};         // CreateStrokeOptions, and drawing calls given options
    std::vector<gd::GradientStop> stops; // CreateStopList, CreateGradientBrush
    gd::GradientAxis axis{};
    gd::BrushOptions options{};
    bool extraPointerNull = true;        // fillPath: the third pointer; createStrokeOptions: dashes
    int32_t count = 0;                   // stop count, dash count, figure code
    std::string describe() const;
};

class RecordingDrawing : public gd::DrawingContext {
public:
    RecordingDrawing();
    ~RecordingDrawing();
    RecordingDrawing(const RecordingDrawing&) = delete;
    RecordingDrawing& operator=(const RecordingDrawing&) = delete;

    // What the host makes; switch off to play a host that gives null for that object.
    bool offerContext = true; // false: a paint target that offers no DrawingContext
    bool makeFactory = true;
    bool makeSolidBrushes = true;
    bool makeStopLists = true;
    bool makeGradientBrushes = true;
    bool makePaths = true;
    bool makeBuilders = true;
    bool makeStrokeOptions = true;

    std::vector<DrawCall> log;
    int32_t references = 0; // references held on the context itself
    int clipDepth = 0;
    // Misuse seen: non-finite values, null or unknown or released objects, unbalanced clips,
    // paths drawn before they were closed.
    std::vector<std::string> errors;

    // The paint target as handed to paint().
    kv::IMpUnknown* target() { return this; }

    // Empty when the paint left the host clean: no errors, clips balanced, no reference held on
    // the context, and exactly `kept` objects still referenced (those a control keeps on purpose).
    std::string checkAfterPaint(int kept = 0) const;
    // "kind#id refs n" of every object still referenced.
    std::vector<std::string> liveObjects() const;
    int refsOf(int objectId) const;

    std::vector<DrawCall> calls(DrawCall::Kind kind) const;
    int count(DrawCall::Kind kind) const { return static_cast<int>(calls(kind).size()); }
    // Drawing calls only (strokes, fills, clips), in order.
    std::vector<DrawCall> drawing() const;
    std::string describeLog() const;
    void clear() { log.clear(); }

    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    int32_t addRef() override { return ++references; }
    int32_t release() override { return --references; }

    int32_t getDrawingFactory(gd::DrawingFactory** out) override;
    int32_t reservedSlot4() override { return kv::MP_OK; }
    int32_t createSolidBrush(const gd::Colour* colour, gd::SolidBrush** out) override;
    int32_t createGradientStopList(const gd::GradientStop* stops, int32_t count, gd::GradientStopList** out) override;
    int32_t createLinearGradientBrush(const gd::GradientAxis* axis, const gd::BrushOptions* options,
                                      gd::GradientStopList* stops, gd::GradientBrush** out) override;
    int32_t reservedSlot8() override { return kv::MP_OK; }
    int32_t strokeLine(gd::Point from, gd::Point to, gd::Brush* brush, float width, gd::StrokeOptions* options) override;
    int32_t reservedSlot10() override { return kv::MP_OK; }
    int32_t reservedSlot11() override { return kv::MP_OK; }
    int32_t reservedSlot12() override { return kv::MP_OK; }
    int32_t reservedSlot13() override { return kv::MP_OK; }
    int32_t strokeEllipse(const gd::Ellipse* ellipse, gd::Brush* brush, float width, gd::StrokeOptions* options) override;
    int32_t fillEllipse(const gd::Ellipse* ellipse, gd::Brush* brush) override;
    int32_t strokePath(gd::PathShape* path, gd::Brush* brush, float width, gd::StrokeOptions* options) override;
    int32_t fillPath(gd::PathShape* path, gd::Brush* brush, gd::Brush* opacityMask) override;
    int32_t reservedSlot18() override { return kv::MP_OK; }
    int32_t reservedSlot19() override { return kv::MP_OK; }
    int32_t reservedSlot20() override { return kv::MP_OK; }
    int32_t reservedSlot21() override { return kv::MP_OK; }
    int32_t pushClipRect(const gd::Rect* rect) override;
    int32_t popClipRect() override;

    // The objects handed out; they live as long as the recorder, so a stray release or a use
    // after release is seen as an error rather than a crash.
    struct Object;
    struct Factory;
    struct SolidBrushObject;
    struct GradientBrushObject;
    struct StopList;
    struct Stroke;
    struct Path;
    struct Builder;

    void fail(const std::string& message) { errors.push_back(message); }
    DrawCall& record(DrawCall::Kind kind);
    // Registers a new object; its one reference belongs to the caller.
    template <class T, class... Args>
    T* make(Args&&... args);
    // The live object at p of type T, or null (and an error) for null, foreign or released ones.
    template <class T>
    T* lookup(const void* p, const char* use);

private:
    BrushState snapshot(gd::Brush* brush, const char* use);
    PathState pathState(gd::PathShape* path, const char* use);
    bool strokeOptionsOf(gd::StrokeOptions* options, DrawCall& call, const char* use);

    std::vector<std::unique_ptr<Object>> objects;
    std::map<const void*, Object*> handedOut;
    int nextId = 1;
};

} // namespace kvtest
