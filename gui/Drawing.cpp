// The holders' creating functions and the guarded drawing calls.
#include "Drawing.h"

namespace kv_drawing {

namespace {

// A holder filled by one creating call of the host, made only when `ready`. The holder is
// emptied first, so it stays null when the host makes nothing.
template <class Holder, class Create>
Holder created(bool ready, Create create)
{
    Holder holder;
    auto** out = holder.put();
    // When not ready the host is never called and the empty holder is returned, which callers test
    // with operator bool.
    if (ready)
        create(out);
    return holder;
}

} // namespace

PathBuilderPtr PathShapePtr::openBuilder() const
{
    // The host's out parameter writes straight into the holder, so the reference the host hands
    // over is released when the holder goes.
    return created<PathBuilderPtr>(get() != nullptr, [this](PathBuilder** out) { get()->openBuilder(out); });
}

PathShapePtr DrawingFactoryPtr::createPathShape() const
{
    return created<PathShapePtr>(get() != nullptr, [this](PathShape** out) { get()->createPathShape(out); });
}

InterfacePtr<StrokeOptions> DrawingFactoryPtr::createStrokeOptions(const StrokeSpec& style, const float* dashes,
                                                                   int32_t dashCount) const
{
    // A non-finite miter limit or dash offset gives an empty holder; dashes and dashCount are not
    // checked here.
    const bool ready = get() && isFinite(style.miterLimit) && isFinite(style.dashOffset);
    return created<InterfacePtr<StrokeOptions>>(
        ready, [&](StrokeOptions** out) { get()->createStrokeOptions(&style, dashes, dashCount, out); });
}

DrawingContextPtr DrawingContextPtr::fromTarget(kv::IMpUnknown* target)
{
    return created<DrawingContextPtr>(target != nullptr, [target](DrawingContext** out) {
        // The result code is ignored: on failure queryInterface leaves *out null, so the holder
        // stays empty; on success the reference it adds belongs to the holder.
        target->queryInterface(DrawingContext::guid, reinterpret_cast<void**>(out));
    });
}

DrawingFactoryPtr DrawingContextPtr::getDrawingFactory() const
{
    return created<DrawingFactoryPtr>(get() != nullptr, [this](DrawingFactory** out) { get()->getDrawingFactory(out); });
}

InterfacePtr<SolidBrush> DrawingContextPtr::createSolidBrush(const Colour& colour) const
{
    // colour is captured by reference and its address passed; it only has to live for this call.
    return created<InterfacePtr<SolidBrush>>(get() != nullptr,
                                             [&](SolidBrush** out) { get()->createSolidBrush(&colour, out); });
}

InterfacePtr<GradientStopList> DrawingContextPtr::createGradientStopList(const GradientStop* stops, int32_t count) const
{
    // A null stop array or a count of 0 or less skips the host.
    return created<InterfacePtr<GradientStopList>>(
        get() && stops && count > 0, [&](GradientStopList** out) { get()->createGradientStopList(stops, count, out); });
}

InterfacePtr<GradientBrush> DrawingContextPtr::createLinearGradientBrush(const Colour& first, const Colour& second,
                                                                         Point start, Point end) const
{
    InterfacePtr<GradientBrush> brush;
    // Emptied before any check, so every early return below hands back an empty brush.
    GradientBrush** out = brush.put();
    if (!get() || !isFinite(start) || !isFinite(end))
        return brush;

    // first lies at start and second at end of the axis.
    const GradientStop stops[2] = {{0.0f, first}, {1.0f, second}};
    // Made through the guarded wrapper, so a stop list the host fails to make ends with an empty
    // brush.
    InterfacePtr<GradientStopList> list = createGradientStopList(stops, 2);
    if (!list)
        return brush;
    const GradientAxis axis = {start, end};
    const BrushOptions options = {1.0f, {{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}}};
    get()->createLinearGradientBrush(&axis, &options, list.get(), out);
    return brush; // list is released here
}

void DrawingContextPtr::strokeLine(Point from, Point to, Brush* brush, float width, StrokeOptions* options) const
{
    // options is passed on unchecked and may be null.
    if (get() && brush && isFinite(from) && isFinite(to) && isFinite(width))
        get()->strokeLine(from, to, brush, width, options);
}

void DrawingContextPtr::strokeEllipse(const Ellipse& ellipse, Brush* brush, float width, StrokeOptions* options) const
{
    if (get() && brush && isFinite(ellipse) && isFinite(width))
        get()->strokeEllipse(&ellipse, brush, width, options);
}

void DrawingContextPtr::fillEllipse(const Ellipse& ellipse, Brush* brush) const
{
    if (get() && brush && isFinite(ellipse))
        get()->fillEllipse(&ellipse, brush);
}

void DrawingContextPtr::strokePath(PathShape* path, Brush* brush, float width, StrokeOptions* options) const
{
    // Only the width is checked; the path's points were filtered by PathBuilderPtr as it was
    // built.
    if (get() && path && brush && isFinite(width))
        get()->strokePath(path, brush, width, options);
}

void DrawingContextPtr::fillPath(PathShape* path, Brush* brush) const
{
    // No width to check for a fill; the third argument is always null here.
    if (get() && path && brush)
        get()->fillPath(path, brush, nullptr);
}

// context is a reference to the caller's holder, so the guard must not outlive it.
ClipGuard::ClipGuard(const DrawingContextPtr& target, const Rect& rect) : context(target)
{
    if (context && isFinite(rect)) {
        context->pushClipRect(&rect);
        // Records the push so the destructor pops only a clip this guard pushed.
        active = true;
    }
}

ClipGuard::~ClipGuard()
{
    // context is tested again because the referenced holder may have been emptied while the guard
    // lived; the pop is then skipped.
    if (active && context)
        context->popClipRect();
}

} // namespace kv_drawing
