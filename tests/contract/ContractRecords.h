// The value records of the binary contract, declared here from their layouts rather than taken
// from api/, so that a raw call passes exactly what a host built from the contract would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvcontract {

struct Point {
    float x, y;
};
struct Size {
    float width, height;
};
struct Rect {
    float left, top, right, bottom;
};
struct Colour {
    float r, g, b, a;
};
struct GradientStop {
    float position;
    Colour colour;
};
struct GradientAxis {
    Point start, end;
};
struct BrushOptions {
    float opacity;
    float transform[6];
};
struct Ellipse {
    Point centre;
    float radiusX, radiusY;
};
struct BezierSegment {
    Point control1, control2, end;
};
struct StrokeSpec {
    int32_t startCap, endCap, dashCap, lineJoin;
    float miterLimit;
    int32_t dashStyle;
    float dashOffset;
};
static_assert(sizeof(GradientStop) == 20 && sizeof(BrushOptions) == 28 && sizeof(StrokeSpec) == 28,
              "drawing record layout");

// One host event of a block's list.
struct HostEvent {
    int32_t time;
    int32_t type;
    int32_t pinId;
    int32_t size;
    char inlineData[8];
    const char* dataPointer;
    const HostEvent* next;
};
static_assert(sizeof(HostEvent) == 40 && offsetof(HostEvent, dataPointer) == 24 && offsetof(HostEvent, next) == 32,
              "event layout");
constexpr int32_t beginEventType = 104;

// Result codes.
constexpr int32_t resultOk = 0;
constexpr int32_t resultFail = -1;
constexpr int32_t resultNoSupport = -2;

// Registry kinds.
constexpr int32_t audioKind = 0;
constexpr int32_t guiKind = 2;

} // namespace kvcontract
