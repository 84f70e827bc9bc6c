/*
 * Records a test host's drawing: every DrawingContext, factory, brush, path and builder call
 * appends a DrawCall to log, with its arguments copied by value. Misuse goes as text into errors
 * through fail(), and the call usually still returns normally. make() gives each handed-out object
 * an id, keeps ownership in objects and maps its interface pointer in handedOut; lookup() turns a
 * pointer from a later call back into that object. Objects are never freed before the recorder, so
 * a release to zero only logs Released. After a paint, checkAfterPaint() gathers errors, clip
 * depth, context references and still-held objects into one message.
 */
#include "RecordingDrawing.h"

#include <cmath>
#include <sstream>

namespace kvtest {

namespace {

// A compound value counts as finite only when every float in it is. Most callers only report NaN
// or infinity and carry on; builders also drop the segment.
bool finite(float v) { return std::isfinite(v); }
bool finite(gd::Point p) { return finite(p.x) && finite(p.y); }
bool finite(const gd::Rect& r) { return finite(r.left) && finite(r.top) && finite(r.right) && finite(r.bottom); }
bool finite(const gd::Ellipse& e) { return finite(e.centre) && finite(e.radiusX) && finite(e.radiusY); }
bool finite(const gd::BezierSegment& s) { return finite(s.control1) && finite(s.control2) && finite(s.end); }

const char* kindName(DrawCall::Kind kind)
{
    // The order must match DrawCall::Kind exactly, because the kind is used as the index. A new
    // enumerator needs its name at the same position.
    static const char* const names[] = {"getDrawingFactory", "createSolidBrush", "createGradientStopList",
                                        "createLinearGradientBrush", "strokeLine", "strokeEllipse", "fillEllipse",
                                        "strokePath", "fillPath", "pushClipRect", "popClipRect", "createPathShape",
                                        "createStrokeOptions", "openBuilder", "beginFigure", "endFigure", "close",
                                        "addLine", "addBezier", "setColour", "released"};
    return names[kind];
}

// These are used by describe() to print points and colours in the log text.
std::ostream& operator<<(std::ostream& s, gd::Point p) { return s << "(" << p.x << ", " << p.y << ")"; }
std::ostream& operator<<(std::ostream& s, const gd::Colour& c)
{
    return s << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

} // namespace

// ---- The objects handed out ----

struct RecordingDrawing::Object {
    // kind is kept as a pointer, so callers pass string literals. name() gives text such as
    // "path#3". refs starts at 1, and that reference belongs to whoever received the object.
    Object(RecordingDrawing& drawing, const char* label) : owner(drawing), kind(label) {}
    virtual ~Object() = default;
    virtual const void* interfacePointer() = 0;
    std::string name() const { return std::string(kind) + "#" + std::to_string(id); }

    RecordingDrawing& owner;
    const char* kind;
    int id = 0;
    int32_t refs = 1;
};

namespace recording {

// Adds the IMpUnknown side to any handed-out interface. queryInterface answers only
// IMpUnknown::guid, returning the object as Interface with one more reference; any other id clears
// *out and gives MP_NOSUPPORT.
template <class Interface>
struct Counted : Interface, RecordingDrawing::Object {
    Counted(RecordingDrawing& drawing, const char* label) : Object(drawing, label) {}

    int32_t queryInterface(const kv::Guid& iid, void** out) override
    {
        if (!out)
            return kv::MP_FAIL;
        *out = nullptr;
        if (!(iid == kv::IMpUnknown::guid))
            return kv::MP_NOSUPPORT;
        *out = static_cast<Interface*>(this);
        addRef();
        return kv::MP_OK;
    }
    int32_t addRef() override
    {
        // The error is logged, but the count still rises, so later checks see the real balance.
        if (refs <= 0)
            owner.fail(name() + " revived by addRef after its last release");
        return ++refs;
    }
    int32_t release() override
    {
        // The count keeps falling below zero, and checkAfterPaint reports that. Released is logged
        // only on the step to exactly 0: with refs 1, a release logs Released, and a second
        // release takes refs to -1 and logs only an error.
        if (refs <= 0)
            owner.fail(name() + " released more often than referenced");
        if (--refs == 0)
            owner.record(DrawCall::Released).objectId = id;
        return refs;
    }
    // This is the key under which make() stores the object in handedOut. It is the Interface base,
    // which is the pointer the caller actually holds.
    const void* interfacePointer() override { return static_cast<Interface*>(this); }
};

template <class Interface>
struct CountedResource : Counted<Interface> {
    using Counted<Interface>::Counted;
    // The resource interfaces have this extra reserved entry, and it always reports success.
    int32_t reservedSlot3() override { return kv::MP_OK; }
};

} // namespace recording

using recording::Counted;
using recording::CountedResource;

// getDrawingFactory makes a new Factory on every call, each with its own reference.
struct RecordingDrawing::Factory : Counted<gd::DrawingFactory> {
    explicit Factory(RecordingDrawing& drawing) : Counted(drawing, "factory") {}

    int32_t createPathShape(gd::PathShape** out) override;
    int32_t reservedSlot4() override { return kv::MP_OK; }
    int32_t reservedSlot5() override { return kv::MP_OK; }
    int32_t reservedSlot6() override { return kv::MP_OK; }
    int32_t createStrokeOptions(const gd::StrokeSpec* style, const float* dashes, int32_t dashCount,
                                gd::StrokeOptions** out) override;
};

struct RecordingDrawing::SolidBrushObject : CountedResource<gd::SolidBrush> {
    SolidBrushObject(RecordingDrawing& drawing, gd::Colour initial) : CountedResource(drawing, "solidBrush"), colour(initial) {}

    int32_t setColour(const gd::Colour* c) override
    {
        // The call is recorded before the checks, so a null colour or a use after release still
        // shows in the log.
        DrawCall& call = owner.record(DrawCall::SetColour);
        call.objectId = id;
        if (refs <= 0)
            owner.fail(name() + " used after release by setColour");
        if (!c) {
            owner.fail("setColour with a null colour");
            return kv::MP_FAIL;
        }
        // The brush's own colour changes too, so later drawing calls snapshot the new colour.
        // Calls made before keep the old one.
        call.colour = colour = *c;
        return kv::MP_OK;
    }

    // snapshot() reads this at each drawing call, so every DrawCall holds the colour as it was at
    // that moment.
    gd::Colour colour;
};

struct RecordingDrawing::StopList : CountedResource<gd::GradientStopList> {
    StopList(RecordingDrawing& drawing, std::vector<gd::GradientStop> list)
        : CountedResource(drawing, "stopList"), stops(std::move(list))
    {
    }
    // These are copied at creation. A gradient brush copies them again, so the brush keeps its
    // stops after the list is released.
    std::vector<gd::GradientStop> stops;
};

struct RecordingDrawing::GradientBrushObject : CountedResource<gd::GradientBrush> {
    GradientBrushObject(RecordingDrawing& drawing, std::vector<gd::GradientStop> list, gd::GradientAxis brushAxis,
                        gd::BrushOptions brushOptions)
        : CountedResource(drawing, "gradientBrush"), stops(std::move(list)), axis(brushAxis), options(brushOptions)
    {
    }
    std::vector<gd::GradientStop> stops;
    gd::GradientAxis axis;
    gd::BrushOptions options;
};

struct RecordingDrawing::Stroke : CountedResource<gd::StrokeOptions> {
    Stroke(RecordingDrawing& drawing, gd::StrokeSpec settings) : CountedResource(drawing, "strokeOptions"), style(settings) {}
    gd::StrokeSpec style;
};

struct RecordingDrawing::Path : CountedResource<gd::PathShape> {
    explicit Path(RecordingDrawing& drawing) : CountedResource(drawing, "path") {}

    int32_t openBuilder(gd::PathBuilder** out) override;

    // figure is copied, so a PathState stored in the log does not change when the builder adds
    // segments later.
    PathState state() const { return PathState{id, closed, figure}; }

    std::vector<PathSegment> figure;
    // Set by the builder's close(). Once set, the builder rejects any further segment.
    bool closed = false;
    // Set by the first openBuilder, even when no builder is then given out.
    bool opened = false;
    bool hasBuilder = false; // false when the host gave no builder: the path stays empty
};

struct RecordingDrawing::Builder : Counted<gd::PathBuilder> {
    Builder(RecordingDrawing& drawing, Path& target) : Counted(drawing, "builder"), path(target) {}

    // Logs the call and tells whether the builder may still take segments.
    bool accept(DrawCall::Kind call, bool argumentsFinite)
    {
        owner.record(call).objectId = id;
        if (refs <= 0)
            owner.fail(name() + " used after release by " + kindName(call));
        if (path.closed) {
            owner.fail(std::string(kindName(call)) + " on a closed builder");
            return false;
        }
        if (!argumentsFinite) {
            owner.fail(std::string("non-finite point in ") + kindName(call));
            return false;
        }
        return true;
    }

    int32_t beginFigure(gd::Point start, int32_t code) override
    {
        // A rejected call adds no segment, but its log entry is still completed below.
        if (accept(DrawCall::BeginFigure, finite(start)))
            path.figure.push_back({PathSegment::Begin, start, {}, code});
        // log.back() is the entry accept() just recorded, so the point and figure code are logged
        // even when the segment was dropped.
        owner.log.back().to = start;
        owner.log.back().count = code;
        return kv::MP_OK;
    }
    int32_t reservedSlot4() override { return kv::MP_OK; }
    int32_t reservedSlot5() override { return kv::MP_OK; }
    int32_t endFigure(int32_t code) override
    {
        if (accept(DrawCall::EndFigure, true))
            path.figure.push_back({PathSegment::End, {}, {}, code});
        owner.log.back().count = code;
        return kv::MP_OK;
    }
    int32_t close() override
    {
        // Closing twice logs an error on the second call, and the path stays closed.
        if (accept(DrawCall::Close, true))
            path.closed = true;
        return kv::MP_OK;
    }
    int32_t addLine(gd::Point to) override
    {
        if (accept(DrawCall::AddLine, finite(to)))
            path.figure.push_back({PathSegment::Line, to, {}, 0});
        owner.log.back().to = to;
        return kv::MP_OK;
    }
    int32_t addBezier(const gd::BezierSegment* segment) override
    {
        if (!segment) {
            // Called only so the entry is logged; its result does not matter here.
            accept(DrawCall::AddBezier, true);
            owner.fail("addBezier with a null segment");
            return kv::MP_FAIL;
        }
        if (accept(DrawCall::AddBezier, finite(*segment)))
            path.figure.push_back({PathSegment::Bezier, segment->end, *segment, 0});
        owner.log.back().to = segment->end;
        return kv::MP_OK;
    }

    // The path outlives the builder, because the recorder owns both until it is destroyed.
    Path& path; // builders are kept as long as the recorder, so is the path
};

template <class T, class... Args>
T* RecordingDrawing::make(Args&&... args)
{
    // The object's constructor always gets the recorder as its first argument, followed by the
    // forwarded arguments.
    auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* raw = object.get();
    // Ids start at 1, so an objectId of 0 in a DrawCall means that no object was made or given.
    raw->id = nextId++;
    handedOut[raw->interfacePointer()] = raw;
    objects.push_back(std::move(object));
    return raw;
}

template <class T>
T* RecordingDrawing::lookup(const void* p, const char* use)
{
    if (!p) {
        fail(std::string("null object handed to ") + use);
        return nullptr;
    }
    auto it = handedOut.find(p);
    // dynamic_cast turns away a known object of the wrong type, such as a path given where stroke
    // options are expected. The result is the same as for a pointer that was never handed out.
    T* object = it == handedOut.end() ? nullptr : dynamic_cast<T*>(it->second);
    if (!object) {
        fail(std::string("foreign or wrong object handed to ") + use);
        return nullptr;
    }
    // A released object is still returned after the error, so the caller can go on recording its
    // state.
    if (object->refs <= 0)
        fail(object->name() + " used after release by " + use);
    return object;
}

int32_t RecordingDrawing::Factory::createPathShape(gd::PathShape** out)
{
    DrawCall& call = owner.record(DrawCall::CreatePath);
    if (refs <= 0)
        owner.fail(name() + " used after release by createPathShape");
    if (!out) {
        owner.fail("createPathShape without an out pointer");
        return kv::MP_FAIL;
    }
    *out = nullptr;
    // With makePaths switched off, the call returns MP_FAIL with *out null and logs no error. This
    // plays a host that refuses the object.
    if (!owner.makePaths)
        return kv::MP_FAIL;
    Path* path = owner.make<Path>();
    call.objectId = path->id;
    *out = path;
    return kv::MP_OK;
}

int32_t RecordingDrawing::Factory::createStrokeOptions(const gd::StrokeSpec* style, const float* dashes,
                                                       int32_t dashCount, gd::StrokeOptions** out)
{
    DrawCall& call = owner.record(DrawCall::CreateStrokeOptions);
    // Whether dashes was null and the dash count are logged before the null checks. Only the null
    // flag and the count are kept, not the dash values.
    call.extraPointerNull = dashes == nullptr;
    call.count = dashCount;
    if (refs <= 0)
        owner.fail(name() + " used after release by createStrokeOptions");
    if (!out || !style) {
        owner.fail("createStrokeOptions with a null argument");
        return kv::MP_FAIL;
    }
    *out = nullptr;
    call.strokeSpec = *style;
    // Only the two scalars are checked; the rest of the spec is logged as given.
    if (!finite(style->miterLimit) || !finite(style->dashOffset))
        owner.fail("non-finite value in createStrokeOptions");
    if (!owner.makeStrokeOptions)
        return kv::MP_FAIL;
    Stroke* stroke = owner.make<Stroke>(*style);
    call.objectId = stroke->id;
    *out = stroke;
    return kv::MP_OK;
}

int32_t RecordingDrawing::Path::openBuilder(gd::PathBuilder** out)
{
    DrawCall& call = owner.record(DrawCall::OpenBuilder);
    call.objectId = id;
    if (refs <= 0)
        owner.fail(name() + " used after release by openBuilder");
    if (!out) {
        owner.fail("openBuilder without an out pointer");
        return kv::MP_FAIL;
    }
    *out = nullptr;
    // A second open is reported but still goes on and can give out another builder.
    if (opened)
        owner.fail(name() + " opened twice");
    // This is set before the makeBuilders check, so a refused builder still counts as an open.
    // hasBuilder stays false, and pathState then draws the empty path without complaint.
    opened = true;
    if (!owner.makeBuilders)
        return kv::MP_FAIL;
    *out = owner.make<Builder>(*this);
    hasBuilder = true;
    return kv::MP_OK;
}

// ---- The context ----

namespace {

// Copies a pointed-to argument into the log entry; a null argument is an error.
template <class T>
bool copied(RecordingDrawing& drawing, const T* argument, T& into, const char* what)
{
    // On a null pointer nothing is copied and the caller returns MP_FAIL. The log entry keeps its
    // default value for that field.
    if (!argument) {
        drawing.fail(std::string("null argument: ") + what);
        return false;
    }
    into = *argument;
    return true;
}

} // namespace

RecordingDrawing::RecordingDrawing() = default;
RecordingDrawing::~RecordingDrawing() = default;

DrawCall& RecordingDrawing::record(DrawCall::Kind kind)
{
    DrawCall call;
    call.kind = kind;
    log.push_back(std::move(call));
    // log is a vector, so this reference holds only until the next record(). Callers fill their
    // entry before anything else records.
    return log.back();
}

int32_t RecordingDrawing::queryInterface(const kv::Guid& iid, void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    // IMpUnknown is always offered, but DrawingContext only when offerContext is set. A hit adds
    // to references, which checkAfterPaint expects back at 0.
    if (iid == kv::IMpUnknown::guid || (offerContext && iid == gd::DrawingContext::guid)) {
        *out = static_cast<gd::DrawingContext*>(this);
        addRef();
        return kv::MP_OK;
    }
    return kv::MP_NOSUPPORT;
}

int32_t RecordingDrawing::getDrawingFactory(gd::DrawingFactory** out)
{
    DrawCall& call = record(DrawCall::GetFactory);
    if (!out) {
        fail("getDrawingFactory without an out pointer");
        return kv::MP_FAIL;
    }
    *out = nullptr;
    // As with the other make switches, a refusal here is not an error; only the caller's handling
    // of the null is under test.
    if (!makeFactory)
        return kv::MP_FAIL;
    Factory* factory = make<Factory>();
    call.objectId = factory->id;
    *out = factory;
    return kv::MP_OK;
}

int32_t RecordingDrawing::createSolidBrush(const gd::Colour* colour, gd::SolidBrush** out)
{
    DrawCall& call = record(DrawCall::CreateSolidBrush);
    if (!out || !colour) {
        fail("createSolidBrush with a null argument");
        return kv::MP_FAIL;
    }
    *out = nullptr;
    call.colour = *colour;
    if (!makeSolidBrushes)
        return kv::MP_FAIL;
    SolidBrushObject* brush = make<SolidBrushObject>(*colour);
    call.objectId = brush->id;
    *out = brush;
    return kv::MP_OK;
}

int32_t RecordingDrawing::createGradientStopList(const gd::GradientStop* stops, int32_t count,
                                                 gd::GradientStopList** out)
{
    DrawCall& call = record(DrawCall::CreateStopList);
    call.count = count;
    // A count of 0 with a non-null array is accepted and yields an empty list.
    if (!out || !stops || count < 0) {
        fail("createGradientStopList with a null argument or negative count");
        return kv::MP_FAIL;
    }
    *out = nullptr;
    // The stops are copied into the log entry first, and the new list is built from that copy.
    call.stops.assign(stops, stops + count);
    for (const gd::GradientStop& stop : call.stops)
        if (!finite(stop.position))
            fail("non-finite gradient stop position");
    if (!makeStopLists)
        return kv::MP_FAIL;
    StopList* list = make<StopList>(call.stops);
    call.objectId = list->id;
    *out = list;
    return kv::MP_OK;
}

int32_t RecordingDrawing::createLinearGradientBrush(const gd::GradientAxis* axis, const gd::BrushOptions* options,
                                                    gd::GradientStopList* stops, gd::GradientBrush** out)
{
    DrawCall& call = record(DrawCall::CreateGradientBrush);
    if (!out || !axis || !options) {
        fail("createLinearGradientBrush with a null argument");
        return kv::MP_FAIL;
    }
    *out = nullptr;
    call.axis = *axis;
    call.options = *options;
    if (!finite(axis->start) || !finite(axis->end))
        fail("non-finite gradient axis");
    // Axis and options are logged before this check, so a null, foreign or wrong-type list still
    // leaves them in the log, and the call then returns MP_FAIL.
    StopList* list = lookup<StopList>(stops, "createLinearGradientBrush");
    if (!list)
        return kv::MP_FAIL;
    call.stops = list->stops;
    if (!makeGradientBrushes)
        return kv::MP_FAIL;
    GradientBrushObject* brush = make<GradientBrushObject>(list->stops, *axis, *options);
    call.objectId = brush->id;
    *out = brush;
    return kv::MP_OK;
}

BrushState RecordingDrawing::snapshot(gd::Brush* brush, const char* use)
{
    BrushState state;
    // Any handed-out object passes this check, and the type test below picks the brush kind. A
    // null brush gives the default state, with kind None and id 0.
    if (!lookup<Object>(brush, use))
        return state;
    Object* object = handedOut[brush];
    state.id = object->id;
    if (auto* solid = dynamic_cast<SolidBrushObject*>(object)) {
        state.kind = BrushState::Solid;
        state.colour = solid->colour;
    } else if (auto* gradient = dynamic_cast<GradientBrushObject*>(object)) {
        state.kind = BrushState::Gradient;
        state.stops = gradient->stops;
        state.axis = gradient->axis;
        state.options = gradient->options;
    } else {
        // A handed-out object that is not a brush, such as a path, keeps its id but stays kind
        // None.
        fail(object->name() + " handed to " + use + " as a brush");
    }
    return state;
}

PathState RecordingDrawing::pathState(gd::PathShape* path, const char* use)
{
    Path* object = lookup<Path>(path, use);
    if (!object)
        return {};
    // This is reported only when a builder was actually handed out and left open. A path whose
    // builder the host refused is drawn empty with no error.
    if (object->opened && !object->closed && object->hasBuilder)
        fail(object->name() + " drawn by " + use + " before its builder was closed");
    return object->state();
}

bool RecordingDrawing::strokeOptionsOf(gd::StrokeOptions* options, DrawCall& call, const char* use)
{
    // Options are optional. Null leaves strokeOptionsId at 0 and counts as success.
    if (!options)
        return true;
    Stroke* stroke = lookup<Stroke>(options, use);
    if (!stroke)
        return false;
    call.strokeOptionsId = stroke->id;
    call.strokeSpec = stroke->style;
    return true;
}

int32_t RecordingDrawing::strokeLine(gd::Point from, gd::Point to, gd::Brush* brush, float width,
                                     gd::StrokeOptions* options)
{
    DrawCall& call = record(DrawCall::StrokeLine);
    call.from = from;
    call.to = to;
    call.width = width;
    // Non-finite values are reported, but the call is still recorded in full and returns MP_OK.
    if (!finite(from) || !finite(to) || !finite(width))
        fail("non-finite coordinate or width in strokeLine");
    call.brush = snapshot(brush, "strokeLine");
    strokeOptionsOf(options, call, "strokeLine");
    return kv::MP_OK;
}

int32_t RecordingDrawing::strokeEllipse(const gd::Ellipse* ellipse, gd::Brush* brush, float width,
                                        gd::StrokeOptions* options)
{
    DrawCall& call = record(DrawCall::StrokeEllipse);
    call.width = width;
    // A null ellipse returns at once, so the brush and options of that call are neither checked
    // nor recorded.
    if (!copied(*this, ellipse, call.ellipse, "strokeEllipse"))
        return kv::MP_FAIL;
    if (!finite(*ellipse) || !finite(width))
        fail("non-finite coordinate, size or width in strokeEllipse");
    call.brush = snapshot(brush, "strokeEllipse");
    strokeOptionsOf(options, call, "strokeEllipse");
    return kv::MP_OK;
}

int32_t RecordingDrawing::fillEllipse(const gd::Ellipse* ellipse, gd::Brush* brush)
{
    DrawCall& call = record(DrawCall::FillEllipse);
    if (!copied(*this, ellipse, call.ellipse, "fillEllipse"))
        return kv::MP_FAIL;
    if (!finite(*ellipse))
        fail("non-finite coordinate or size in fillEllipse");
    call.brush = snapshot(brush, "fillEllipse");
    return kv::MP_OK;
}

int32_t RecordingDrawing::strokePath(gd::PathShape* path, gd::Brush* brush, float width, gd::StrokeOptions* options)
{
    DrawCall& call = record(DrawCall::StrokePath);
    call.width = width;
    if (!finite(width))
        fail("non-finite width in strokePath");
    call.path = pathState(path, "strokePath");
    call.objectId = call.path.id;
    call.brush = snapshot(brush, "strokePath");
    strokeOptionsOf(options, call, "strokePath");
    return kv::MP_OK;
}

int32_t RecordingDrawing::fillPath(gd::PathShape* path, gd::Brush* brush, gd::Brush* opacityMask)
{
    DrawCall& call = record(DrawCall::FillPath);
    // The opacity mask is only noted as null or not; it is never looked up.
    call.extraPointerNull = opacityMask == nullptr;
    call.path = pathState(path, "fillPath");
    call.objectId = call.path.id;
    call.brush = snapshot(brush, "fillPath");
    return kv::MP_OK;
}

int32_t RecordingDrawing::pushClipRect(const gd::Rect* rect)
{
    DrawCall& call = record(DrawCall::PushClip);
    if (!copied(*this, rect, call.rect, "pushClipRect"))
        return kv::MP_FAIL;
    if (!finite(*rect))
        fail("non-finite clip rectangle");
    // The depth rises only after a rectangle was copied, so a rejected null push needs no pop.
    ++clipDepth;
    return kv::MP_OK;
}

int32_t RecordingDrawing::popClipRect()
{
    record(DrawCall::PopClip);
    // An unmatched pop is refused, so clipDepth never goes below zero.
    if (clipDepth == 0) {
        fail("popClipRect without a matching pushClipRect");
        return kv::MP_FAIL;
    }
    --clipDepth;
    return kv::MP_OK;
}

// ---- Checks and log ----

std::vector<std::string> RecordingDrawing::liveObjects() const
{
    std::vector<std::string> live;
    for (const auto& object : objects)
        if (object->refs != 0)
            live.push_back(object->name() + " refs " + std::to_string(object->refs));
    return live;
}

int RecordingDrawing::refsOf(int objectId) const
{
    // Ids are unique, so the first match is the object. An unknown id gives 0, the same as a fully
    // released object.
    for (const auto& object : objects)
        if (object->id == objectId)
            return object->refs;
    return 0;
}

std::string RecordingDrawing::checkAfterPaint(int kept) const
{
    std::ostringstream s;
    for (const std::string& e : errors)
        s << e << "; ";
    if (clipDepth != 0)
        s << clipDepth << " clip(s) left pushed; ";
    if (references != 0)
        s << references << " reference(s) left on the context; ";
    const std::vector<std::string> live = liveObjects();
    int held = 0;
    bool negative = false;
    for (const auto& object : objects) {
        // held counts only objects with positive refs. Any negative count forces the report even
        // when held equals kept. For example, with kept 1, one brush at refs 1 and one path at
        // refs -1 give held 1 but are still reported.
        held += object->refs > 0 ? 1 : 0;
        negative = negative || object->refs < 0;
    }
    if (held != kept || negative) {
        s << held << " object(s) still referenced, " << kept << " expected:";
        for (const std::string& l : live)
            s << " " << l;
        s << "; ";
    }
    // An empty string means the paint was clean; each problem ends with "; ".
    return s.str();
}

std::vector<DrawCall> RecordingDrawing::calls(DrawCall::Kind kind) const
{
    std::vector<DrawCall> found;
    for (const DrawCall& call : log)
        if (call.kind == kind)
            found.push_back(call);
    return found;
}

std::vector<DrawCall> RecordingDrawing::drawing() const
{
    // Keeps strokes, fills and clip pushes and pops in log order. Creation, builder, colour and
    // Released entries are left out.
    std::vector<DrawCall> found;
    for (const DrawCall& call : log)
        switch (call.kind) {
        case DrawCall::StrokeLine:
        case DrawCall::StrokeEllipse:
        case DrawCall::FillEllipse:
        case DrawCall::StrokePath:
        case DrawCall::FillPath:
        case DrawCall::PushClip:
        case DrawCall::PopClip:
            found.push_back(call);
            break;
        default:
            break;
        }
    return found;
}

std::string DrawCall::describe() const
{
    std::ostringstream s;
    s << kindName(kind);
    // An objectId of 0 means no object, so it is left out of the text.
    if (objectId)
        s << " #" << objectId;
    switch (kind) {
    case StrokeLine:
        // For example: "strokeLine #0" is never printed, while a line with a brush reads
        // "strokeLine (0, 0)-(10, 5) width 2 solid #2 rgba(...)".
        s << " " << from << "-" << to << " width " << width;
        break;
    case StrokeEllipse:
    case FillEllipse:
        s << " centre " << ellipse.centre << " radii " << ellipse.radiusX << ", " << ellipse.radiusY;
        if (kind == StrokeEllipse)
            s << " width " << width;
        break;
    case StrokePath:
        s << " width " << width << " segments " << path.figure.size();
        break;
    case FillPath:
        s << " segments " << path.figure.size();
        break;
    case PushClip:
        s << " (" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
        break;
    case CreateSolidBrush:
    case SetColour:
        s << " " << colour;
        break;
    case CreateStopList:
        s << " count " << count;
        break;
    case BeginFigure:
    case AddLine:
    case AddBezier:
        s << " to " << to;
        break;
    default:
        break;
    }
    // The brush is added for any entry whose brush snapshot is set, which only the drawing calls
    // fill.
    if (brush.kind == BrushState::Solid)
        s << " solid #" << brush.id << " " << brush.colour;
    else if (brush.kind == BrushState::Gradient)
        s << " gradient #" << brush.id;
    if (strokeOptionsId)
        s << " options #" << strokeOptionsId;
    return s.str();
}

std::string RecordingDrawing::describeLog() const
{
    std::string text;
    // Each entry goes on its own line, in the order the calls were made.
    for (const DrawCall& call : log)
        text += call.describe() + "\n";
    return text;
}

} // namespace kvtest
