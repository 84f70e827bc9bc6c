// The EQ control: a bell curve over a base line with a handle that drags the band's centre,
// level and width.
#include "EqControlGui.h"

#include "gui/ColourText.h"

using namespace kv_drawing;
using eqcontrol::dragFraction;

EqControlGui::EqControlGui()
{
    registerPin(bellCentre, &EqControlGui::updateBell);
    registerPin(bellSharpness, &EqControlGui::updateBell);
    registerPin(bellLevel, &EqControlGui::updateBell);
    registerPin(mouseDown);
    registerPin(hover);
    registerPin(handleColour, &EqControlGui::updateColours);
    registerPin(curveColour, &EqControlGui::updateColours);
    registerPin(dragCentreEnable);
    registerPin(dragSharpnessEnable);
    registerPin(dragLevelEnable);
}

int32_t EqControlGui::layoutMeasure(Size available, Size* desired)
{
    layoutDirty = true;
    if (!desired)
        return kv::MP_FAIL;
    // The larger of the offer and 4; a NaN side gives 4.
    desired->width = available.width > 4.0f ? available.width : 4.0f;
    desired->height = available.height > 4.0f ? available.height : 4.0f;
    return kv::MP_OK;
}

int32_t EqControlGui::updateBell()
{
    if (layoutDirty)
        return kv::MP_OK;
    bell.place(bellCentre.value(), bellSharpness.value(), bellLevel.value(), layoutWidth, layoutHeight, midY);
    return invalidateAll();
}

int32_t EqControlGui::updateColours()
{
    if (layoutDirty)
        return kv::MP_OK;
    handleColourValue = colourFromText(handleColour.value());
    curveColourValue = colourFromText(curveColour.value());
    return invalidateAll();
}

void EqControlGui::buildBellPath(const DrawingFactoryPtr& factory)
{
    // From the left edge along the base line, up the left flank to the peak, down the right flank
    // and along the base line to the right edge.
    bell.path = factory.createPathShape();
    PathBuilderPtr builder = bell.path.openBuilder();
    builder.beginFigure(Point{0.0f, midY});
    builder.addLine(bell.lineEnd);
    builder.addBezier(bell.riseSegment);
    builder.addBezier(bell.fallSegment);
    builder.addLine(Point{layoutWidth, midY});
    builder.endFigure();
    builder.close();
    // A figure that lost a segment to a non-finite point would draw a wrong shape: draw none.
    if (!builder.complete())
        bell.path.reset();
}

int32_t EqControlGui::paint(kv::IMpUnknown* target)
{
    DrawingContextPtr context = DrawingContextPtr::fromTarget(target);
    if (!context)
        return kv::MP_NOSUPPORT;
    ClipGuard clip(context, layoutRect);

    if (layoutDirty) {
        layoutWidth = layoutRect.right - layoutRect.left;
        layoutHeight = layoutRect.bottom - layoutRect.top;
        midY = layoutHeight * 0.5f;
        layoutDirty = false;
        drawn = true;
        updateBell();
        updateColours();
    }

    buildBellPath(context.getDrawingFactory()); // the factory goes once the path is made

    // Transparent at the base line, an eighth of the curve's opacity at the peak's height.
    Colour clear = curveColourValue, faint = curveColourValue;
    clear.a = 0.0f;
    faint.a = curveColourValue.a * 0.125f;
    InterfacePtr<GradientBrush> gradient =
        context.createLinearGradientBrush(clear, faint, Point{0.0f, midY}, Point{0.0f, bell.handleY});
    InterfacePtr<SolidBrush> brush = context.createSolidBrush(curveColourValue);

    context.fillPath(bell.path.get(), gradient.get());
    context.strokePath(bell.path.get(), brush.get(), 1.0f);

    // Hovering swaps the handle's fill and outline colours.
    const Ellipse handle = {bell.handleCentre, bell.handleRadius, bell.handleRadius};
    const Colour& fill = hover.value() ? curveColourValue : handleColourValue;
    const Colour& outline = hover.value() ? handleColourValue : curveColourValue;
    if (brush) {
        brush->setColour(&fill);
        context.fillEllipse(handle, brush.get());
        brush->setColour(&outline);
        context.strokeEllipse(handle, brush.get(), 1.0f);
    }
    return kv::MP_OK;
}

int32_t EqControlGui::hitTestPoint(Point p)
{
    // A 24 by 24 box about the handle, left and top edges inside. Nothing is hit before a paint
    // has placed the handle; NaN coordinates miss.
    const float hx = bell.handleCentre.x, hy = bell.handleCentre.y;
    const bool inside = hx - 12.0f <= p.x && p.x < hx + 12.0f && hy - 12.0f <= p.y && p.y < hy + 12.0f;
    return drawn && inside ? kv::MP_OK : kv::MP_FAIL;
}

int32_t EqControlGui::pointerPressed(int32_t flags, Point p)
{
    capturePointer();
    mouseDown.assign(true);
    // The drag is relative: remember where the pointer is against each value's position.
    if (sharpnessDrag(flags)) {
        dragOffsetY = p.y - (1.0f - bellSharpness.value()) * layoutHeight;
        return kv::MP_OK;
    }
    if (dragCentreEnable.value())
        dragOffsetX = p.x - layoutWidth * bellCentre.value();
    if (dragLevelEnable.value())
        dragOffsetY = p.y - (1.0f - bellLevel.value()) * layoutHeight;
    return kv::MP_OK;
}

int32_t EqControlGui::pointerMoved(int32_t flags, Point p)
{
    if (!mouseDown.value())
        return kv::MP_OK;
    // The mode is decided by each move's own flags, not the press's. Moving up raises the value.
    float fraction = 0.0f;
    if (sharpnessDrag(flags)) {
        if (dragFraction(p.y, dragOffsetY, layoutHeight, fraction))
            bellSharpness.assign(1.0f - fraction);
        return kv::MP_OK;
    }
    if (dragCentreEnable.value() && dragFraction(p.x, dragOffsetX, layoutWidth, fraction))
        bellCentre.assign(fraction);
    if (dragLevelEnable.value() && dragFraction(p.y, dragOffsetY, layoutHeight, fraction))
        bellLevel.assign(1.0f - fraction);
    return kv::MP_OK;
}

int32_t EqControlGui::pointerReleased(int32_t, Point)
{
    mouseDown.assign(false);
    releasePointer();
    return kv::MP_OK;
}

int32_t EqControlGui::hoverChanged(bool over)
{
    hover.assign(over);
    return kv::MP_FAIL;
}
