// The host's side of the slot tables: every operation of the test host's objects that modules
// call (audio host, GUI hosts, graphics host, drawing context and the drawing objects it makes,
// context-menu sink and text receiver), called by slot number and seen in the host's log or in
// what it writes back to reach the operation the slot names. The reserved slots reach none of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContractRecords.h"
#include "RawCall.h"
#include "SlotTable.h"
#include "host/AudioTestHost.h"
#include "knob/KnobFixture.h"

using namespace kvcontract;

namespace {

// An identifier that checkUnknownSlots passes to queryInterface on every object under test; each
// one must refuse it with resultNoSupport.
const Id foreignId = idFrom("{12345678-9ABC-DEF0-1234-56789ABCDEF0}");

// Slots 0 to 2: the object answers the identifier with itself and refuses another; addRef and
// release give the count one up and one down. The query's reference is given back.
void checkUnknownSlots(void* object, const Id& answered)
{
    // Slot numbers are looked up by name in the contract's table, so each call reaches the
    // operation through its position in the object's slot table.
    const InterfaceTable& t = table("IMpUnknown");
    void* out = nullptr;
    // On success the object must answer with its own address, and the query takes a reference,
    // which the second release below gives back.
    ASSERT_EQ(resultOk, callSlot(object, t["queryInterface"], &answered, &out));
    ASSERT_EQ(object, out);
    // The out value is preset to a non-null pointer, so the refusal passes only if the object
    // clears it to null itself.
    out = object;
    ASSERT_EQ(resultNoSupport, callSlot(object, t["queryInterface"], &foreignId, &out));
    ASSERT_EQ(nullptr, out);
    // addRef returns the raised count. The two releases return it one down and then two down,
    // giving back the addRef and the query's reference, so the count ends where it started.
    const int32_t raised = callSlot(object, t["addRef"]);
    ASSERT_EQ(raised - 1, callSlot(object, t["release"]));
    ASSERT_EQ(raised - 2, callSlot(object, t["release"]));
}

TEST(HostSlots, AudioHostReachesEachOperation)
{
    const InterfaceTable& t = table("AudioHost");
    kvtest::AudioTestHost host;
    // The test host hands back these values. They are checked after setSleepCountdown and
    // querySampleRate.
    host.sampleRate = 44100.0f;
    host.sleepCountdownValue = 77;
    void* audioHost = query(host.unknown(), "AudioHost");
    ASSERT_NE(nullptr, audioHost);
    // The helper's ASSERTs only return from the void helper. ASSERT_NO_FATAL_FAILURE stops this
    // test as well when one of them failed.
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(audioHost, t.identifier()));
    // The aux interface is checked and released at once, so its reference does not count in the
    // final check.
    void* aux = query(audioHost, "AudioHostAux");
    ASSERT_NE(nullptr, aux);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(aux, table("AudioHostAux").identifier()));
    release(aux);

    // The one entry a call leaves in the log, of the kind expected.
    auto onlyCall = [&](kvtest::HostCall::Kind kind) {
        // Each call must leave exactly one entry. An empty log yields a default HostCall, so the
        // kind check fails instead of reading back() of an empty vector. clear() gives the next
        // call an empty log.
        EXPECT_EQ(1u, host.log.size()) << host.describeLog();
        kvtest::HostCall call = host.log.empty() ? kvtest::HostCall() : host.log.back();
        EXPECT_EQ(kind, call.kind) << host.describeLog();
        host.clear();
        return call;
    };

    const int32_t value = 42;
    // Position 5, pin 3, size 4 and a pointer to 42; the logged entry must keep all three values
    // it records.
    ASSERT_EQ(resultOk, callSlot(audioHost, t["setPinValue"], int32_t{5}, int32_t{3}, int32_t{4},
                                 static_cast<const void*>(&value)));
    kvtest::HostCall call = onlyCall(kvtest::HostCall::SetPinValue);
    EXPECT_TRUE(call.position == 5 && call.pinId == 3 && call.intValue() == 42) << call.describe();

    ASSERT_EQ(resultOk, callSlot(audioHost, t["reportPinStreaming"], int32_t{6}, int32_t{2}, true));
    call = onlyCall(kvtest::HostCall::ReportStreaming);
    EXPECT_TRUE(call.position == 6 && call.pinId == 2 && call.streaming) << call.describe();

    ASSERT_EQ(resultOk, callSlot(audioHost, t["requestSleep"]));
    onlyCall(kvtest::HostCall::RequestSleep);

    int32_t countdown = 0;
    // The host writes its countdown through the pointer, so 0 must become the 77 set above.
    ASSERT_EQ(resultOk, callSlot(audioHost, t["setSleepCountdown"], &countdown));
    onlyCall(kvtest::HostCall::SetSleepCountdown);
    EXPECT_EQ(77, countdown);

    float rate = 0.0f;
    ASSERT_EQ(resultOk, callSlot(audioHost, t["querySampleRate"], &rate));
    onlyCall(kvtest::HostCall::QuerySampleRate);
    EXPECT_EQ(44100.0f, rate);

    // Reserved slots are called with no arguments and their results are ignored; only an empty log
    // is required.
    for (int slot : t.reservedSlots()) {
        callSlot(audioHost, slot);
        EXPECT_TRUE(host.log.empty()) << "slot " << slot << ": " << host.describeLog();
    }
    release(audioHost);
    // Zero means every reference taken by query and by checkUnknownSlots was given back.
    EXPECT_EQ(0, host.references);
}

TEST(HostSlots, GuiHostsReachSetPinValue)
{
    kvtest::GuiTestHost host;
    const int32_t value = -9;
    // Both host interfaces must produce the same write; only throughGuiHost tells them apart.
    for (const char* name : {"GuiHost2", "GuiHost"}) {
        SCOPED_TRACE(name);
        const InterfaceTable& t = table(name);
        void* part = query(host.unknown(), name);
        ASSERT_NE(nullptr, part);
        ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(part, t.identifier()));
        // Drops anything logged so far, so the comparison sees only the setPinValue call.
        host.clear();
        ASSERT_EQ(resultOk, callSlot(part, t["setPinValue"], int32_t{4}, int32_t{4}, static_cast<const void*>(&value),
                                     int32_t{2}));
        kvtest::PinWrite expected = kvtest::intWrite(4, value, 2);
        expected.throughGuiHost = std::string(name) == "GuiHost";
        EXPECT_EQ(std::vector<kvtest::PinWrite>{expected}, host.log) << host.describeLog();
        release(part);
    }
    EXPECT_EQ(0, host.references);
}

TEST(HostSlots, GraphicsHostReachesEachOperation)
{
    const InterfaceTable& t = table("GraphicsHost");
    kvtest::GraphicsTestHost host;
    void* graphics = query(host.unknown(), "GraphicsHost");
    ASSERT_NE(nullptr, graphics);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(graphics, t.identifier()));

    // The reserved slots run first, while the log is still empty, so an empty description shows
    // they reached nothing.
    for (int slot : t.reservedSlots())
        callSlot(graphics, slot);
    EXPECT_EQ("", host.describeLog()) << "the reserved slots";

    const Rect area = {1.0f, 2.0f, 3.0f, 4.0f};
    int32_t captured = -1;
    int32_t capturedAfter = -1;
    // A null area must be accepted too; the expected log shows it without coordinates and the real
    // area with them.
    ASSERT_EQ(resultOk, callSlot(graphics, t["invalidateArea"], static_cast<const Rect*>(nullptr)));
    ASSERT_EQ(resultOk, callSlot(graphics, t["invalidateArea"], &area));
    ASSERT_EQ(resultOk, callSlot(graphics, t["capturePointer"]));
    ASSERT_EQ(resultOk, callSlot(graphics, t["isPointerCaptured"], &captured));
    ASSERT_EQ(resultOk, callSlot(graphics, t["releasePointer"]));
    ASSERT_EQ(resultOk, callSlot(graphics, t["isPointerCaptured"], &capturedAfter));
    EXPECT_EQ("invalidateArea\ninvalidateArea (1, 2, 3, 4)\ncapturePointer\nisPointerCaptured\nreleasePointer\n"
              "isPointerCaptured\n",
              host.describeLog());
    // Capture state is read between capture and release: 1 while captured, 0 after releasePointer.
    EXPECT_EQ(1, captured);
    EXPECT_EQ(0, capturedAfter);
    release(graphics);
    EXPECT_EQ(0, host.references);
}

// The drawing context and every object it makes, each operation called by its slot.
class DrawingSlots : public ::testing::Test {
protected:
    // The call's one log entry, which must be of the kind expected; its values for further checks.
    kvtest::DrawCall onlyCall(kvtest::DrawCall::Kind kind)
    {
        // Unlike the audio host's helper, this one keeps the log and counts against logged. Each
        // call must add exactly one entry past the last checked size.
        EXPECT_EQ(logged + 1, drawing.log.size()) << drawing.describeLog();
        // When nothing new was logged, a default DrawCall makes the kind check fail instead of
        // reading past the log.
        kvtest::DrawCall call = drawing.log.size() > logged ? drawing.log.back() : kvtest::DrawCall();
        EXPECT_EQ(kind, call.kind) << "logged " << call.describe();
        logged = drawing.log.size();
        return call;
    }
    // The reserved slots of an object leave the log as it was.
    void reservedSlotsLogNothing(void* object, const char* interfaceName)
    {
        for (int slot : table(interfaceName).reservedSlots()) {
            callSlot(object, slot);
            EXPECT_EQ(logged, drawing.log.size()) << interfaceName << " slot " << slot << ": " << drawing.describeLog();
        }
        // Resyncing logged keeps one stray entry from failing every later check.
        logged = drawing.log.size();
    }

    kvtest::RecordingDrawing drawing;
    size_t logged = 0;
};

TEST_F(DrawingSlots, ContextAndEveryObjectItMakesReachEachOperation)
{
    // Objects made by the context are checked against the base identifier only.
    const Id unknownId = table("IMpUnknown").identifier();
    const InterfaceTable& dc = table("DrawingContext");
    void* context = query(drawing.target(), "DrawingContext");
    ASSERT_NE(nullptr, context);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(context, dc.identifier()));
    reservedSlotsLogNothing(context, "DrawingContext");

    // The factory, stroke options and a path with its builder.
    const InterfaceTable& df = table("DrawingFactory");
    void* factory = nullptr;
    ASSERT_EQ(resultOk, callSlot(context, dc["getDrawingFactory"], &factory));
    onlyCall(kvtest::DrawCall::GetFactory);
    ASSERT_NE(nullptr, factory);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(factory, unknownId));
    reservedSlotsLogNothing(factory, "DrawingFactory");

    // StrokeSpec fields in declaration order, startCap to dashOffset. Checking lineJoin (4) and
    // dashOffset (7.5) catches a record laid out differently from the contract.
    const StrokeSpec settings = {1, 2, 3, 4, 5.5f, 6, 7.5f};
    void* stroke = nullptr;
    // No dash array: a null pointer with a count of 0.
    ASSERT_EQ(resultOk, callSlot(factory, df["createStrokeOptions"], &settings, static_cast<const float*>(nullptr),
                                 int32_t{0}, &stroke));
    const kvtest::DrawCall strokeMade = onlyCall(kvtest::DrawCall::CreateStrokeOptions);
    EXPECT_TRUE(strokeMade.strokeSpec.lineJoin == 4 && strokeMade.strokeSpec.dashOffset == 7.5f);
    ASSERT_NE(nullptr, stroke);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(stroke, unknownId));

    void* path = nullptr;
    ASSERT_EQ(resultOk, callSlot(factory, df["createPathShape"], &path));
    onlyCall(kvtest::DrawCall::CreatePath);
    ASSERT_NE(nullptr, path);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(path, unknownId));
    reservedSlotsLogNothing(path, "PathShape");
    void* builder = nullptr;
    ASSERT_EQ(resultOk, callSlot(path, table("PathShape")["openBuilder"], &builder));
    onlyCall(kvtest::DrawCall::OpenBuilder);
    ASSERT_NE(nullptr, builder);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(builder, unknownId));
    reservedSlotsLogNothing(builder, "PathBuilder");

    const InterfaceTable& pb = table("PathBuilder");
    // The point is passed by value; the log records it as the call's to point.
    ASSERT_EQ(resultOk, callSlot(builder, pb["beginFigure"], Point{1.0f, 2.0f}, int32_t{0}));
    EXPECT_EQ(2.0f, onlyCall(kvtest::DrawCall::BeginFigure).to.y);
    ASSERT_EQ(resultOk, callSlot(builder, pb["addLine"], Point{3.0f, 4.0f}));
    EXPECT_EQ(4.0f, onlyCall(kvtest::DrawCall::AddLine).to.y);
    const BezierSegment segment = {{5.0f, 6.0f}, {7.0f, 8.0f}, {9.0f, 10.0f}};
    ASSERT_EQ(resultOk, callSlot(builder, pb["addBezier"], &segment));
    // The log's to point is the segment's end, {9, 10}, not either control point.
    EXPECT_EQ(10.0f, onlyCall(kvtest::DrawCall::AddBezier).to.y);
    ASSERT_EQ(resultOk, callSlot(builder, pb["endFigure"], int32_t{0}));
    onlyCall(kvtest::DrawCall::EndFigure);
    ASSERT_EQ(resultOk, callSlot(builder, pb["close"]));
    onlyCall(kvtest::DrawCall::Close);

    // Brushes: a solid one and a gradient made from a stop list.
    const kvcontract::Colour red = {1.0f, 0.0f, 0.0f, 1.0f};
    void* solid = nullptr;
    ASSERT_EQ(resultOk, callSlot(context, dc["createSolidBrush"], &red, &solid));
    EXPECT_EQ(1.0f, onlyCall(kvtest::DrawCall::CreateSolidBrush).colour.r);
    ASSERT_NE(nullptr, solid);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(solid, unknownId));
    reservedSlotsLogNothing(solid, "SolidBrush");
    const kvcontract::Colour green = {0.0f, 1.0f, 0.0f, 0.5f};
    ASSERT_EQ(resultOk, callSlot(solid, table("SolidBrush")["setColour"], &green));
    // The colour is passed by pointer; green's g of 1 shows the new colour replaced red, whose g
    // is 0.
    EXPECT_EQ(1.0f, onlyCall(kvtest::DrawCall::SetColour).colour.g);

    const GradientStop stops[] = {{0.0f, red}, {1.0f, green}};
    void* stopList = nullptr;
    // The stops go as a pointer to the first record plus a count of 2.
    ASSERT_EQ(resultOk, callSlot(context, dc["createGradientStopList"], &stops[0], int32_t{2}, &stopList));
    EXPECT_EQ(2, onlyCall(kvtest::DrawCall::CreateStopList).count);
    ASSERT_NE(nullptr, stopList);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(stopList, unknownId));
    const GradientAxis axis = {{0.0f, 0.0f}, {0.0f, 12.0f}};
    const BrushOptions options = {1.0f, {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}};
    void* gradient = nullptr;
    ASSERT_EQ(resultOk, callSlot(context, dc["createLinearGradientBrush"], &axis, &options, stopList, &gradient));
    EXPECT_EQ(12.0f, onlyCall(kvtest::DrawCall::CreateGradientBrush).axis.end.y);
    ASSERT_NE(nullptr, gradient);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(gradient, unknownId));

    // The drawing operations, each with values of its own.
    const Ellipse ellipse = {{20.0f, 21.0f}, 5.0f, 6.0f};
    // A null stroke-options pointer is accepted; from, to and width must arrive intact.
    ASSERT_EQ(resultOk, callSlot(context, dc["strokeLine"], Point{1.0f, 2.0f}, Point{3.0f, 4.0f}, solid, 1.5f,
                                 static_cast<void*>(nullptr)));
    const kvtest::DrawCall line = onlyCall(kvtest::DrawCall::StrokeLine);
    EXPECT_TRUE(line.from.y == 2.0f && line.to.x == 3.0f && line.width == 1.5f) << line.describe();
    ASSERT_EQ(resultOk, callSlot(context, dc["strokeEllipse"], &ellipse, solid, 2.5f, stroke));
    const kvtest::DrawCall stroked = onlyCall(kvtest::DrawCall::StrokeEllipse);
    // A non-zero strokeOptionsId shows the host recognised the stroke options it created earlier.
    EXPECT_TRUE(stroked.ellipse.radiusY == 6.0f && stroked.width == 2.5f && stroked.strokeOptionsId != 0)
        << stroked.describe();
    ASSERT_EQ(resultOk, callSlot(context, dc["fillEllipse"], &ellipse, gradient));
    EXPECT_EQ(kvtest::BrushState::Gradient, onlyCall(kvtest::DrawCall::FillEllipse).brush.kind);
    ASSERT_EQ(resultOk, callSlot(context, dc["strokePath"], path, solid, 3.5f, stroke));
    const kvtest::DrawCall pathStroked = onlyCall(kvtest::DrawCall::StrokePath);
    // The path carries the builder's figure of four entries into both the stroke and the fill.
    EXPECT_TRUE(pathStroked.width == 3.5f && pathStroked.path.figure.size() == 4) << pathStroked.describe();
    ASSERT_EQ(resultOk, callSlot(context, dc["fillPath"], path, gradient, static_cast<void*>(nullptr)));
    EXPECT_EQ(4u, onlyCall(kvtest::DrawCall::FillPath).path.figure.size());
    const Rect clip = {0.0f, 1.0f, 2.0f, 3.0f};
    ASSERT_EQ(resultOk, callSlot(context, dc["pushClipRect"], &clip));
    EXPECT_EQ(3.0f, onlyCall(kvtest::DrawCall::PushClip).rect.bottom);
    ASSERT_EQ(resultOk, callSlot(context, dc["popClipRect"]));
    onlyCall(kvtest::DrawCall::PopClip);

    // Each object's last release, through its own table.
    for (void* object : {builder, path, stroke, factory, stopList, gradient, solid}) {
        ASSERT_EQ(0, release(object));
        onlyCall(kvtest::DrawCall::Released);
    }
    ASSERT_EQ(0, release(context));
    // An empty string from checkAfterPaint means the drawing ended in the state it requires.
    EXPECT_EQ("", drawing.checkAfterPaint());
}

TEST(HostSlots, MenuSinkAndTextReceiverReachTheirOperations)
{
    kvtest::knob::MenuSink sink;
    // The sink is cast to its ContextMenuSink base before the query, so the raw slot calls start
    // from that interface.
    void* menu = query(static_cast<kv_gui_api::ContextMenuSink*>(&sink), "ContextMenuSink");
    ASSERT_NE(nullptr, menu);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(menu, table("ContextMenuSink").identifier()));
    ASSERT_EQ(resultOk, callSlot(menu, table("ContextMenuSink")["addItem"], "Item", int32_t{5}, int32_t{8}));
    EXPECT_EQ((std::vector<kvtest::knob::MenuItem>{{"Item", 5, 8}}), sink.items);
    release(menu);
    EXPECT_EQ(0, sink.references);

    kvtest::knob::TextReceiver receiver;
    void* text = query(static_cast<kv::IString*>(&receiver), "IString");
    ASSERT_NE(nullptr, text);
    ASSERT_NO_FATAL_FAILURE(checkUnknownSlots(text, table("IString").identifier()));
    // Passes "abc" with a length of 2. The receiver keeps only "ab", so the length, not the
    // terminator, bounds the copy.
    ASSERT_EQ(resultOk, callSlot(text, table("IString")["assignBytes"], "abc", int32_t{2}));
    EXPECT_EQ(std::vector<std::string>{"ab"}, receiver.assigned);
    release(text);
    // Zero shows the query and checkUnknownSlots left no reference held on the receiver.
    EXPECT_EQ(0, receiver.references);
}

} // namespace
