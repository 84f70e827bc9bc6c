// The EQ control through its loaded file: the bell drawn for chosen centre, width and level, its
// brushes and handle, the redraws it asks for, dragging the handle, hit testing and hovering, and
// a host that sends nonsense.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "host/DrawingChecks.h"
#include "host/GraphicsTestHost.h"
#include "host/GuiTestHost.h"

using namespace kvtest;
using kv_drawing::Colour;
using kv_drawing::Point;

namespace {

// The values follow declaration order, 0 to 9. sent() treats mouseDownPin and hoverPin as one-byte
// bool pins, the random session writes floats to pins 0 to 2, bytes to pins 3 to 9 and texts to
// the two colour pins 5 and 6, and it expects only pins up to levelPin to carry values from 0 to
// 1.
enum Pin : int32_t {
    centrePin, sharpnessPin, levelPin, mouseDownPin, hoverPin, handleColourPin, curveColourPin,
    dragCentrePin, dragSharpnessPin, dragLevelPin
};

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();
constexpr int32_t altDrag = kv_gui_api::altDragFlag;

// One EQ control with a GUI host for its pin writes and a graphics host, drawn into a recorder
// that outlives it (the control keeps its last path until it is destroyed).
struct Eq {
    // Passing false makes the host withhold its graphics interface. others routes GUI-host queries
    // to pins, so pin writes land in pins.log. The control is made last and, declared last, is
    // destroyed first, while the recorder it may hold a path from is still alive.
    Eq(bool graphics = true)
    {
        host.offerGraphicsHost = graphics;
        host.others = pins.unknown();
        control = std::make_unique<DrawnControl>("Velna-EqControl", u"Velna-EQ Control", host.unknown());
    }

    // Writes centre, sharpness and level in that order as float pin values.
    void values(float centre, float sharpness, float level)
    {
        control->hostWrite(centrePin, centre);
        control->hostWrite(sharpnessPin, sharpness);
        control->hostWrite(levelPin, level);
    }
    void text(int32_t pin, const std::u16string& t) { hostSetText(control->main, pin, t); }
    void enables(bool centre, bool sharpness, bool level)
    {
        // Drag enables are one-byte values, 0 or 1.
        control->hostWrite(dragCentrePin, uint8_t{centre});
        control->hostWrite(dragSharpnessPin, uint8_t{sharpness});
        control->hostWrite(dragLevelPin, uint8_t{level});
    }
    // Measure and place at (0, 0, w, h); the next paint takes the size.
    void layout(float w, float h)
    {
        kv_drawing::Size desired{};
        control->graphics->layoutMeasure({w, h}, &desired);
        control->place(0, 0, w, h);
    }
    // Paints into a fresh log and expects the host left clean, holding only the kept path.
    void paint(int kept = 1)
    {
        // Clears the recorder so the log holds only this paint, and passes kept 1 by default
        // because the control holds its last path between paints.
        drawing.clear();
        EXPECT_EQ(kv::MP_OK, control->paint(drawing, kept));
        EXPECT_EQ("", control->paintProblems) << drawing.describeLog();
    }
    kv_gui_api::IMpGraphics4* g() { return control->graphics; }

    RecordingDrawing drawing;
    GuiTestHost pins;
    GraphicsTestHost host;
    std::unique_ptr<DrawnControl> control;
};

// A 200 by 100 control with the given values, all drags enabled, painted once, logs cleared.
std::unique_ptr<Eq> placedEq(float centre, float sharpness, float level)
{
    auto eq = std::make_unique<Eq>();
    eq->values(centre, sharpness, level);
    eq->enables(true, true, true);
    eq->layout(200, 100);
    eq->paint();
    eq->pins.clear();
    eq->host.clear();
    return eq;
}

void expectPoint(Point expected, Point actual, const char* what)
{
    // The tolerance 1e-3 absorbs float rounding in the bell's computed points.
    EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
}

// A pin write as (pin, value): bools 0 or 1. Fails the test unless it carries voice 0 and the
// size of its pin's type.
struct Sent {
    int32_t pin;
    float value;
};

// Converts each logged write to (pin, value) and checks it on the way. It must use voice 0, must
// not go through the GUI host call flagged by throughGuiHost, and must be 1 byte for the two bool
// pins and 4 bytes otherwise. A bool is read as its byte 0 or 1.
std::vector<Sent> sent(const GuiTestHost& pins)
{
    std::vector<Sent> out;
    for (const PinWrite& w : pins.log) {
        EXPECT_EQ(0, w.voice) << w.describe();
        EXPECT_FALSE(w.throughGuiHost) << w.describe();
        const bool isBool = w.pinId == mouseDownPin || w.pinId == hoverPin;
        EXPECT_EQ(isBool ? 1u : 4u, w.bytes.size()) << w.describe();
        out.push_back({w.pinId, isBool ? float(w.bytes.at(0)) : w.floatValue()});
    }
    return out;
}

void expectSent(const std::vector<Sent>& expected, const GuiTestHost& pins)
{
    const std::vector<Sent> actual = sent(pins);
    // The count is checked first so the indexed loop cannot run past the actual writes.
    ASSERT_EQ(expected.size(), actual.size()) << pins.describeLog();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].pin, actual[i].pin) << "write " << i << "\n" << pins.describeLog();
        EXPECT_NEAR(expected[i].value, actual[i].value, 1e-5f) << "write " << i << "\n" << pins.describeLog();
    }
}

} // namespace

TEST(EqControl, CreationAndAttachmentMakeNoHostCall)
{
    Eq eq;
    ASSERT_TRUE(eq.control->ok());
    EXPECT_EQ(kv::MP_OK, eq.control->attachResult);
    // Neither creating nor attaching may write a pin or call the graphics host.
    EXPECT_TRUE(eq.pins.log.empty());
    EXPECT_TRUE(eq.host.log.empty());
}

TEST(EqControl, BellFigureFollowsCentreSharpnessAndLevel)
{
    // 200 by 100: base line at y 50; the peak at 12.5 for level 1, 87.5 for level 0, 50 for 0.5;
    // half-width 200 / 2^(6 sharpness); control points half / (2 pi) either side of the peak.
    struct Case {
        const char* what;
        float centre, sharpness, level;
        Point lineEnd, rise1, rise2, peak, fall1, fall2, fallEnd;
    };
    // Traced for the third case: centre 0.25 of 200 puts the peak at x 50. Sharpness 0.5 gives a
    // half-width of 200 / 2^3 = 25, so the base line ends at 25 and the fall at 75. The control
    // points sit 25 / (2π) ≈ 3.979 either side of x 50, and level 0.5 keeps the peak on the base
    // line at y 50.
    const Case cases[] = {
        {"widest, highest", 0.5f, 0.0f, 1.0f,
         {-100, 50}, {68.169f, 50}, {68.169f, 12.5f}, {100, 12.5f}, {131.831f, 12.5f}, {131.831f, 50}, {300, 50}},
        {"narrowest, lowest", 0.5f, 1.0f, 0.0f,
         {96.875f, 50}, {99.50264f, 50}, {99.50264f, 87.5f}, {100, 87.5f}, {100.49736f, 87.5f}, {100.49736f, 50}, {103.125f, 50}},
        {"quarter, half width, middle", 0.25f, 0.5f, 0.5f,
         {25, 50}, {46.02113f, 50}, {46.02113f, 50}, {50, 50}, {53.97887f, 50}, {53.97887f, 50}, {75, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto eq = placedEq(c.centre, c.sharpness, c.level);
        eq->paint();
        const std::vector<DrawCall> fills = eq->drawing.calls(DrawCall::FillPath);
        ASSERT_EQ(1u, fills.size()) << eq->drawing.describeLog();
        const PathState& path = fills[0].path;
        EXPECT_TRUE(path.closed);
        using S = PathSegment;
        // Begin at the left edge, a line to where the bell starts, rising and falling beziers, a
        // line to the right edge and End. The bell's ends may lie outside the control, as at -100
        // and 300 in the first case.
        const std::vector<S::Kind> shape = {S::Begin, S::Line, S::Bezier, S::Bezier, S::Line, S::End};
        std::vector<S::Kind> actual;
        for (const S& s : path.figure)
            actual.push_back(s.kind);
        ASSERT_EQ(shape, actual);
        expectPoint({0, 50}, path.figure[0].point, "start at the left edge");
        expectPoint(c.lineEnd, path.figure[1].point, "base line end");
        expectPoint(c.rise1, path.figure[2].bezier.control1, "rise control 1");
        expectPoint(c.rise2, path.figure[2].bezier.control2, "rise control 2");
        expectPoint(c.peak, path.figure[2].bezier.end, "peak");
        expectPoint(c.fall1, path.figure[3].bezier.control1, "fall control 1");
        expectPoint(c.fall2, path.figure[3].bezier.control2, "fall control 2");
        expectPoint(c.fallEnd, path.figure[3].bezier.end, "fall end");
        expectPoint({200, 50}, path.figure[4].point, "right edge");
        EXPECT_EQ(0, path.figure[0].code);
        EXPECT_EQ(0, path.figure[5].code);

        const std::vector<DrawCall> handles = eq->drawing.calls(DrawCall::FillEllipse);
        ASSERT_EQ(1u, handles.size());
        // The handle is a circle of radius 3 centred on the bell's peak.
        expectPoint(c.peak, handles[0].ellipse.centre, "handle");
        EXPECT_EQ(3.0f, handles[0].ellipse.radiusX);
        EXPECT_EQ(3.0f, handles[0].ellipse.radiusY);
    }
}

TEST(EqControl, PaintFillsWithAFadingGradientOutlinesAndDrawsTheHandle)
{
    auto eq = placedEq(0.5f, 0.0f, 1.0f);
    // Eight hex digits are read with alpha first, so 80 gives opacity 128/255. The six-digit
    // handle text below comes out opaque.
    eq->text(curveColourPin, u"80FF0000"); // red at opacity 128/255
    eq->text(handleColourPin, u"00FF00");
    eq->paint();
    // 0.003921569 is 1/255, so the curve's alpha is about 0.502.
    const Colour curve = {1, 0, 0, 128 * 0.003921569f};
    const Colour handle = {0, 1, 0, 1};

    const std::vector<DrawCall> calls = eq->drawing.drawing();
    using K = DrawCall::Kind;
    ASSERT_EQ((std::vector<K>{K::PushClip, K::FillPath, K::StrokePath, K::FillEllipse, K::StrokeEllipse, K::PopClip}),
              kinds(calls))
        << eq->drawing.describeLog();
    EXPECT_EQ(0.0f, calls[0].rect.left);
    EXPECT_EQ(200.0f, calls[0].rect.right);
    EXPECT_EQ(100.0f, calls[0].rect.bottom);

    // Transparent at the base line, an eighth of the curve's opacity at the peak's height.
    const BrushState& gradient = calls[1].brush;
    ASSERT_EQ(BrushState::Gradient, gradient.kind);
    ASSERT_EQ(2u, gradient.stops.size());
    expectColour({1, 0, 0, 0}, gradient.stops[0].colour, 1e-6f);
    // The top stop's alpha is 0.502 × 0.125 ≈ 0.063. The axis runs from the base line at y 50 up
    // to the peak's height at y 12.5.
    expectColour({1, 0, 0, curve.a * 0.125f}, gradient.stops[1].colour, 1e-6f);
    expectPoint({0, 50}, gradient.axis.start, "gradient start");
    expectPoint({0, 12.5f}, gradient.axis.end, "gradient end");
    EXPECT_TRUE(calls[1].extraPointerNull);

    EXPECT_EQ(BrushState::Solid, calls[2].brush.kind);
    expectColour(curve, calls[2].brush.colour, 1e-6f);
    EXPECT_EQ(1.0f, calls[2].width);
    EXPECT_EQ(0, calls[2].strokeOptionsId);
    EXPECT_EQ(calls[1].path.id, calls[2].path.id);

    expectColour(handle, calls[3].brush.colour, 1e-6f);
    expectColour(curve, calls[4].brush.colour, 1e-6f);
    EXPECT_EQ(1.0f, calls[4].width);
    EXPECT_EQ(0, calls[4].strokeOptionsId);

    // Hovering swaps the handle's colours at the next paint, without asking for it.
    eq->host.clear();
    // Hover is declined with MP_FAIL and asks for no redraw; its effect appears only at the next
    // paint, where fill and outline colours of the handle trade places.
    EXPECT_EQ(kv::MP_FAIL, eq->g()->hoverChanged(true));
    EXPECT_EQ(0, eq->host.invalidations());
    eq->paint();
    const std::vector<DrawCall> hovered = eq->drawing.drawing();
    ASSERT_EQ(6u, hovered.size());
    expectColour(curve, hovered[3].brush.colour, 1e-6f);
    expectColour(handle, hovered[4].brush.colour, 1e-6f);
}

TEST(EqControl, FirstPaintReadsEmptyColourTextsAsOpaqueBlack)
{
    Eq eq;
    eq.values(0.5f, 0.0f, 1.0f);
    eq.layout(200, 100);
    eq.paint();
    const std::vector<DrawCall> strokes = eq.drawing.calls(DrawCall::StrokePath);
    ASSERT_EQ(1u, strokes.size());
    // With no colour text written, the curve is opaque black, and the gradient's top stop is an
    // eighth of that alpha, 0.125.
    expectColour({0, 0, 0, 1}, strokes[0].brush.colour, 1e-6f);
    const std::vector<DrawCall> fills = eq.drawing.calls(DrawCall::FillPath);
    ASSERT_EQ(1u, fills.size());
    expectColour({0, 0, 0, 0.125f}, fills[0].brush.stops.at(1).colour, 1e-6f);
}

TEST(EqControl, RedrawsAreAskedOnlyForBellAndColourChangesOnceLaidOut)
{
    Eq eq;
    eq.values(0.5f, 0.0f, 1.0f);
    eq.text(curveColourPin, u"FF0000");
    // Values and colour texts written before any layout ask for no redraw.
    EXPECT_EQ(0, eq.host.invalidations()) << "nothing to redraw before the first paint";

    eq.layout(200, 100);
    eq.host.clear();
    eq.paint();
    EXPECT_EQ(2, eq.host.invalidations()) << "the first paint recomputes bell and colours";

    // Only the three bell values and the two colour pins redraw. Pointer state, hover and drag
    // enables announce without invalidating.
    const struct {
        int32_t pin;
        int redraws;
    } announcements[] = {{centrePin, 1}, {sharpnessPin, 1}, {levelPin, 1}, {handleColourPin, 1}, {curveColourPin, 1},
                         {mouseDownPin, 0}, {hoverPin, 0}, {dragCentrePin, 0}, {dragSharpnessPin, 0}, {dragLevelPin, 0}};
    for (const auto& a : announcements) {
        eq.host.clear();
        eq.control->main->announcePinUpdate(a.pin, 0);
        EXPECT_EQ(a.redraws, eq.host.invalidations()) << "pin " << a.pin;
    }

    // After a measure, values wait for the paint, which then uses the newest ones and the new size.
    eq.layout(100, 100);
    eq.host.clear();
    // Written after the measure, these values make no request of their own; the paint reads them
    // anyway. Centre 0.25 of the new width 100 gives x 25, and level 0 gives y 87.5 in the
    // 100-high control.
    eq.values(0.25f, 0.0f, 0.0f);
    EXPECT_EQ(0, eq.host.invalidations());
    eq.paint();
    expectPoint({25, 87.5f}, eq.drawing.calls(DrawCall::FillEllipse).at(0).ellipse.centre, "newest values");

    // A placement without a measure moves the clip but keeps the size of the geometry.
    eq.control->place(0, 0, 50, 40);
    eq.paint();
    expectPoint({25, 87.5f}, eq.drawing.calls(DrawCall::FillEllipse).at(0).ellipse.centre, "old size");
    EXPECT_EQ(40.0f, eq.drawing.calls(DrawCall::PushClip).at(0).rect.bottom);
}

TEST(EqControl, KeepsItsLastPathUntilTheNextPaintAndGivesItBackWhenDestroyed)
{
    auto eq = placedEq(0.5f, 0.0f, 1.0f);
    const int first = eq->drawing.calls(DrawCall::CreatePath).at(0).objectId;
    // After placedEq's paint the control holds the path's only reference.
    EXPECT_EQ(1, eq->drawing.refsOf(first));
    eq->paint();
    EXPECT_EQ(0, eq->drawing.refsOf(first));
    // Destroying the control must give back the path from the last paint, leaving nothing live.
    eq->control.reset();
    EXPECT_TRUE(eq->drawing.liveObjects().empty());
}

TEST(EqControl, NonFiniteGeometryIsNotDrawnAndNeverReachesTheHost)
{
    struct Case {
        const char* what;
        float centre, sharpness, level;
        float left, right;
        bool bellDrawn, handleDrawn;
    };
    // Rows differ in whether the bell and handle survive. An infinitely wide bell still has a
    // finite peak for the handle. Huge finite values still draw. A width that overflows to
    // infinity leaves only the clip.
    const Case cases[] = {
        {"NaN centre", qnan, 0.0f, 1.0f, 0, 200, false, false},
        {"NaN level", 0.5f, 0.0f, qnan, 0, 200, false, false},
        {"sharpness -inf makes the bell infinitely wide", 0.5f, -infinity, 1.0f, 0, 200, false, true},
        {"sharpness +inf makes it zero wide", 0.5f, infinity, 1.0f, 0, 200, true, true},
        {"level +inf puts the peak at -inf", 0.5f, 0.0f, infinity, 0, 200, false, false},
        {"huge values stay finite", 1e30f, 0.0f, -1e30f, 0, 200, true, true},
        {"zero width", 0.5f, 0.0f, 1.0f, 0, 0, true, true},
        {"width overflows to infinity", 0.5f, 0.0f, 1.0f, -3e38f, 3e38f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eq eq;
        eq.values(c.centre, c.sharpness, c.level);
        kv_drawing::Size desired{};
        eq.g()->layoutMeasure({c.right - c.left, 100}, &desired);
        eq.control->place(c.left, 0, c.right, 100);
        // The control keeps a path only when the bell is drawn, so the allowed live count follows
        // bellDrawn.
        eq.paint(c.bellDrawn ? 1 : 0); // the recorder reports any non-finite value it is handed
        EXPECT_EQ(c.bellDrawn ? 1 : 0, eq.drawing.count(DrawCall::StrokePath)) << eq.drawing.describeLog();
        EXPECT_EQ(c.handleDrawn ? 1 : 0, eq.drawing.count(DrawCall::FillEllipse));
        // The clip is popped exactly once whatever was skipped.
        EXPECT_EQ(1, eq.drawing.count(DrawCall::PopClip));
    }
}

TEST(EqControl, MeasureWantsAtLeastFourEachWay)
{
    struct Case {
        kv_drawing::Size available, desired;
    };
    // Each side is the available size raised to at least 4, and a NaN side becomes 4; so {1, -2}
    // gives {4, 4}.
    const Case cases[] = {{{50, 30}, {50, 30}}, {{1, -2}, {4, 4}}, {{qnan, 10}, {4, 10}}, {{200, qnan}, {200, 4}}};
    Eq eq;
    for (const Case& c : cases) {
        kv_drawing::Size desired{};
        EXPECT_EQ(kv::MP_OK, eq.g()->layoutMeasure(c.available, &desired));
        EXPECT_EQ(c.desired.width, desired.width);
        EXPECT_EQ(c.desired.height, desired.height);
    }
    EXPECT_EQ(kv::MP_FAIL, eq.g()->layoutMeasure({10, 10}, nullptr));
}

TEST(EqControl, DraggingTheHandleSendsTheChangedValues)
{
    // 200 by 100 with centre 0.5, sharpness 0.2 and level 0.5; the handle at (100, 50).
    struct Case {
        const char* what;
        bool centre, sharpness, level; // drags enabled
        int32_t pressFlags;
        Point press;
        std::vector<std::pair<int32_t, Point>> moves;
        std::vector<Sent> expected; // after the press's mouseDown and before the release's
    };
    // Worked for the first row: moving from (100, 50) to (120, 40) is +20 = 200/10 across and -10
    // = 100/10 upward, so centre goes 0.5 → 0.6 and level 0.5 → 0.6. With the alt flag on the
    // press, the same move takes sharpness 0.2 → 0.3 instead. Values clamp to 0 and 1, and a
    // clamped value is not sent again. The last row shows that only the offset from the press
    // point counts.
    const Case cases[] = {
        {"right by W/10 and up by H/10 moves centre and level by 0.1", true, true, true, 0, {100, 50},
         {{0, {120, 40}}}, {{centrePin, 0.6f}, {levelPin, 0.6f}}},
        {"the same with the alt flag moves only sharpness", true, true, true, altDrag, {100, 50},
         {{altDrag, {120, 40}}}, {{sharpnessPin, 0.3f}}},
        {"alt on the move only: sharpness from the level's press offset", true, true, true, 0, {100, 50},
         {{altDrag, {100, 40}}}, {{sharpnessPin, 0.6f}}},
        {"alt without the sharpness drag moves centre and level", true, false, true, altDrag, {100, 50},
         {{altDrag, {120, 40}}}, {{centrePin, 0.6f}, {levelPin, 0.6f}}},
        {"centre drag disabled", false, true, true, 0, {100, 50}, {{0, {120, 40}}}, {{levelPin, 0.6f}}},
        {"level drag disabled", true, true, false, 0, {100, 50}, {{0, {80, 10}}}, {{centrePin, 0.4f}}},
        {"far past the edges sends the ends once", true, true, true, 0, {100, 50},
         {{0, {1000, -1000}}, {0, {2000, -3000}}, {0, {1e30f, -1e30f}}}, {{centrePin, 1.0f}, {levelPin, 1.0f}}},
        {"the other ends", true, true, true, 0, {100, 50}, {{0, {-1000, 1000}}}, {{centrePin, 0.0f}, {levelPin, 0.0f}}},
        {"holding still sends nothing", true, true, true, 0, {100, 50}, {{0, {100, 50}}, {0, {100, 50}}}, {}},
        {"a drag picked up away from the handle moves relative to the press", true, true, true, 0, {90, 55},
         {{0, {110, 45}}}, {{centrePin, 0.6f}, {levelPin, 0.6f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto eq = placedEq(0.5f, 0.2f, 0.5f);
        eq->enables(c.centre, c.sharpness, c.level);
        EXPECT_EQ(kv::MP_OK, eq->g()->pointerPressed(c.pressFlags, c.press));
        for (const auto& [flags, p] : c.moves)
            EXPECT_EQ(kv::MP_OK, eq->g()->pointerMoved(flags, p));
        EXPECT_EQ(kv::MP_OK, eq->g()->pointerReleased(0, c.moves.back().second));

        // Every drag is framed by mouseDown 1 at the press and mouseDown 0 at the release.
        std::vector<Sent> expected = {{mouseDownPin, 1}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back({mouseDownPin, 0});
        expectSent(expected, eq->pins);
        // The control sends values but does not redraw for them itself; it waits for the host to
        // announce them back.
        EXPECT_EQ(0, eq->host.invalidations()) << "the control waits for the host to announce values";
        // The graphics host sees exactly one capture at the press and one release at the end.
        ASSERT_EQ(2u, eq->host.log.size()) << eq->host.describeLog();
        EXPECT_EQ(GraphicsCall::Capture, eq->host.log.front().kind);
        EXPECT_EQ(GraphicsCall::Release, eq->host.log.back().kind);
    }
}

TEST(EqControl, PointerOutsideADragSendsNothingButReleaseStillLetsGo)
{
    auto eq = placedEq(0.5f, 0.2f, 0.5f);
    // With no press first, the move sends nothing, yet the release still asks the host to let go.
    EXPECT_EQ(kv::MP_OK, eq->g()->pointerMoved(0, {150, 20}));
    EXPECT_EQ(kv::MP_OK, eq->g()->pointerReleased(0, {150, 20}));
    EXPECT_TRUE(eq->pins.log.empty()) << eq->pins.describeLog();
    EXPECT_EQ(1, eq->host.count(GraphicsCall::Release));

    // After a finished drag, moves are ignored again.
    eq->g()->pointerPressed(0, {100, 50});
    eq->g()->pointerReleased(0, {100, 50});
    eq->pins.clear();
    eq->g()->pointerMoved(0, {150, 20});
    EXPECT_TRUE(eq->pins.log.empty()) << eq->pins.describeLog();
}

TEST(EqControl, DragWithoutASizeOrWithNaNPointsKeepsTheValues)
{
    // Before the first paint the control has no size: a drag must not slam values to 0 or 1.
    Eq eq;
    eq.values(0.5f, 0.2f, 0.5f);
    eq.enables(true, true, true);
    // No layout or paint has run yet, so the drag sends only the mouseDown frame and no value.
    eq.g()->pointerPressed(0, {100, 50});
    eq.g()->pointerMoved(0, {120, 40});
    eq.g()->pointerMoved(altDrag, {120, 40});
    eq.g()->pointerReleased(0, {120, 40});
    expectSent({{mouseDownPin, 1}, {mouseDownPin, 0}}, eq.pins);

    auto placed = placedEq(0.5f, 0.2f, 0.5f);
    placed->g()->pointerPressed(0, {100, 50});
    // NaN coordinates during a drag change nothing and send nothing.
    placed->g()->pointerMoved(0, {qnan, qnan});
    placed->g()->pointerMoved(altDrag, {100, qnan});
    expectSent({{mouseDownPin, 1}}, placed->pins);
}

TEST(EqControl, HitTestIsA24SquareAboutTheHandle)
{
    // With centre 0.5 and level 0.5 the handle sits at (100, 50). The rows show a half-open
    // square, x from 88 up to but not including 112 and y from 38 up to but not including 62. NaN
    // misses, and points on the curve away from the handle miss.
    auto eq = placedEq(0.5f, 0.2f, 0.5f); // handle at (100, 50)
    const struct {
        Point p;
        int32_t result;
    } cases[] = {
        {{100, 50}, kv::MP_OK},       {{88, 38}, kv::MP_OK},         {{111.99f, 61.99f}, kv::MP_OK},
        {{112, 50}, kv::MP_FAIL},     {{100, 62}, kv::MP_FAIL},      {{87.99f, 50}, kv::MP_FAIL},
        {{100, 37.99f}, kv::MP_FAIL}, {{qnan, 50}, kv::MP_FAIL},     {{100, qnan}, kv::MP_FAIL},
        {{150, 50}, kv::MP_FAIL} /* the curve itself is not hit */,
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, eq->g()->hitTestPoint(c.p)) << c.p.x << ", " << c.p.y;
        // Flags make no difference to the result.
        EXPECT_EQ(c.result, eq->g()->hitTestPointWithFlags(altDrag | kv_gui_api::pressFlag, c.p));
    }

    // Nothing is drawn before the first paint, so nothing can be hit.
    Eq fresh;
    // Before the first paint no handle position exists, so every point misses.
    EXPECT_EQ(kv::MP_FAIL, fresh.g()->hitTestPoint({0, 0}));
    EXPECT_EQ(kv::MP_FAIL, fresh.g()->hitTestPoint({5, 5}));
}

TEST(EqControl, HoverIsSentOncePerChangeAndNeverHandled)
{
    auto eq = placedEq(0.5f, 0.2f, 0.5f);
    EXPECT_EQ(kv::MP_FAIL, eq->g()->hoverChanged(true));
    // A repeated true is not sent again; only changes reach the hover pin.
    EXPECT_EQ(kv::MP_FAIL, eq->g()->hoverChanged(true));
    EXPECT_EQ(kv::MP_FAIL, eq->g()->hoverChanged(false));
    expectSent({{hoverPin, 1}, {hoverPin, 0}}, eq->pins);
    // Hover never calls the graphics host.
    EXPECT_TRUE(eq->host.log.empty());
}

TEST(EqControl, WorksWithoutAGraphicsHost)
{
    Eq eq(false);
    eq.values(0.5f, 0.2f, 0.5f);
    eq.enables(true, true, true);
    eq.layout(200, 100);
    eq.paint();
    eq.g()->pointerPressed(0, {100, 50});
    eq.g()->pointerMoved(0, {120, 40});
    eq.g()->pointerReleased(0, {120, 40});
    // Without a graphics host the drag still sends the same values as with one; only capture and
    // release are skipped.
    expectSent({{mouseDownPin, 1}, {centrePin, 0.6f}, {levelPin, 0.6f}, {mouseDownPin, 0}}, eq.pins);
    EXPECT_TRUE(eq.host.log.empty());
}

TEST(EqControl, SurvivesARandomHostileSessionAndSendsOnlyValuesInRange)
{
    // A fixed seed makes each run repeat the same session, so a failing step can be reproduced.
    std::mt19937 random(20261214);
    Eq eq;
    const float specials[] = {qnan, infinity, -infinity, 1e30f, -1e30f, 0.0f, 1.0f, 0.5f, -0.0f, 3e38f, 1e-40f, 0.25f};
    // The modulus 12 matches the twelve specials.
    auto pick = [&] { return specials[random() % 12]; };
    // Half the time a special value, otherwise an integer from -100 to 299.
    auto anyFloat = [&] { return random() % 2 ? pick() : float(random() % 400) - 100.0f; };

    for (int step = 0; step < 3000; ++step) {
        switch (random() % 9) {
        case 0: eq.control->hostWrite(int32_t(random() % 3), pick()); break;
        case 1: eq.control->hostWrite(int32_t(3 + random() % 7), uint8_t(random() % 3)); break;
        // Pins 5 and 6 are the colour texts; "zz" does not parse, while the other text is a valid
        // eight-digit colour.
        case 2: eq.text(int32_t(5 + random() % 2), random() % 2 ? u"zz" : u"80FF8000"); break;
        case 3: {
            kv_drawing::Size desired{};
            // One measure in four passes a null output, which must be refused.
            eq.g()->layoutMeasure({anyFloat(), anyFloat()}, random() % 4 ? &desired : nullptr);
            break;
        }
        case 4: eq.control->place(anyFloat(), anyFloat(), anyFloat(), anyFloat()); break;
        case 5: {
            eq.drawing.clear();
            // One paint in eight gets a null target.
            eq.g()->paint(random() % 8 ? eq.drawing.target() : nullptr);
            // After each paint the recorder must have no errors, balanced clips, no outstanding
            // references and at most the one kept path live.
            ASSERT_TRUE(eq.drawing.errors.empty()) << eq.drawing.errors.front() << " at step " << step;
            ASSERT_EQ(0, eq.drawing.clipDepth);
            ASSERT_EQ(0, eq.drawing.references);
            ASSERT_LE(eq.drawing.liveObjects().size(), 1u);
            break;
        }
        case 6: eq.g()->pointerPressed(random() % 2 ? altDrag : 0, {anyFloat(), anyFloat()}); break;
        case 7: eq.g()->pointerMoved(random() % 2 ? altDrag : 0, {anyFloat(), anyFloat()}); break;
        default:
            if (random() % 2)
                eq.g()->pointerReleased(0, {anyFloat(), anyFloat()});
            else
                eq.g()->hitTestPoint({anyFloat(), anyFloat()});
            break;
        }
        for (const Sent& s : sent(eq.pins)) {
            // Checks pins up to levelPin, the three bell values. The test fails for NaN as well as
            // for any value outside 0 to 1.
            if (s.pin <= levelPin) {
                ASSERT_TRUE(s.value >= 0.0f && s.value <= 1.0f) << eq.pins.describeLog() << " at step " << step;
            }
        }
        // Clears the log so each step checks only its own writes.
        eq.pins.clear();
    }
}
