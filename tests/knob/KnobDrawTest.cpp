// The knob's layout, hit testing and drawing as the host's drawing context records it.
#include <cmath>
#include <limits>

#include "KnobFixture.h"
#include "host/DrawingChecks.h"

using namespace kvtest;
using namespace kvtest::knob;
using kv_drawing::Colour;
using kv_drawing::Size;

namespace {

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Checks paint's result and that the control logged no paint problems, printing the drawing log on
// failure; do/while(0) makes the macro one statement.
#define EXPECT_CLEAN_PAINT(knob, result)                                                 \
    do {                                                                                 \
        EXPECT_EQ(result, (knob).control.paint((knob).drawing));                         \
        EXPECT_EQ("", (knob).control.paintProblems) << (knob).drawing.describeLog();     \
    } while (0)

// A knob placed at (10, 20, 50, 40): centre (30, 30), radius 10.
struct PlacedKnob : KnobFixture {
    PlacedKnob() { control.place(10, 20, 50, 40); }
};

struct PointerCase {
    float value;
    float endX, endY; // the pointer's end: 8 units from the centre
};

} // namespace

TEST(KnobLayout, MeasureTakesTheRoomOfferedAndAtLeastOneUnit)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    // Each side takes the size offered but never less than 1; NaN and negative sides, and 0.5, all
    // become 1.
    const struct {
        Size available, desired;
    } cases[] = {{{0, 0}, {1, 1}}, {{30, 50}, {30, 50}}, {{qnan, 20}, {1, 20}}, {{-5, qnan}, {1, 1}}, {{0.5f, 2}, {1, 2}}};
    for (const auto& c : cases) {
        Size desired{-1, -1};
        EXPECT_EQ(kv::MP_OK, knob.control.graphics->layoutMeasure(c.available, &desired));
        EXPECT_EQ(c.desired.width, desired.width) << c.available.width;
        EXPECT_EQ(c.desired.height, desired.height) << c.available.height;
    }
    // A null out-pointer fails instead of being written.
    EXPECT_EQ(kv::MP_FAIL, knob.control.graphics->layoutMeasure({1, 1}, nullptr));
}

TEST(KnobLayout, HitTestIsTheCircleOfTheSmallerSide)
{
    PlacedKnob knob;
    ASSERT_TRUE(knob.control.ok());
    // Radius 10 is half the 20-unit height. (30, 40) lies exactly on the circle and hits, while
    // (41, 30) and the corner point (12, 22) lie in the rectangle but outside the circle.
    const struct {
        float x, y;
        int32_t result;
    } cases[] = {
        {30, 30, kv::MP_OK},    {30, 40, kv::MP_OK},   {20, 30, kv::MP_OK},    // centre, on the circle
        {30, 40.01f, kv::MP_FAIL}, {41, 30, kv::MP_FAIL}, {12, 22, kv::MP_FAIL}, // inside the rectangle only
        {qnan, 30, kv::MP_FAIL}, {30, infinity, kv::MP_FAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, knob.control.graphics->hitTestPoint({c.x, c.y})) << c.x << ", " << c.y;
        // With flag 0x10 the flagged variant answers the same for every point.
        EXPECT_EQ(c.result, knob.control.graphics->hitTestPointWithFlags(0x10, {c.x, c.y}));
    }
}

TEST(KnobPaint, DiscInBodyColourAndPointerLineAtTheValuesAngle)
{
    // The angle is 125 + 290 * value degrees, clockwise from +x with y pointing down, and the end
    // lies 8 units out. Value 0.5 gives 270, so (30, 22); value 2 gives 705, which is 345, so (30
    // + 7.7274, 30 - 2.0706).
    const PointerCase cases[] = {
        {0.0f, 25.4114f, 36.5532f}, // 125 degrees: lower left
        {0.5f, 30.0f, 22.0f},       // straight up
        {1.0f, 34.5886f, 36.5532f}, // lower right
        {2.0f, 37.7274f, 27.9294f}, // not clamped: 705 degrees
    };
    for (const PointerCase& c : cases) {
        PlacedKnob knob;
        ASSERT_TRUE(knob.control.ok());
        knob.control.hostWrite(valuePin, c.value);
        // Six hex digits give an opaque colour. With eight, the first pair is alpha, so 80FF0000
        // is red at alpha 128 / 255.
        knob.setText(bodyColourPin, u"FF8000");
        knob.setText(pointerColourPin, u"80FF0000");
        EXPECT_CLEAN_PAINT(knob, kv::MP_OK);

        const std::vector<DrawCall> calls = knob.drawing.drawing();
        ASSERT_EQ((std::vector<DrawCall::Kind>{DrawCall::FillEllipse, DrawCall::StrokeLine}), kinds(calls))
            << knob.drawing.describeLog();
        const DrawCall& disc = calls[0];
        EXPECT_EQ(30.0f, disc.ellipse.centre.x);
        EXPECT_EQ(30.0f, disc.ellipse.centre.y);
        EXPECT_EQ(10.0f, disc.ellipse.radiusX);
        EXPECT_EQ(10.0f, disc.ellipse.radiusY);
        // Colour channels do not scale linearly with the hex value: green 0x80 expects 0.2158605,
        // while the alpha 0x80 of the pointer expects 128 / 255 = 0.5019608.
        expectColour(Colour{1.0f, 0.2158605f, 0.0f, 1.0f}, disc.brush.colour, 1e-5);

        const DrawCall& line = calls[1];
        EXPECT_EQ(30.0f, line.from.x);
        EXPECT_EQ(30.0f, line.from.y);
        EXPECT_NEAR(c.endX, line.to.x, 1e-3) << "value " << c.value;
        EXPECT_NEAR(c.endY, line.to.y, 1e-3) << "value " << c.value;
        // The width follows the knob's size: 1.6 here, 0 in the unplaced test.
        EXPECT_FLOAT_EQ(1.6f, line.width);
        expectColour(Colour{1.0f, 0.0f, 0.0f, 0.5019608f}, line.brush.colour, 1e-5);
        // A nonzero id means the control made its own stroke style; caps and join are expected as
        // 2, with miter limit 10, solid and with no offset.
        ASSERT_NE(0, line.strokeOptionsId);
        EXPECT_EQ(2, line.strokeSpec.startCap);
        EXPECT_EQ(2, line.strokeSpec.endCap);
        EXPECT_EQ(2, line.strokeSpec.dashCap);
        EXPECT_EQ(2, line.strokeSpec.lineJoin);
        EXPECT_EQ(10.0f, line.strokeSpec.miterLimit);
        EXPECT_EQ(0, line.strokeSpec.dashStyle);
        EXPECT_EQ(0.0f, line.strokeSpec.dashOffset);
    }
}

TEST(KnobPaint, ValueWithoutAnAngleDrawsTheDiscOnly)
{
    // NaN and the infinities give no angle, so the pointer line is left out but painting still
    // succeeds.
    for (float value : {qnan, infinity, -infinity}) {
        PlacedKnob knob;
        ASSERT_TRUE(knob.control.ok());
        knob.control.hostWrite(valuePin, value);
        EXPECT_CLEAN_PAINT(knob, kv::MP_OK);
        EXPECT_EQ((std::vector<DrawCall::Kind>{DrawCall::FillEllipse}), kinds(knob.drawing.drawing())) << value;
    }
}

TEST(KnobPaint, BeforeLayoutDrawsAtZeroSize)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    // Unplaced, the knob has zero size, yet both shapes are still issued.
    EXPECT_CLEAN_PAINT(knob, kv::MP_OK);
    const std::vector<DrawCall> calls = knob.drawing.drawing();
    ASSERT_EQ((std::vector<DrawCall::Kind>{DrawCall::FillEllipse, DrawCall::StrokeLine}), kinds(calls));
    EXPECT_EQ(0.0f, calls[0].ellipse.radiusX);
    EXPECT_EQ(0.0f, calls[1].width);
    // Empty colour texts are opaque black.
    expectColour(Colour{0, 0, 0, 1}, calls[0].brush.colour, 1e-5);
}

TEST(KnobPaint, MissingHostObjectsSkipWhatNeedsThem)
{
    {
        PlacedKnob knob;
        // With no drawing context, paint reports MP_NOSUPPORT and logs nothing; a null context
        // gets the same answer.
        knob.drawing.offerContext = false;
        EXPECT_CLEAN_PAINT(knob, kv::MP_NOSUPPORT);
        EXPECT_TRUE(knob.drawing.log.empty());
        EXPECT_EQ(kv::MP_NOSUPPORT, knob.control.graphics->paint(nullptr));
    }
    {
        PlacedKnob knob;
        // Without solid brushes nothing is filled or stroked, yet paint still returns MP_OK.
        knob.drawing.makeSolidBrushes = false;
        EXPECT_CLEAN_PAINT(knob, kv::MP_OK);
        EXPECT_TRUE(knob.drawing.drawing().empty()) << knob.drawing.describeLog();
    }
    {
        PlacedKnob knob;
        // Without a factory no stroke style is made, but both shapes are still drawn.
        knob.drawing.makeFactory = false;
        EXPECT_CLEAN_PAINT(knob, kv::MP_OK);
        const std::vector<DrawCall> calls = knob.drawing.drawing();
        ASSERT_EQ(2u, calls.size()) << knob.drawing.describeLog();
        EXPECT_EQ(0, calls[1].strokeOptionsId); // the line is drawn with the host's default stroke
    }
}

TEST(KnobPaint, OnlyValueAndColourAnnouncementsAskForARedraw)
{
    PlacedKnob knob;
    ASSERT_TRUE(knob.control.ok());
    // Only the value and the two colours invalidate, once each. gfx is cleared every round so that
    // the count belongs to one pin.
    const struct {
        int32_t pin;
        int redraws;
    } cases[] = {{valuePin, 1},         {tooltipPin, 0},    {menuItemsPin, 0},     {menuSelectionPin, 0},
                 {mouseDownPin, 0},     {bodyColourPin, 1}, {pointerColourPin, 1}, {readOnlyPin, 0}};
    for (const auto& c : cases) {
        knob.gfx.clear();
        EXPECT_EQ(kv::MP_OK, knob.control.main->announcePinUpdate(c.pin, 0));
        EXPECT_EQ(c.redraws, knob.gfx.invalidations()) << "pin " << c.pin;
    }
}
