// Dragging the knob: which presses it accepts, how vertical movement sets the value, and what
// reaches the host's pins and graphics service.
#include <limits>

#include "KnobFixture.h"

using namespace kvtest;
using namespace kvtest::knob;

namespace {

const float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t press = kv_gui_api::pressFlag;
constexpr int32_t fine = kv_gui_api::fineDragFlag;

// A placed knob holding `value`, with both logs cleared.
struct DragKnob : KnobFixture {
    // Places the knob at (0, 0, 40, 40), sets its value and clears both logs, so each test sees
    // only the calls its own steps cause.
    explicit DragKnob(float value = 0.5f, bool graphics = true) : KnobFixture(graphics)
    {
        control.place(0, 0, 40, 40);
        control.hostWrite(valuePin, value);
        gui.clear();
        gfx.clear();
    }
    std::vector<PinWrite> writes() const { return gui.log; }
};

} // namespace

TEST(KnobDrag, VerticalMovementSetsTheValueAtTheCoarseOrFineRate)
{
    // Upward movement raises the value. The 10 units from y 100 to 90 add 0.05 at the coarse rate
    // of 0.005 per unit and 0.01 at the fine rate of 0.001 per unit; the press flag on a move
    // changes nothing.
    const struct {
        int32_t flags;
        float expected;
    } cases[] = {{0, 0.55f}, {fine, 0.51f}, {fine | press, 0.51f}};
    for (const auto& c : cases) {
        DragKnob knob;
        ASSERT_TRUE(knob.control.ok());
        EXPECT_EQ(kv::MP_OK, knob.press(5, 100));
        EXPECT_EQ(kv::MP_OK, knob.move(70, 90, c.flags)); // horizontal movement does nothing
        ASSERT_EQ(2u, knob.writes().size()) << knob.gui.describeLog();
        EXPECT_EQ(boolWrite(mouseDownPin, 1), knob.writes()[0]);
        EXPECT_EQ(valuePin, knob.writes()[1].pinId);
        EXPECT_FLOAT_EQ(c.expected, knob.writes()[1].floatValue()) << "flags " << c.flags;
    }
}

TEST(KnobDrag, EachMoveCountsFromThePreviousOneAndRepeatsSendNothingButRedraw)
{
    DragKnob knob;
    ASSERT_TRUE(knob.control.ok());
    knob.press(0, 100);
    knob.move(0, 90);
    knob.gui.clear();
    knob.gfx.clear();
    // Repeating the last position leaves the value unchanged, so nothing is written, but a redraw
    // is still asked for.
    EXPECT_EQ(kv::MP_OK, knob.move(0, 90));
    EXPECT_TRUE(knob.writes().empty()) << knob.gui.describeLog();
    EXPECT_EQ(1, knob.gfx.invalidations());

    EXPECT_EQ(kv::MP_OK, knob.move(0, 110)); // 20 down from the last move: 0.55 - 0.1
    ASSERT_EQ(1u, knob.writes().size());
    EXPECT_FLOAT_EQ(0.45f, knob.writes()[0].floatValue());
}

TEST(KnobDrag, ValueIsClampedAtBothEndsAndANonNumberGivesZero)
{
    {
        DragKnob knob(0.1f);
        knob.press(0, 0);
        // From 0.1, 100 units down would give -0.4 and is clamped to 0. The next move clamps to 0
        // again, which is no change and is not written.
        knob.move(0, 100);
        knob.move(0, 200);
        EXPECT_EQ((std::vector<PinWrite>{boolWrite(mouseDownPin, 1), floatWrite(valuePin, 0.0f)}), knob.writes())
            << knob.gui.describeLog();
        EXPECT_EQ(2, knob.gfx.invalidations()); // redraw requests also past the end
    }
    {
        DragKnob knob(0.9f);
        knob.press(0, 0);
        knob.move(0, -1e30f);
        EXPECT_EQ(floatWrite(valuePin, 1.0f), knob.writes().back());
    }
    {
        DragKnob knob(0.7f);
        knob.press(0, 0);
        // A NaN position gives a NaN value, which is stored as 0.
        knob.move(0, qnan);
        EXPECT_EQ(floatWrite(valuePin, 0.0f), knob.writes().back());
    }
    {
        // A value the host set to NaN is replaced by the first move.
        DragKnob knob(qnan);
        knob.press(0, 0);
        // NaN plus 0.05 is still NaN, so it too becomes 0.
        knob.move(0, -10);
        EXPECT_EQ(floatWrite(valuePin, 0.0f), knob.writes().back()) << knob.gui.describeLog();
    }
}

TEST(KnobDrag, MouseDownIsSentOncePerCaptureAndTheReleaseEndsIt)
{
    DragKnob knob;
    ASSERT_TRUE(knob.control.ok());
    EXPECT_EQ(kv::MP_OK, knob.press(0, 0));
    // A second press captures again, yet mouseDown 1 is written only once.
    EXPECT_EQ(kv::MP_OK, knob.press(0, 0));
    EXPECT_EQ(2, knob.gfx.count(GraphicsCall::Capture));
    EXPECT_EQ(kv::MP_OK, knob.releaseAt(0, 0));
    EXPECT_EQ(1, knob.gfx.count(GraphicsCall::Release));
    EXPECT_EQ((std::vector<PinWrite>{boolWrite(mouseDownPin, 1), boolWrite(mouseDownPin, 0)}), knob.writes())
        << knob.gui.describeLog();

    // Not holding the pointer any more: release and move decline and change nothing.
    knob.gui.clear();
    knob.gfx.clear();
    // After the release, release and move return MP_FAIL with no host call, redraw or write.
    EXPECT_EQ(kv::MP_FAIL, knob.releaseAt(0, 0));
    EXPECT_EQ(kv::MP_FAIL, knob.move(0, 50));
    EXPECT_EQ(0, knob.gfx.count(GraphicsCall::Release));
    EXPECT_EQ(0, knob.gfx.invalidations());
    EXPECT_TRUE(knob.writes().empty());
}

TEST(KnobDrag, PressesWithoutThePressFlagOrWhileReadOnlyAreIgnored)
{
    // Any nonzero byte counts as read-only. A press without the press flag, or while read-only,
    // returns MP_OK but starts no drag, so the next move fails.
    const struct {
        const char* name;
        int32_t flags;
        uint8_t readOnlyByte;
    } cases[] = {{"no press flag", fine, 0}, {"read-only", press, 1}, {"read-only as byte 2", press, 2}};
    for (const auto& c : cases) {
        DragKnob knob;
        ASSERT_TRUE(knob.control.ok());
        hostSetBool(knob.control.main, readOnlyPin, c.readOnlyByte);
        EXPECT_EQ(kv::MP_OK, knob.press(0, 0, c.flags)) << c.name;
        EXPECT_EQ(kv::MP_FAIL, knob.move(0, -50)) << c.name;
        EXPECT_EQ(0, knob.gfx.count(GraphicsCall::Capture)) << c.name;
        EXPECT_TRUE(knob.writes().empty()) << c.name << "\n" << knob.gui.describeLog();
    }
}

TEST(KnobDrag, ReadOnlySetDuringADragDoesNotEndIt)
{
    DragKnob knob;
    knob.press(0, 0);
    hostSetBool(knob.control.main, readOnlyPin, 1);
    // Read-only is checked only at the press: 20 units up from 0.5 still gives 0.6.
    EXPECT_EQ(kv::MP_OK, knob.move(0, -20));
    EXPECT_FLOAT_EQ(0.6f, knob.writes().back().floatValue());
}

TEST(KnobDrag, WithoutGraphicsHostNothingIsCapturedAndMovesDecline)
{
    DragKnob knob(0.5f, false);
    ASSERT_TRUE(knob.control.ok());
    EXPECT_EQ(kv::MP_OK, knob.press(0, 0));
    // With no capture there is no drag, so moves and releases fail.
    EXPECT_EQ(kv::MP_FAIL, knob.move(0, -20));
    EXPECT_EQ(kv::MP_FAIL, knob.releaseAt(0, 0));
    EXPECT_TRUE(knob.gfx.log.empty());
    // The press was accepted; only the capture had nowhere to go.
    EXPECT_EQ((std::vector<PinWrite>{boolWrite(mouseDownPin, 1)}), knob.writes()) << knob.gui.describeLog();
}

TEST(KnobDrag, EventsBeforeLayoutOrAttachmentAreHarmless)
{
    DrawnControl unattached{"ZN4Knob", u"ZN-4 Knob"};
    ASSERT_TRUE(unattached.ok());
    // With no host, a press at NaN and huge coordinates is still accepted, and a pick simply
    // returns MP_OK.
    EXPECT_EQ(kv::MP_OK, unattached.graphics->pointerPressed(press, {qnan, 1e38f}));
    EXPECT_EQ(kv::MP_FAIL, unattached.graphics->pointerMoved(0, {1, 2}));
    EXPECT_EQ(kv::MP_FAIL, unattached.graphics->pointerReleased(0, {1, 2}));
    EXPECT_EQ(kv::MP_OK, unattached.main->contextMenuPicked(3));
    // Unplaced, the circle has radius 0, so only its centre (0, 0) hits.
    EXPECT_EQ(kv::MP_FAIL, unattached.graphics->hitTestPoint({0.5f, 0.5f}));
    EXPECT_EQ(kv::MP_OK, unattached.graphics->hitTestPoint({0, 0})); // the zero-size circle's centre
}
