// Holders of the host's counted drawing objects, the clip guard, and drawing calls that skip
// missing objects and never hand the host a non-finite coordinate, size or width.
#pragma once

#include <cmath>
#include <utility>

#include "api/Drawing.h"

namespace kv_drawing {

inline bool isFinite(float v) { return std::isfinite(v); }
inline bool isFinite(Point p) { return isFinite(p.x) && isFinite(p.y); }
inline bool isFinite(const Rect& r) { return isFinite(r.left) && isFinite(r.top) && isFinite(r.right) && isFinite(r.bottom); }
inline bool isFinite(const Ellipse& e) { return isFinite(e.centre) && isFinite(e.radiusX) && isFinite(e.radiusY); }
inline bool isFinite(const BezierSegment& s) { return isFinite(s.control1) && isFinite(s.control2) && isFinite(s.end); }

// One counted interface pointer: null, or holding one reference of its own.
template <class T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    InterfacePtr(const InterfacePtr& other) : ptr(other.ptr)
    {
        if (ptr)
            ptr->addRef();
    }
    InterfacePtr(InterfacePtr&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    ~InterfacePtr() { reset(); }

    // Takes the new reference before giving up the old one, so assigning the object already
    // held leaves it alive with its count unchanged.
    InterfacePtr& operator=(const InterfacePtr& other)
    {
        if (other.ptr)
            other.ptr->addRef();
        T* old = ptr;
        ptr = other.ptr;
        if (old)
            old->release();
        return *this;
    }
    InterfacePtr& operator=(InterfacePtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            ptr = other.ptr;
            other.ptr = nullptr;
        }
        return *this;
    }

    // Holds p, whose one reference passes to this holder.
    static InterfacePtr adopt(T* p)
    {
        InterfacePtr holder;
        holder.ptr = p;
        return holder;
    }

    void reset()
    {
        T* old = ptr;
        ptr = nullptr;
        if (old)
            old->release();
    }

    // For the host's out parameters: empties the holder and gives the address to fill.
    T** put()
    {
        reset();
        return &ptr;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    T* ptr = nullptr;
};

// Builds one path; calls whose points are not finite are skipped, and the holder remembers it.
class PathBuilderPtr : public InterfacePtr<PathBuilder> {
public:
    void beginFigure(Point start, int32_t figureBegin = 0)
    {
        if (usable(isFinite(start)))
            get()->beginFigure(start, figureBegin);
    }
    void addLine(Point to)
    {
        if (usable(isFinite(to)))
            get()->addLine(to);
    }
    void addBezier(const BezierSegment& segment)
    {
        if (usable(isFinite(segment)))
            get()->addBezier(&segment);
    }
    void endFigure(int32_t figureEnd = 0)
    {
        if (usable(true))
            get()->endFigure(figureEnd);
    }
    void close()
    {
        if (usable(true))
            get()->close();
    }
    // False when a segment was dropped for a non-finite point (or there is no builder).
    bool complete() const { return get() != nullptr && !dropped; }

private:
    bool usable(bool finite)
    {
        if (!finite)
            dropped = true;
        return finite && get() != nullptr;
    }
    bool dropped = false;
};

class PathShapePtr : public InterfacePtr<PathShape> {
public:
    PathShapePtr() = default;
    PathShapePtr(InterfacePtr<PathShape> p) : InterfacePtr<PathShape>(std::move(p)) {}
    // The builder that fills this path; empty when there is no path or the host gives none.
    PathBuilderPtr openBuilder() const;
};

class DrawingFactoryPtr : public InterfacePtr<DrawingFactory> {
public:
    PathShapePtr createPathShape() const;
    // dashes and dashCount are passed through; the system passes null and 0.
    InterfacePtr<StrokeOptions> createStrokeOptions(const StrokeSpec& style, const float* dashes = nullptr,
                                                     int32_t dashCount = 0) const;
};

// The drawing context of one paint. Every call is skipped when the context or an object it needs
// is missing, or when a coordinate, size or width is not finite.
class DrawingContextPtr : public InterfacePtr<DrawingContext> {
public:
    // Queries DrawingContext from paint's argument; empty when target is null or offers none.
    static DrawingContextPtr fromTarget(kv::IMpUnknown* target);

    DrawingFactoryPtr getDrawingFactory() const;
    InterfacePtr<SolidBrush> createSolidBrush(const Colour& colour) const;
    InterfacePtr<GradientStopList> createGradientStopList(const GradientStop* stops, int32_t count) const;
    // Two stops, first at 0 and second at 1, opacity 1 and the identity transform. The stop list
    // is released before returning; the brush keeps what it needs.
    InterfacePtr<GradientBrush> createLinearGradientBrush(const Colour& first, const Colour& second, Point start,
                                                          Point end) const;

    void strokeLine(Point from, Point to, Brush* brush, float width, StrokeOptions* options = nullptr) const;
    void strokeEllipse(const Ellipse& ellipse, Brush* brush, float width, StrokeOptions* options = nullptr) const;
    void fillEllipse(const Ellipse& ellipse, Brush* brush) const;
    void strokePath(PathShape* path, Brush* brush, float width, StrokeOptions* options = nullptr) const;
    void fillPath(PathShape* path, Brush* brush) const;
};

// Limits drawing to a rectangle while it lives. It pushes the clip itself and pops it once when
// it goes out of scope, however the drawing is left; when the push was skipped (no context, or a
// rectangle that is not finite) nothing is popped.
class ClipGuard {
public:
    ClipGuard(const DrawingContextPtr& context, const Rect& rect);
    ~ClipGuard();
    ClipGuard(const ClipGuard&) = delete;
    ClipGuard& operator=(const ClipGuard&) = delete;

    bool pushed() const { return active; }

private:
    const DrawingContextPtr& context;
    bool active = false;
};

} // namespace kv_drawing
