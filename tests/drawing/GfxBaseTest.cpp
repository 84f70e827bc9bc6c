// The drawing GUI base: its two interface parts, host attachment, layout, hit testing and
// pointer capture, through the test-only drawn control.
#include "DrawnFixture.h"
#include "host/GuiTestHost.h"

using namespace kvtest;
using kv_drawing::Point;
using kv_drawing::Rect;

namespace {

// Asks the shared module's factory for a GUI-kind object with the test identifier and returns null
// when the module offers no factory or creation fails, so every caller asserts non-null first. The
// object comes back holding one reference, which the next test shows by addRef answering 2.
kv::IMpUnknown* createDrawn()
{
    void* out = nullptr;
    kv::IMpFactory2* factory = sharedModule(drawnDeliverable).factory();
    if (!factory || factory->createPlugin(drawnIdentifier, kv::kindGui, &out) != kv::MP_OK)
        return nullptr;
    return static_cast<kv::IMpUnknown*>(out);
}

} // namespace

TEST(GfxBase, BothPartsAnswerEveryIdentifierAndShareOneCount)
{
    kv::IMpUnknown* object = createDrawn();
    ASSERT_NE(nullptr, object);

    void* mainPart = nullptr;
    // The main part answers with the object's own pointer, and the query adds a reference.
    ASSERT_EQ(kv::MP_OK, object->queryInterface(kv::IMpUserInterface2B::guid, &mainPart));
    EXPECT_EQ(static_cast<void*>(object), mainPart);
    // The creation reference plus the query above; from here on count tracks every reference
    // taken, so the releases at the end can check each returned value.
    int32_t count = 2;

    const kv::Guid graphicsIds[] = {kv_gui_api::IMpGraphics::guid, kv_gui_api::IMpGraphics2::guid,
                                      kv_gui_api::IMpGraphics3::guid, kv_gui_api::IMpGraphics4::guid};
    void* graphicsPart = nullptr;
    ASSERT_EQ(kv::MP_OK, object->queryInterface(kv_gui_api::IMpGraphics4::guid, &graphicsPart));
    ++count;
    // The graphics part is a separate pointer from the main part, yet both must report the same
    // count.
    EXPECT_NE(mainPart, graphicsPart);
    auto* graphics = static_cast<kv_gui_api::IMpGraphics4*>(graphicsPart);

    // Each identifier, asked through either part, lands on its part and adds one reference.
    for (const kv::Guid& id : graphicsIds) {
        for (kv::IMpUnknown* asker : {object, static_cast<kv::IMpUnknown*>(graphics)}) {
            void* out = nullptr;
            EXPECT_EQ(kv::MP_OK, asker->queryInterface(id, &out));
            EXPECT_EQ(graphicsPart, out);
            ++count;
            EXPECT_EQ(count + 1, graphics->addRef());
            EXPECT_EQ(count, static_cast<kv::IMpUnknown*>(mainPart)->release());
        }
    }
    // The other direction: the user-interface identifiers and IMpUnknown, asked through the
    // graphics part, must land on the main part and still add to the shared count.
    for (const kv::Guid& id : {kv::IMpUserInterface2::guid, kv::IMpUserInterface2B::guid, kv::IMpUnknown::guid}) {
        void* out = nullptr;
        EXPECT_EQ(kv::MP_OK, graphics->queryInterface(id, &out));
        EXPECT_EQ(mainPart, out);
        ++count;
    }

    // Starts out non-null so the test can see that a failed query writes null back rather than
    // leaving the old value.
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(kv::MP_NOSUPPORT, graphics->queryInterface(kv_gui_api::GraphicsHost::guid, &none));
    EXPECT_EQ(nullptr, none);
    // A null out pointer is reported as MP_FAIL, which is a different result from the MP_NOSUPPORT
    // given for an unknown identifier.
    EXPECT_EQ(kv::MP_FAIL, graphics->queryInterface(kv_gui_api::IMpGraphics::guid, nullptr));

    // Give every reference back; the last release destroys the object and returns 0.
    while (count > 1)
        EXPECT_EQ(--count, graphics->release());
    // The creation reference is the last one left, so this release must destroy the object and
    // answer 0.
    EXPECT_EQ(0, object->release());
}

TEST(GfxBase, NewObjectCountsUpAndIsDestroyedAtZero)
{
    kv::IMpUnknown* object = createDrawn();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(2, object->addRef());
    EXPECT_EQ(3, object->addRef());
    EXPECT_EQ(2, object->release());
    EXPECT_EQ(1, object->release());
    EXPECT_EQ(0, object->release());
}

// The graphics host is queried once at attachment and held for the control's whole life; the inner
// scope ends that life, so the references can be checked on both sides of destruction.
TEST(GfxBase, GraphicsHostIsHeldUntilDestructionAndEveryCallIsSkippedWithoutIt)
{
    GraphicsTestHost host;
    {
        DrawnControl control(drawnDeliverable, drawnIdentifier, host.unknown());
        ASSERT_TRUE(control.ok());
        EXPECT_EQ(kv::MP_NOSUPPORT, control.attachResult); // this host has no GuiHost2
        EXPECT_EQ(1, host.references);
        EXPECT_EQ(kv::MP_OK, control.hostWrite(valuePin, 0.5f));
        // Writing the value pin announces it, and that asks the held graphics host for one redraw.
        EXPECT_EQ(1, host.invalidations());
    }
    EXPECT_EQ(0, host.references);

    // The second host offers no graphics host, so nothing is held, and each call below must still
    // succeed or decline without reaching it.
    GraphicsTestHost without;
    without.offerGraphicsHost = false;
    DrawnControl control(drawnDeliverable, drawnIdentifier, without.unknown());
    ASSERT_TRUE(control.ok());
    EXPECT_EQ(0, without.references);
    EXPECT_EQ(kv::MP_OK, control.hostWrite(valuePin, 0.5f));
    EXPECT_EQ(kv::MP_OK, control.place(0, 0, 10, 10));
    // The press itself still succeeds; only the capture that needs the host is skipped.
    EXPECT_EQ(kv::MP_OK, control.graphics->pointerPressed(kv_gui_api::pressFlag, Point{1, 1}));
    // Without the host's answer the pointer counts as not captured.
    EXPECT_EQ(kv::MP_FAIL, control.graphics->pointerMoved(0, Point{2, 2}));
    EXPECT_EQ(kv::MP_FAIL, control.graphics->pointerReleased(0, Point{2, 2}));
    // No call reached the host, not even the capture request.
    EXPECT_TRUE(without.log.empty());
}

TEST(GfxBase, AttachHoldsGraphicsAndGuiHostsOnceAndReturnsTheGuiBaseResult)
{
    GuiTestHost gui;
    GraphicsTestHost host;
    // Pointing others at the GUI host lets a query on the graphics host reach the GUI host's
    // interfaces, which is what makes attachResult MP_OK here.
    host.others = gui.unknown();
    {
        DrawnControl control(drawnDeliverable, drawnIdentifier, host.unknown());
        ASSERT_TRUE(control.ok());
        EXPECT_EQ(kv::MP_OK, control.attachResult);
        EXPECT_EQ(1, host.references);
        EXPECT_EQ(3, gui.references);

        // Attaching the same host again replaces the references rather than adding to them.
        EXPECT_EQ(kv::MP_OK, control.main->attachHost(host.unknown()));
        EXPECT_EQ(1, host.references);
        EXPECT_EQ(3, gui.references);
        // A null host is refused, and the references already held from the earlier attach are
        // kept.
        EXPECT_EQ(kv::MP_NOSUPPORT, control.main->attachHost(nullptr));
        EXPECT_EQ(1, host.references);
    }
    EXPECT_EQ(0, host.references);
    EXPECT_EQ(0, gui.references);
}

TEST(GfxBase, OnlyRedrawPinsAskForARedraw)
{
    GraphicsTestHost host;
    DrawnControl control(drawnDeliverable, drawnIdentifier, host.unknown());
    ASSERT_TRUE(control.ok());
    // The mode pin is not a redraw pin, so announcing it must cause no invalidation.
    control.hostWrite(modePin, int32_t{2});
    EXPECT_EQ(0, host.invalidations());
    control.hostWrite(valuePin, 0.25f);
    ASSERT_EQ(1, host.invalidations());
    // The value pin's redraw covers the whole control rather than a part of it.
    EXPECT_TRUE(host.log[0].whole);
}

TEST(GfxBase, LayoutPlaceStoresChangedRectanglesAndRefusesNonFiniteOnes)
{
    GraphicsTestHost host;
    DrawnControl control(drawnDeliverable, drawnIdentifier, host.unknown());
    ASSERT_TRUE(control.ok());

    // Seeded with ones so the check below can see that clipRect really wrote the unplaced
    // rectangle, which sums to zero.
    Rect held = {1, 1, 1, 1};
    EXPECT_EQ(kv::MP_OK, control.graphics->clipRect(&held));
    EXPECT_EQ(0.0f, held.left + held.top + held.right + held.bottom);

    struct Case {
        const char* what;
        Rect rect;
        int32_t result;
        Rect stored; // after the call
        int invalidations;
    };
    // Each row runs on the state the row before it left. A refused rectangle keeps the last stored
    // one, and the two zero rows pass because -0 compares equal to 0, so the second of them
    // neither changes the stored rectangle nor redraws.
    const Case cases[] = {
        {"first placement", {10, 20, 50, 40}, kv::MP_OK, {10, 20, 50, 40}, 1},
        {"the same rectangle again", {10, 20, 50, 40}, kv::MP_OK, {10, 20, 50, 40}, 0},
        {"one edge changed", {10, 20, 50, 41}, kv::MP_OK, {10, 20, 50, 41}, 1},
        {"left edge changed", {11, 20, 50, 41}, kv::MP_OK, {11, 20, 50, 41}, 1},
        {"NaN edge, others equal", {11, qnan, 50, 41}, kv::MP_FAIL, {11, 20, 50, 41}, 0},
        {"NaN edge, another changed", {0, 0, qnan, 5}, kv::MP_FAIL, {11, 20, 50, 41}, 0},
        {"infinite edge", {0, 0, infinity, 5}, kv::MP_FAIL, {11, 20, 50, 41}, 0},
        {"negative infinite edge", {-infinity, 0, 5, 5}, kv::MP_FAIL, {11, 20, 50, 41}, 0},
        {"-0 equals 0", {0, 0, 0, 0}, kv::MP_OK, {0, 0, 0, 0}, 1},
        {"-0 again", {-0.0f, 0, 0, 0}, kv::MP_OK, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the host's log so that invalidations() counts only this row's call.
        host.clear();
        EXPECT_EQ(c.result, control.graphics->layoutPlace(&c.rect));
        ASSERT_EQ(kv::MP_OK, control.graphics->clipRect(&held));
        EXPECT_EQ(c.stored.left, held.left);
        EXPECT_EQ(c.stored.top, held.top);
        EXPECT_EQ(c.stored.right, held.right);
        EXPECT_EQ(c.stored.bottom, held.bottom);
        EXPECT_EQ(c.invalidations, host.invalidations());
    }
    // Null arguments are refused by both calls rather than dereferenced.
    EXPECT_EQ(kv::MP_FAIL, control.graphics->layoutPlace(nullptr));
    EXPECT_EQ(kv::MP_FAIL, control.graphics->clipRect(nullptr));
}

TEST(GfxBase, HitTestWithFlagsAgreesWithHitTestAndDefaultsDecline)
{
    DrawnControl control(drawnDeliverable, drawnIdentifier);
    ASSERT_TRUE(control.ok());
    control.place(10, 20, 50, 40);
    const Point points[] = {{10, 20}, {50, 40}, {30, 30}, {9.99f, 30}, {30, 40.01f}, {qnan, 30}, {infinity, infinity}};
    // The flags cover none, press, two drag flags together and all bits set; the loop checks only
    // that the flags never change the hit-test answer.
    const int32_t flags[] = {0, kv_gui_api::pressFlag, kv_gui_api::altDragFlag | kv_gui_api::fineDragFlag, -1};
    for (const Point& p : points)
        for (int32_t f : flags)
            EXPECT_EQ(control.graphics->hitTestPoint(p), control.graphics->hitTestPointWithFlags(f, p))
                << p.x << ", " << p.y << " flags " << f;
    EXPECT_EQ(kv::MP_OK, control.graphics->hitTestPoint(Point{30, 30}));
    EXPECT_EQ(kv::MP_FAIL, control.graphics->hitTestPoint(Point{qnan, 30}));

    // Tooltip, the reserved slot and hover all decline with MP_FAIL by default.
    EXPECT_EQ(kv::MP_FAIL, control.graphics->tooltipText(Point{30, 30}, nullptr));
    EXPECT_EQ(kv::MP_FAIL, control.graphics->reservedSlot12());
    EXPECT_EQ(kv::MP_FAIL, control.graphics->hoverChanged(true));
}

TEST(GfxBase, PointerCaptureGoesThroughTheGraphicsHost)
{
    GraphicsTestHost host;
    DrawnControl control(drawnDeliverable, drawnIdentifier, host.unknown());
    ASSERT_TRUE(control.ok());

    // A move before any press is not captured, so it fails and asks for no redraw.
    EXPECT_EQ(kv::MP_FAIL, control.graphics->pointerMoved(0, Point{1, 1}));
    EXPECT_EQ(0, host.invalidations());

    EXPECT_EQ(kv::MP_OK, control.graphics->pointerPressed(kv_gui_api::pressFlag, Point{1, 1}));
    EXPECT_TRUE(host.captured);
    // While the pointer is captured, each move asks for one redraw.
    EXPECT_EQ(kv::MP_OK, control.graphics->pointerMoved(0, Point{2, 2}));
    EXPECT_EQ(1, host.invalidations());
    EXPECT_EQ(kv::MP_OK, control.graphics->pointerReleased(0, Point{2, 2}));
    EXPECT_FALSE(host.captured);
    // A second release finds nothing captured and fails; the counts below confirm the host saw
    // exactly one capture and one release.
    EXPECT_EQ(kv::MP_FAIL, control.graphics->pointerReleased(0, Point{2, 2}));
    EXPECT_EQ(1, host.count(GraphicsCall::Capture));
    EXPECT_EQ(1, host.count(GraphicsCall::Release));
}
