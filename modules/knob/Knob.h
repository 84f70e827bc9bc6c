// ZN-4 Knob: a circular vector knob set by vertical dragging, with a tooltip and a context menu
// built from an enum-list text.
#pragma once

#include <cmath>
#include <new>

#include "EnumListParser.h"
#include "gui/ColourText.h"
#include "gui/MpGuiGfxBase.h"
#include "gui/TextConversion.h"

namespace knob {

using namespace kv_drawing;

// A range text can describe billions of items; the menu walks no more than this many.
constexpr int32_t maxMenuItems = 100000;

// Knob geometry from the placed rectangle, y growing downwards.
struct KnobGeometry {
    explicit KnobGeometry(const Rect& r)
        : cx((r.left + r.right) * 0.5f), cy((r.top + r.bottom) * 0.5f),
          side(r.right - r.left < r.bottom - r.top ? r.right - r.left : r.bottom - r.top), radius(side * 0.5f)
    {
    }
    float cx, cy;
    float side; // the smaller of width and height
    float radius;
};

// Pointer angle in radians: 125 degrees at value 0, sweeping 290 degrees clockwise to value 1.
// Values outside 0..1 turn past the ends.
inline float pointerAngle(float value) { return value * 5.0614548f + 2.1816616f; }

// Clamped drag step: moving up raises the value; a non-number gives 0.
inline float draggedValue(float value, float dy, bool fine)
{
    const float rate = fine ? 0.001f : 0.005f;
    const float v = value - dy * rate;
    if (v > 1.0f)
        return 1.0f;
    if (!(v >= 0.0f))
        return 0.0f;
    return v;
}

// Menu and tooltip side of the knob.
class SubControlBase : public kv_gui::MpGuiGfxBase {
public:
    // Sends every item of menuItems to the host's ContextMenuSink: markers of '-' and '>' as
    // separators, markers of '<' and '|' left out.
    int32_t buildContextMenu(int32_t, int32_t, kv::IMpUnknown* host) override
    {
        if (!host)
            return kv::MP_NOSUPPORT;
        void* out = nullptr;
        host->queryInterface(kv_gui_api::ContextMenuSink::guid, &out);
        if (!out)
            return kv::MP_NOSUPPORT;
        InterfacePtr<kv_gui_api::ContextMenuSink> sink =
            InterfacePtr<kv_gui_api::ContextMenuSink>::adopt(static_cast<kv_gui_api::ContextMenuSink*>(out));
        try {
            EnumListParser items(menuItems.value());
            int32_t sent = 0;
            for (items.first(); items.itemIndex != -1 && sent < maxMenuItems; items.next(), ++sent) {
                int32_t flags = 0;
                const char16_t marker = enumlist::markerOf(items.itemText);
                if (marker == u'<' || marker == u'|')
                    continue;
                if (marker != 0)
                    flags = kv_gui_api::separatorItemFlag;
                const std::string text = utf16ToUtf8(items.itemText);
                sink->addItem(text.c_str(), items.itemValue, flags);
            }
        } catch (const std::bad_alloc&) {
            return kv::MP_FAIL;
        }
        return kv::MP_OK;
    }

    // The chosen value goes to the host, then the pin rests at -1.
    int32_t contextMenuPicked(int32_t value) override
    {
        menuSelection.assign(value);
        if (menuSelection.value() != -1)
            menuSelection.assign(-1);
        return kv::MP_OK;
    }

    // The tooltip for the host's string; -2 when it is empty or the host offers no IString.
    int32_t hostTooltipText(int32_t, int32_t, kv::IMpUnknown* host) override
    {
        if (tooltip.value().empty() || !host)
            return kv::MP_NOSUPPORT;
        void* out = nullptr;
        host->queryInterface(kv::IString::guid, &out);
        if (!out)
            return kv::MP_NOSUPPORT;
        InterfacePtr<kv::IString> text = InterfacePtr<kv::IString>::adopt(static_cast<kv::IString*>(out));
        return assignTooltip(text.get());
    }

    // The tooltip, also when empty, into the given string (not counted).
    int32_t tooltipText(Point, kv::IString* text) override
    {
        if (!text)
            return kv::MP_FAIL;
        return assignTooltip(text);
    }

protected:
    StringGuiPin menuItems;
    MpGuiPin<int32_t> menuSelection;
    MpGuiPin<bool> mouseDown;
    StringGuiPin tooltip;

private:
    int32_t assignTooltip(kv::IString* text)
    {
        try {
            const std::string bytes = tooltip.toUtf8();
            text->assignBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        } catch (const std::bad_alloc&) {
            return kv::MP_FAIL;
        }
        return kv::MP_OK;
    }
};

class VectorBase : public SubControlBase {
public:
    VectorBase()
    {
        registerPin(value, &MpGuiGfxBase::invalidateAll);
        registerPin(tooltip);
        registerPin(menuItems);
        registerPin(menuSelection);
        registerPin(mouseDown);
        registerPin(bodyColour, &MpGuiGfxBase::invalidateAll);
        registerPin(pointerColour, &MpGuiGfxBase::invalidateAll);
        registerPin(readOnly);
    }

    // All the room offered, at least 1 each way; a side that is not a number gives 1.
    int32_t layoutMeasure(Size available, Size* desired) override
    {
        if (!desired)
            return kv::MP_FAIL;
        desired->width = available.width > 1.0f ? available.width : 1.0f;
        desired->height = available.height > 1.0f ? available.height : 1.0f;
        return kv::MP_OK;
    }

    // On or inside the knob's circle; a NaN point misses.
    int32_t hitTestPoint(Point p) override
    {
        const KnobGeometry g(layoutRect);
        const float dx = p.x - g.cx, dy = p.y - g.cy;
        return g.side * g.side * 0.25f >= dx * dx + dy * dy ? kv::MP_OK : kv::MP_FAIL;
    }

    // A filled disc in the body colour and a pointer line in the pointer colour.
    int32_t paint(kv::IMpUnknown* target) override
    {
        const DrawingContextPtr context = DrawingContextPtr::fromTarget(target);
        if (!context)
            return kv::MP_NOSUPPORT;

        const KnobGeometry g(layoutRect);
        const float width = g.radius * 0.16f;
        const InterfacePtr<SolidBrush> pointerBrush = context.createSolidBrush(colourFromText(pointerColour.value()));
        const InterfacePtr<SolidBrush> bodyBrush = context.createSolidBrush(colourFromText(bodyColour.value()));
        InterfacePtr<StrokeOptions> stroke;
        {
            const DrawingFactoryPtr factory = context.getDrawingFactory();
            stroke = factory.createStrokeOptions(StrokeSpec{2, 2, 2, 2, 10.0f, 0, 0.0f});
        }

        // A value that is not finite has no angle: the pointer is left out (the holder skips it).
        const float angle = pointerAngle(value.value());
        const Point centre = {g.cx, g.cy};
        const Point end = {g.cx + std::cos(angle) * 0.8f * g.radius, g.cy + std::sin(angle) * 0.8f * g.radius};

        context.fillEllipse(Ellipse{centre, g.radius, g.radius}, bodyBrush.get());
        context.strokeLine(centre, end, pointerBrush.get(), width, stroke.get());
        return kv::MP_OK;
    }

    // An accepted press (press flag set, not read-only) takes the pointer; the value stays.
    int32_t pointerPressed(int32_t flags, Point p) override
    {
        if (readOnly.value() || !(flags & kv_gui_api::pressFlag))
            return kv::MP_OK;
        lastPointerPos = p;
        mouseDown.assign(true);
        capturePointer();
        return kv::MP_OK;
    }

    // While the knob holds the pointer, vertical movement since the last move sets the value.
    int32_t pointerMoved(int32_t flags, Point p) override
    {
        if (!isPointerCaptured())
            return kv::MP_FAIL;
        const float v = draggedValue(value.value(), p.y - lastPointerPos.y, (flags & kv_gui_api::fineDragFlag) != 0);
        lastPointerPos = p;
        invalidateAll();
        value.assign(v);
        return kv::MP_OK;
    }

    int32_t pointerReleased(int32_t, Point) override
    {
        if (!isPointerCaptured())
            return kv::MP_FAIL;
        releasePointer();
        mouseDown.assign(false);
        return kv::MP_OK;
    }

private:
    MpGuiPin<float> value;
    StringGuiPin pointerColour;
    StringGuiPin bodyColour;
    MpGuiPin<bool> readOnly;
    Point lastPointerPos = {0.0f, 0.0f};
};

} // namespace knob
