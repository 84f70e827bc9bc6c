// Drawing interfaces: the value records handed to the host, the host's drawing objects, the
// host's graphics service, and the graphics interface a drawn control offers the host.
// Every interface here is implemented by the host except IMpGraphics and its successors.
// Unused slots are declared so that the used ones keep their positions.
#pragma once

#include <cstddef>

#include "Colour.h"
#include "Unknown.h"

namespace kv_drawing {

// ---- Value records: 32-bit fields, in this order, no padding; the host reads this layout. ----

struct Point {
    float x;
    float y;
};

struct Size {
    float width;
    float height;
};

struct Rect {
    float left;
    float top;
    float right;
    float bottom;
};

// r, g, b in linear light 0..1; a the opacity 0..1. One type for the whole GUI side.
using ::Colour;

struct GradientStop {
    float position;
    Colour colour;
};

struct GradientAxis {
    Point start;
    Point end;
};

// A 2-D affine transform; the identity is {1, 0, 0, 1, 0, 0}.
struct Transform2D {
    float m[6];
};

struct BrushOptions {
    float opacity;
    Transform2D transform;
};

struct Ellipse {
    Point centre;
    float radiusX;
    float radiusY;
};

// One cubic segment from the builder's current point.
struct BezierSegment {
    Point control1;
    Point control2;
    Point end;
};

// The integer codes are the host's; this system passes them through unchanged.
struct StrokeSpec {
    int32_t startCap;
    int32_t endCap;
    int32_t dashCap;
    int32_t lineJoin;
    float miterLimit;
    int32_t dashStyle;
    float dashOffset;
};

static_assert(sizeof(Point) == 8 && offsetof(Point, y) == 4, "Point layout");
static_assert(sizeof(Size) == 8 && offsetof(Size, height) == 4, "Size layout");
static_assert(sizeof(Rect) == 16 && offsetof(Rect, top) == 4 && offsetof(Rect, right) == 8 && offsetof(Rect, bottom) == 12,
              "Rect layout");
static_assert(sizeof(GradientStop) == 20 && offsetof(GradientStop, colour) == 4, "GradientStop layout");
static_assert(sizeof(GradientAxis) == 16 && offsetof(GradientAxis, end) == 8, "GradientAxis layout");
static_assert(sizeof(Transform2D) == 24, "Transform2D layout");
static_assert(sizeof(BrushOptions) == 28 && offsetof(BrushOptions, transform) == 4, "BrushOptions layout");
static_assert(sizeof(Ellipse) == 16 && offsetof(Ellipse, radiusX) == 8 && offsetof(Ellipse, radiusY) == 12,
              "Ellipse layout");
static_assert(sizeof(BezierSegment) == 24 && offsetof(BezierSegment, control2) == 8 && offsetof(BezierSegment, end) == 16,
              "BezierSegment layout");
static_assert(sizeof(StrokeSpec) == 28 && offsetof(StrokeSpec, endCap) == 4 && offsetof(StrokeSpec, dashCap) == 8 &&
                  offsetof(StrokeSpec, lineJoin) == 12 && offsetof(StrokeSpec, miterLimit) == 16 &&
                  offsetof(StrokeSpec, dashStyle) == 20 && offsetof(StrokeSpec, dashOffset) == 24,
              "StrokeSpec layout");

// ---- Host drawing objects. Out parameters receive a new object with one reference, owned by the
// caller, or null when the host makes nothing. Results of drawing calls are not looked at. ----

struct DrawingFactory;

// Common first slot of every drawing object made by the host.
struct Resource : kv::IMpUnknown {
    virtual int32_t reservedSlot3() = 0;
};

// A SolidBrush or a GradientBrush, wherever a drawing call takes a brush.
struct Brush : Resource {};

struct SolidBrush : Brush {
    // Later drawing with this brush uses the new colour.
    virtual int32_t setColour(const Colour* colour) = 0;
};

struct GradientBrush : Brush {};

struct GradientStopList : Resource {};

struct StrokeOptions : Resource {};

struct PathBuilder : kv::IMpUnknown {
    // figureBegin: the host's code; 0 in this system.
    virtual int32_t beginFigure(Point start, int32_t figureBegin) = 0;
    virtual int32_t reservedSlot4() = 0;
    virtual int32_t reservedSlot5() = 0;
    // figureEnd: the host's code; 0 in this system.
    virtual int32_t endFigure(int32_t figureEnd) = 0;
    // The path is complete and can be drawn.
    virtual int32_t close() = 0;
    // A straight segment from the current point.
    virtual int32_t addLine(Point to) = 0;
    virtual int32_t addBezier(const BezierSegment* segment) = 0;
};

struct PathShape : Resource {
    // The builder that fills this path.
    virtual int32_t openBuilder(PathBuilder** out) = 0;
};

struct DrawingFactory : kv::IMpUnknown {
    // A new, empty path.
    virtual int32_t createPathShape(PathShape** out) = 0;
    virtual int32_t reservedSlot4() = 0;
    virtual int32_t reservedSlot5() = 0;
    virtual int32_t reservedSlot6() = 0;
    // dashes, dashCount: always null and 0 in this system.
    virtual int32_t createStrokeOptions(const StrokeSpec* style, const float* dashes, int32_t dashCount,
                                        StrokeOptions** out) = 0;
};

// Handed to paint() by the host (reached with queryInterface on paint's argument); valid for
// that call only.
struct DrawingContext : kv::IMpUnknown {
    static constexpr kv::Guid guid = {0xA1D9751D, 0x0C43, 0x4F57, {0x89, 0x58, 0xE0, 0xBC, 0xE3, 0x59, 0xB2, 0xFD}};

    virtual int32_t getDrawingFactory(DrawingFactory** out) = 0;
    virtual int32_t reservedSlot4() = 0;
    virtual int32_t createSolidBrush(const Colour* colour, SolidBrush** out) = 0;
    // stops: first of count records.
    virtual int32_t createGradientStopList(const GradientStop* stops, int32_t count, GradientStopList** out) = 0;
    virtual int32_t createLinearGradientBrush(const GradientAxis* axis, const BrushOptions* options,
                                              GradientStopList* stops, GradientBrush** out) = 0;
    virtual int32_t reservedSlot8() = 0;
    // options: null for the host's default stroke.
    virtual int32_t strokeLine(Point from, Point to, Brush* brush, float width, StrokeOptions* options) = 0;
    virtual int32_t reservedSlot10() = 0;
    virtual int32_t reservedSlot11() = 0;
    virtual int32_t reservedSlot12() = 0;
    virtual int32_t reservedSlot13() = 0;
    virtual int32_t strokeEllipse(const Ellipse* ellipse, Brush* brush, float width, StrokeOptions* options) = 0;
    virtual int32_t fillEllipse(const Ellipse* ellipse, Brush* brush) = 0;
    virtual int32_t strokePath(PathShape* path, Brush* brush, float width, StrokeOptions* options) = 0;
    // opacityMask: always null in this system.
    virtual int32_t fillPath(PathShape* path, Brush* brush, Brush* opacityMask) = 0;
    virtual int32_t reservedSlot18() = 0;
    virtual int32_t reservedSlot19() = 0;
    virtual int32_t reservedSlot20() = 0;
    virtual int32_t reservedSlot21() = 0;
    // Drawing is limited to rect until the matching popClipRect.
    virtual int32_t pushClipRect(const Rect* rect) = 0;
    virtual int32_t popClipRect() = 0;
};

} // namespace kv_drawing

namespace kv {

// The host's text receiver.
struct IString : IMpUnknown {
    static constexpr Guid guid = {0xAB8FFB21, 0x44FF, 0x42B7, {0x88, 0x85, 0x29, 0x43, 0x13, 0x99, 0xE7, 0xE4}};

    // Takes a copy of count bytes of UTF-8, without terminator.
    virtual int32_t assignBytes(const char* bytes, int32_t count) = 0;
};

} // namespace kv

namespace kv_gui_api {

using kv_drawing::Point;
using kv_drawing::Rect;
using kv_drawing::Size;

// Bits of the flag word that comes with every pointer operation; the others are not read.
constexpr int32_t pressFlag = 0x10;
constexpr int32_t altDragFlag = 0x10000;
constexpr int32_t fineDragFlag = 0x20000;

// Flags of ContextMenuSink::addItem.
constexpr int32_t separatorItemFlag = 8;

// The host's graphics service for one drawn control, reached from the host given to attachHost.
struct GraphicsHost : kv::IMpUnknown {
    static constexpr kv::Guid guid = {0xE394AF51, 0xC4D0, 0x4885, {0x84, 0xF1, 0x96, 0x3C, 0xA8, 0x18, 0x29, 0x64}};

    virtual int32_t reservedSlot3() = 0;
    virtual int32_t reservedSlot4() = 0;
    // Asks for a redraw of rect, or of the whole control when rect is null.
    virtual int32_t invalidateArea(const Rect* rect) = 0;
    virtual int32_t reservedSlot6() = 0;
    // Routes pointer events to this control until releasePointer.
    virtual int32_t capturePointer() = 0;
    // *captured <- nonzero while this control holds the pointer, else 0.
    virtual int32_t isPointerCaptured(int32_t* captured) = 0;
    virtual int32_t releasePointer() = 0;
};

// Host object handed to buildContextMenu; collects the menu's items.
struct ContextMenuSink : kv::IMpUnknown {
    static constexpr kv::Guid guid = {0xBC152E7E, 0x7FB8, 0x4921, {0x84, 0xEE, 0xBE, 0xD7, 0xCF, 0xD9, 0xA8, 0x97}};

    // text: null-terminated UTF-8. flags: 0 an ordinary item, separatorItemFlag a separator.
    virtual int32_t addItem(const char* text, int32_t value, int32_t flags) = 0;
};

// The drawn control's interface to the host: layout, drawing and pointer events, host -> plug-in
// on the GUI thread. Results: 0 done, -1 not handled or missed, -2 not supported.
struct IMpGraphics : kv::IMpUnknown {
    static constexpr kv::Guid guid = {0x4540C6EE, 0x98AB, 0x4C79, {0xB8, 0x57, 0x66, 0xAE, 0x64, 0x24, 0x91, 0x25}};

    // *desired <- the size the control wants when offered available.
    virtual int32_t layoutMeasure(Size available, Size* desired) = 0;
    // The control's rectangle in the host's coordinates.
    virtual int32_t layoutPlace(const Rect* rect) = 0;
    // target: host object offering DrawingContext; -2 when it offers none.
    virtual int32_t paint(kv::IMpUnknown* target) = 0;
    virtual int32_t pointerPressed(int32_t flags, Point point) = 0;
    virtual int32_t pointerMoved(int32_t flags, Point point) = 0;
    virtual int32_t pointerReleased(int32_t flags, Point point) = 0;
};

struct IMpGraphics2 : IMpGraphics {
    static constexpr kv::Guid guid = {0x6AEF51B9, 0xC92A, 0x472B, {0xA5, 0x3E, 0x4A, 0x47, 0x6D, 0xF8, 0x5C, 0x85}};

    // 0 when point hits the control, -1 when it misses.
    virtual int32_t hitTestPoint(Point point) = 0;
    // point: where the pointer rests (not read by the controls); text receives the tooltip.
    virtual int32_t tooltipText(Point point, kv::IString* text) = 0;
};

struct IMpGraphics3 : IMpGraphics2 {
    static constexpr kv::Guid guid = {0xD5A0A608, 0x97F7, 0x4FFA, {0x91, 0x62, 0x06, 0x0E, 0xE1, 0x97, 0x60, 0xBF}};

    // As hitTestPoint; the flags are not looked at.
    virtual int32_t hitTestPointWithFlags(int32_t flags, Point point) = 0;
    virtual int32_t reservedSlot12() = 0;
};

struct IMpGraphics4 : IMpGraphics3 {
    static constexpr kv::Guid guid = {0xCE4448E5, 0x5DBC, 0x426A, {0xA9, 0x63, 0xE8, 0xCE, 0x0E, 0x2C, 0x25, 0x33}};

    virtual int32_t hoverChanged(bool over) = 0;
    // *rect <- the rectangle last placed.
    virtual int32_t clipRect(Rect* rect) = 0;
};

} // namespace kv_gui_api
