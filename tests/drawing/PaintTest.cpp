// Painting through the drawing holders: what reaches the host's drawing context, that every
// object is given back, clips balance, missing host objects are skipped and no non-finite value
// reaches the host.
#include "DrawnFixture.h"
#include "host/DrawingChecks.h"

using namespace kvtest;
using kv_drawing::Colour;
using kv_drawing::Point;

namespace {

// Position in the log of the first call of kind (for objectId when given), or -1.
int indexOf(const RecordingDrawing& drawing, DrawCall::Kind kind, int objectId = 0)
{
    // A linear scan from the start of the log. An objectId of 0 matches any object, so an object
    // whose id is 0 cannot be singled out.
    for (size_t i = 0; i < drawing.log.size(); ++i)
        if (drawing.log[i].kind == kind && (objectId == 0 || drawing.log[i].objectId == objectId))
            return static_cast<int>(i);
    return -1;
}

// The drawn control placed at (10, 20, 50, 40) with value 0.5 in the given mode, and a recording
// drawing target that outlives it (a control may keep one of its objects).
struct Scene {
    // Placement, value and mode are written before each test paints; the clip, the gradient and
    // the geometry the tests expect all come from this 10, 20, 50, 40 rectangle and value 0.5. The
    // members are built in the order declared, so host exists before control takes host.unknown(),
    // and control is destroyed first, leaving the drawing alive while it gives back any kept
    // object.
    explicit Scene(DrawnMode mode = drawAll)
    {
        control.place(10, 20, 50, 40);
        control.hostWrite(valuePin, 0.5f);
        control.hostWrite(modePin, int32_t{mode});
    }
    RecordingDrawing drawing;
    GraphicsTestHost host;
    DrawnControl control{drawnDeliverable, drawnIdentifier, host.unknown()};
};

} // namespace

TEST(Paint, TargetWithoutDrawingContextDrawsNothing)
{
    Scene scene;
    // Binds by declaration order, so the names stay right only while Scene's members keep that
    // order.
    auto& [drawing, host, control] = scene;
    ASSERT_TRUE(control.ok());
    // With no drawing context on offer, paint declines with MP_NOSUPPORT and logs nothing; a null
    // target is declined the same way.
    drawing.offerContext = false;
    EXPECT_CLEAN_PAINT(control, drawing, kv::MP_NOSUPPORT, 0);
    EXPECT_TRUE(drawing.log.empty());
    EXPECT_EQ(kv::MP_NOSUPPORT, control.graphics->paint(nullptr));
}

TEST(Paint, DrawsInOrderWithBrushStateAndPathFigureOfEachCall)
{
    Scene scene;
    auto& [drawing, host, control] = scene;
    ASSERT_TRUE(control.ok());
    EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 0);

    // The expected list holds only clip and draw kinds, so drawing() gives the log without the
    // create and release entries.
    const std::vector<DrawCall> calls = drawing.drawing();
    const std::vector<DrawCall::Kind> expected = {DrawCall::PushClip,    DrawCall::FillPath,      DrawCall::StrokePath,
                                                  DrawCall::FillEllipse, DrawCall::StrokeEllipse, DrawCall::StrokeLine,
                                                  DrawCall::PopClip};
    ASSERT_EQ(expected, kinds(calls)) << drawing.describeLog();

    // The clip pushed first is the placed rectangle.
    EXPECT_EQ(10.0f, calls[0].rect.left);
    EXPECT_EQ(40.0f, calls[0].rect.bottom);

    // The gradient brush: two stops at 0 and 1, opacity 1, identity transform, the given axis.
    const BrushState& gradient = calls[1].brush;
    ASSERT_EQ(BrushState::Gradient, gradient.kind);
    ASSERT_EQ(2u, gradient.stops.size());
    EXPECT_EQ(0.0f, gradient.stops[0].position);
    EXPECT_EQ(1.0f, gradient.stops[1].position);
    expectColour(Colour{0, 0, 1, 0}, gradient.stops[0].colour);
    expectColour(Colour{0, 0, 1, 0.5f}, gradient.stops[1].colour);
    EXPECT_EQ(1.0f, gradient.options.opacity);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(identity[i], gradient.options.transform.m[i]);
    // The gradient axis runs upward from the bottom edge at y 40 to y 30.
    EXPECT_EQ(40.0f, gradient.axis.start.y);
    EXPECT_EQ(30.0f, gradient.axis.end.y);
    EXPECT_TRUE(calls[1].extraPointerNull);

    // Fill and stroke carry the same closed figure: begin, line, bezier, end.
    for (const DrawCall* path : {&calls[1], &calls[2]}) {
        EXPECT_TRUE(path->path.closed);
        ASSERT_EQ(4u, path->path.figure.size());
        EXPECT_EQ(PathSegment::Begin, path->path.figure[0].kind);
        EXPECT_EQ(PathSegment::Line, path->path.figure[1].kind);
        EXPECT_EQ(30.0f, path->path.figure[1].point.x);
        EXPECT_EQ(PathSegment::Bezier, path->path.figure[2].kind);
        EXPECT_EQ(50.0f, path->path.figure[2].bezier.end.x);
        EXPECT_EQ(PathSegment::End, path->path.figure[3].kind);
    }
    // Fill and stroke use one path object, not two built alike.
    EXPECT_EQ(calls[1].path.id, calls[2].path.id);

    // One solid brush, recoloured between fill and outline: each call sees its own colour.
    EXPECT_EQ(calls[2].brush.id, calls[3].brush.id);
    EXPECT_EQ(calls[3].brush.id, calls[4].brush.id);
    expectColour(Colour{1, 0, 0, 1}, calls[3].brush.colour);
    expectColour(Colour{0, 1, 0, 1}, calls[4].brush.colour);
    EXPECT_EQ(10.0f, calls[3].ellipse.radiusX);
    EXPECT_EQ(5.0f, calls[4].width);

    // The stroke options reach the line with their stroke settings; the ellipse strokes have none.
    EXPECT_EQ(0, calls[4].strokeOptionsId);
    ASSERT_NE(0, calls[5].strokeOptionsId);
    EXPECT_EQ(2, calls[5].strokeSpec.lineJoin);
    EXPECT_EQ(10.0f, calls[5].strokeSpec.miterLimit);
    EXPECT_TRUE(drawing.calls(DrawCall::CreateStrokeOptions)[0].extraPointerNull);
}

TEST(Paint, StopListAndFactoryAreGivenBackAsSoonAsTheirWorkIsDone)
{
    Scene scene;
    auto& [drawing, host, control] = scene;
    ASSERT_TRUE(control.ok());
    EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 0);

    const int stopList = drawing.calls(DrawCall::CreateStopList).at(0).objectId;
    const int made = indexOf(drawing, DrawCall::CreateGradientBrush);
    // The stop list must be released in the very next log entry after the gradient brush that used
    // it is made.
    EXPECT_EQ(made + 1, indexOf(drawing, DrawCall::Released, stopList)) << drawing.describeLog();

    const int factory = drawing.calls(DrawCall::GetFactory).at(0).objectId;
    const int builder = drawing.calls(DrawCall::Close).at(0).objectId;
    // Builder and factory must both be released before the first path is drawn.
    EXPECT_LT(indexOf(drawing, DrawCall::Released, builder), indexOf(drawing, DrawCall::FillPath));
    EXPECT_LT(indexOf(drawing, DrawCall::Released, factory), indexOf(drawing, DrawCall::FillPath));
}

TEST(Paint, ClipIsPoppedOnceWhenPaintLeavesEarly)
{
    Scene scene(leaveAfterClip);
    auto& [drawing, host, control] = scene;
    ASSERT_TRUE(control.ok());
    EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 0);
    // Leaving right after the clip still pops it exactly once and draws nothing else.
    EXPECT_EQ((std::vector<DrawCall::Kind>{DrawCall::PushClip, DrawCall::PopClip}), kinds(drawing.log));
}

TEST(Paint, HoldersCopiedAndReassignedKeepTheirObjectsCounted)
{
    Scene scene(reassignHolders);
    auto& [drawing, host, control] = scene;
    ASSERT_TRUE(control.ok());
    EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 0);
    // A clean paint with all seven drawing calls shows that copying and reassigning holders
    // neither leaks nor over-releases an object.
    EXPECT_EQ(7u, drawing.drawing().size()) << drawing.describeLog();
}

TEST(Paint, KeptPathSurvivesThePaintAndIsGivenBackLater)
{
    Scene scene(keepPath);
    auto& [drawing, host, control] = scene;
    ASSERT_TRUE(control.ok());
    {
        // Kept is 1: the path the control holds on to is the one object allowed to stay live.
        EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 1);
        const int first = drawing.calls(DrawCall::CreatePath).at(0).objectId;
        EXPECT_EQ(1, drawing.refsOf(first));

        EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 1);
        // The second paint gives back the first path, so its count falls to 0 while a new path is
        // kept.
        EXPECT_EQ(0, drawing.refsOf(first));
    }
    control.main->release(); // destroys the control, which gives back its path
    control.main = nullptr;
    // Once the control is gone its kept path is released, so no object remains and a check
    // allowing none passes.
    EXPECT_TRUE(drawing.liveObjects().empty());
    EXPECT_EQ("", drawing.checkAfterPaint(0));
}

TEST(Paint, MissingHostObjectsSkipOnlyTheStepsThatNeedThem)
{
    struct Case {
        const char* what;
        bool RecordingDrawing::*missing;
        std::vector<DrawCall::Kind> drawn;
    };
    using K = DrawCall::Kind;
    const std::vector<K> all = {K::PushClip, K::FillPath, K::StrokePath, K::FillEllipse, K::StrokeEllipse, K::StrokeLine, K::PopClip};
    // Missing factories or paths drop both path calls. Missing builders still draw everything.
    // Without solid brushes, only the gradient fill remains. Without a stop list or gradient
    // brush, only the fill is lost. Missing stroke options leave the drawing whole.
    const Case cases[] = {
        {"no factory", &RecordingDrawing::makeFactory, {K::PushClip, K::FillEllipse, K::StrokeEllipse, K::StrokeLine, K::PopClip}},
        {"no paths", &RecordingDrawing::makePaths, {K::PushClip, K::FillEllipse, K::StrokeEllipse, K::StrokeLine, K::PopClip}},
        {"no builder", &RecordingDrawing::makeBuilders, all},
        {"no solid brush", &RecordingDrawing::makeSolidBrushes, {K::PushClip, K::FillPath, K::PopClip}},
        {"no stop list", &RecordingDrawing::makeStopLists, {K::PushClip, K::StrokePath, K::FillEllipse, K::StrokeEllipse, K::StrokeLine, K::PopClip}},
        {"no gradient brush", &RecordingDrawing::makeGradientBrushes, {K::PushClip, K::StrokePath, K::FillEllipse, K::StrokeEllipse, K::StrokeLine, K::PopClip}},
        {"no stroke options", &RecordingDrawing::makeStrokeOptions, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        auto& [drawing, host, control] = scene;
        ASSERT_TRUE(control.ok());
        // Turns off one kind of host object through the member pointer before the paint.
        drawing.*c.missing = false;
        EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 0);
        EXPECT_EQ(c.drawn, kinds(drawing.drawing())) << drawing.describeLog();
    }
}

TEST(Paint, NonFiniteGeometryNeverReachesTheHost)
{
    struct Case {
        const char* what;
        float value;
        float left, right;
        int minDrawn; // drawing calls that remain (clips included)
    };
    // minDrawn is a lower bound. In the last row the width 3e38 - (-3e38) = 6e38 exceeds the float
    // maximum and becomes infinity, so only the two clip calls may remain.
    const Case cases[] = {
        {"NaN value", qnan, 10, 50, 3},
        {"infinite value", infinity, 10, 50, 3},
        {"negative infinite value", -infinity, 10, 50, 3},
        {"width overflows to infinity", 0.5f, -3e38f, 3e38f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicsTestHost host;
        DrawnControl control(drawnDeliverable, drawnIdentifier, host.unknown());
        ASSERT_TRUE(control.ok());
        // The placement itself is finite and must be accepted even when its width overflows.
        ASSERT_EQ(kv::MP_OK, control.place(c.left, 20, c.right, 40));
        control.hostWrite(valuePin, c.value);
        RecordingDrawing drawing;
        EXPECT_CLEAN_PAINT(control, drawing, kv::MP_OK, 0); // the recorder reports any non-finite value
        EXPECT_LE(c.minDrawn, static_cast<int>(drawing.drawing().size())) << drawing.describeLog();
    }
}

TEST(RecordingDrawing, ReportsLeaksUnbalancedClipsMisuseAndNonFiniteValues)
{
    RecordingDrawing drawing;
    kv_drawing::SolidBrush* brush = nullptr;
    const Colour red = {1, 0, 0, 1};
    drawing.createSolidBrush(&red, &brush);
    ASSERT_NE(nullptr, brush);
    // checkAfterPaint takes the number of objects allowed to stay live: with the brush still held,
    // 0 reports a problem and 1 passes.
    EXPECT_NE("", drawing.checkAfterPaint(0)); // the brush is still held
    EXPECT_EQ("", drawing.checkAfterPaint(1));

    brush->release();
    // Uses the brush after its release and passes a NaN point, so both problems must show up in
    // one report.
    drawing.strokeLine(Point{0, 0}, Point{1, qnan}, brush, 1.0f, nullptr);
    const std::string problems = drawing.checkAfterPaint(0);
    EXPECT_NE(std::string::npos, problems.find("non-finite")) << problems;
    EXPECT_NE(std::string::npos, problems.find("after release")) << problems;

    RecordingDrawing clips;
    const kv_drawing::Rect r = {0, 0, 1, 1};
    clips.pushClipRect(&r);
    EXPECT_NE("", clips.checkAfterPaint(0));
    clips.popClipRect();
    EXPECT_EQ("", clips.checkAfterPaint(0));
    // A pop without a push is reported too, just as a push left without its pop is.
    clips.popClipRect();
    EXPECT_NE("", clips.checkAfterPaint(0));
}
