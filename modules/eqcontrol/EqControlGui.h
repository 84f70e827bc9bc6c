// One equaliser band drawn as a bell over a base line, with a handle that drags its centre,
// level and width.
#pragma once

#include <cmath>

#include "gui/MpGuiGfxBase.h"

namespace eqcontrol {

// The drawn bell in the control's own coordinates, y growing downwards. Not a filter response:
// a fixed shape of two cubic segments whose width follows the sharpness.
struct BellShape {
    float handleY = 0.0f;      // y of the peak and of the handle
    float handleRadius = 0.0f;
    kv_drawing::Point lineEnd{};      // end of the left part of the base line
    kv_drawing::Point handleCentre{};
    kv_drawing::BezierSegment riseSegment{};
    kv_drawing::BezierSegment fallSegment{};
    kv_drawing::PathShapePtr path; // the path of the last paint, kept until the next one

    // The geometry for a control of width w and base line y midY. Values outside 0 to 1 put the
    // bell outside the control, where the clip cuts it.
    void place(float centre, float sharpness, float level, float w, float h, float midY)
    {
        const float x = centre * w;
        handleY = ((1.0f - level) * 0.75f + 0.125f) * h; // level 1 at h/8 from the top, level 0 at 7h/8
        const float half = w / std::exp2f(sharpness * 6.0f); // w at sharpness 0 down to w/64 at 1
        const float c = half * 0.15915494f;                 // control points 1/(2 pi) of half from the peak
        handleRadius = 3.0f;
        lineEnd = {x - half, midY};
        handleCentre = {x, handleY};
        riseSegment = {{x - c, midY}, {x - c, handleY}, {x, handleY}};
        fallSegment = {{x + c, handleY}, {x + c, midY}, {x + half, midY}};
    }
};

// t limited to 0..1, NaN giving 0.
inline float clamp01(float t)
{
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// The pointer's travel from its offset as a fraction of size, limited to 0..1. False when there is
// no size yet (no paint has measured the control) or the fraction is NaN (a NaN point, or a NaN
// value at the press): the drag then sends nothing rather than jumping to an end.
inline bool dragFraction(float position, float offset, float size, float& fraction)
{
    if (!(size > 0.0f))
        return false;
    const float q = (position - offset) / size;
    if (std::isnan(q))
        return false;
    fraction = clamp01(q);
    return true;
}

} // namespace eqcontrol

class EqControlGui : public kv_gui::MpGuiGfxBase {
public:
    EqControlGui();

    int32_t layoutMeasure(kv_drawing::Size available, kv_drawing::Size* desired) override;
    int32_t paint(kv::IMpUnknown* target) override;
    int32_t pointerPressed(int32_t flags, kv_drawing::Point point) override;
    int32_t pointerMoved(int32_t flags, kv_drawing::Point point) override;
    int32_t pointerReleased(int32_t flags, kv_drawing::Point point) override;
    int32_t hitTestPoint(kv_drawing::Point point) override;
    int32_t hoverChanged(bool over) override;

    // Change callbacks: recompute and ask for a redraw, once the first paint has taken the size.
    int32_t updateBell();
    int32_t updateColours();

private:
    void buildBellPath(const kv_drawing::DrawingFactoryPtr& factory);
    // Whether this drag moves the width rather than the centre and level.
    bool sharpnessDrag(int32_t flags) const
    {
        return dragSharpnessEnable.value() && (flags & kv_gui_api::altDragFlag) != 0;
    }

    MpGuiPin<float> bellCentre;          // 0: 0 to 1 across the width
    MpGuiPin<float> bellSharpness;       // 1: 0 widest, 1 narrowest
    MpGuiPin<float> bellLevel;           // 2: 0 lowest peak, 1 highest
    MpGuiPin<bool> mouseDown;            // 3: true from a press to its release
    MpGuiPin<bool> hover;                // 4: the pointer is over the control
    StringGuiPin handleColour;           // 5: hex colour text of the handle
    StringGuiPin curveColour;            // 6: hex colour text of the curve and its fill
    MpGuiPin<bool> dragCentreEnable;     // 7
    MpGuiPin<bool> dragSharpnessEnable;  // 8: with altDragFlag
    MpGuiPin<bool> dragLevelEnable;      // 9

    bool layoutDirty = true; // from a layoutMeasure until the next paint takes the size
    bool drawn = false;      // a paint has computed the geometry at least once
    float layoutWidth = 0.0f;
    float layoutHeight = 0.0f;
    float midY = 0.0f; // y of the base line
    eqcontrol::BellShape bell;
    Colour handleColourValue = {1.0f, 1.0f, 1.0f, 1.0f};
    Colour curveColourValue = {1.0f, 1.0f, 1.0f, 1.0f};
    float dragOffsetX = 0.0f; // pointer minus the value's position at the press
    float dragOffsetY = 0.0f;
};
