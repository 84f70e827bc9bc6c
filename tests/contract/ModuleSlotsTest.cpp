// The modules' side of the slot tables: the factory, the audio object's three tables, the GUI
// object's main part and the drawn controls' graphics part, each operation called by its slot
// number on objects that the loaded module files make, and seen to reach the operation its slot
// names by what it returns, what it sends to the test host or what it leaves in the object.
// Each test stops at the first slot that misses, so that a wrong table costs one message rather
// than a run of calls made with another operation's arguments.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ContractRecords.h"
#include "RawCall.h"
#include "SlotTable.h"
#include "host/AudioTestHost.h"
#include "host/ModuleFile.h"
#include "host/ModuleTable.h"
#include "knob/KnobFixture.h"

using namespace kvcontract;

namespace {

void* factoryOf(const std::string& deliverable)
{
    MP_GetFactoryFn entry = kvtest::sharedModule(deliverable).getFactoryFunction();
    void* factory = nullptr;
    return entry && entry(&factory) == resultOk ? factory : nullptr;
}

// createPlugin through its slot: the new object's interface with one reference, or null.
void* createPlugin(const std::string& deliverable, const std::u16string& identifier, int32_t kind)
{
    void* factory = factoryOf(deliverable);
    void* out = nullptr;
    if (factory)
        callSlot(factory, table("IMpFactory2")["createPlugin"], identifier.c_str(), kind, &out);
    return out;
}

// A host that answers no identifier and records each one it is asked for. Its first word is its
// table pointer, so an operation that takes it for an out parameter and stores into it is seen
// (and undone). It is a C++ object of the IMpUnknown interface because the sanitizer build checks
// the dynamic type of every object the modules call.
struct ProbeHost : kv::IMpUnknown {
    ProbeHost() { std::memcpy(&entries, static_cast<void*>(this), sizeof entries); }
    // False when the table pointer had been overwritten; puts it back.
    bool restore()
    {
        void* now = nullptr;
        std::memcpy(&now, static_cast<void*>(this), sizeof now);
        std::memcpy(static_cast<void*>(this), &entries, sizeof entries);
        return now == entries;
    }

    int32_t queryInterface(const kv::Guid& iid, void** out) override
    {
        Id id;
        std::memcpy(&id, &iid, sizeof id);
        asked.push_back(id);
        if (out)
            *out = nullptr;
        return resultNoSupport;
    }
    int32_t addRef() override { return ++references; }
    int32_t release() override { return --references; }

    void* entries = nullptr;
    std::vector<Id> asked;
    int32_t references = 0;
};

std::string text(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A name as a test name may hold it.
std::string testName(std::string name)
{
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// ---- Factory ----

struct FileCase {
    const char* deliverable;
    const char16_t* identifier;
    int32_t kind;
};
// Printed as gtest shows a failing case.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.deliverable << ", " << text(c.identifier) << ", kind " << c.kind; }

const FileCase fileCases[] = {
    {"Velna-Filters", u"Velna-Ladder Filter", audioKind},
    {"Velna-Oscillator", u"Velna-Unison", audioKind},
    {"Flowmark", u"KV Flowmark", audioKind},
    {"Velna-PolyphonyControl", u"Velna-Polyphony Control", audioKind},
    {"Velna-PolyphonyControl", u"Velna-Polyphony Control", guiKind},
    {"ZN4Knob", u"ZN-4 Knob", guiKind},
    {"Velna-EqControl", u"Velna-EQ Control", guiKind},
};

class FactorySlots : public ::testing::TestWithParam<FileCase> {};

TEST_P(FactorySlots, EachSlotReachesItsOperation)
{
    const FileCase& c = GetParam();
    const InterfaceTable& t = table("IMpFactory2");
    void* factory = factoryOf(c.deliverable);
    ASSERT_NE(nullptr, factory) << kvtest::sharedModule(c.deliverable).error();

    // queryInterface: both factory identifiers and IMpUnknown give the factory itself.
    for (const char* id : {t.ids.at(0), t.ids.at(1), table("IMpUnknown").ids.at(0)}) {
        const Id iid = idFrom(id);
        void* out = nullptr;
        ASSERT_EQ(resultOk, callSlot(factory, t["queryInterface"], &iid, &out)) << id;
        ASSERT_EQ(factory, out) << id;
    }
    const Id other = table("IMpPlugin").identifier();
    void* none = factory;
    ASSERT_EQ(resultNoSupport, callSlot(factory, t["queryInterface"], &other, &none));
    ASSERT_EQ(nullptr, none);
    // addRef and release: the factory is not counted; both give 1.
    ASSERT_EQ(1, callSlot(factory, t["addRef"]));
    ASSERT_EQ(1, callSlot(factory, t["release"]));

    // createWithHost: the object goes to the fourth argument and, for an audio object, the
    // host is handed over and queried for the two audio host interfaces, in that order.
    ProbeHost probe;
    const std::u16string identifier = c.identifier;
    void* created = nullptr;
    const int32_t made =
        callSlot(factory, t["createWithHost"], identifier.c_str(), c.kind, static_cast<void*>(&probe), &created);
    ASSERT_TRUE(probe.restore()) << "createWithHost's slot stored into the host as into an out parameter";
    ASSERT_EQ(resultOk, made);
    ASSERT_NE(nullptr, created);
    std::vector<Id> expectedQueries;
    if (c.kind == audioKind)
        expectedQueries = {table("AudioHostAux").identifier(), table("AudioHost").identifier()};
    EXPECT_TRUE(expectedQueries == probe.asked) << probe.asked.size() << " queries";
    EXPECT_EQ(0, release(created));

    // sdkInformation: the version and the compiler text.
    int32_t version = 0;
    std::u16string info(64, u'#');
    ASSERT_EQ(resultOk, callSlot(factory, t["sdkInformation"], &version, static_cast<int32_t>(info.size()), &info[0]));
    ASSERT_EQ(30800, version);
    info.resize(info.find(u'\0'));
    EXPECT_EQ(0u, info.rfind(u"MS Compiler V", 0)) << text(info);
    EXPECT_EQ(info.size() - 10, info.find(u" (Release)")) << text(info);

    // createPlugin: the object goes to the third argument; no host is involved.
    void* plain = nullptr;
    ASSERT_EQ(resultOk, callSlot(factory, t["createPlugin"], identifier.c_str(), c.kind, &plain));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, release(plain));
}

std::string fileCaseName(const ::testing::TestParamInfo<FileCase>& p)
{
    return testName(std::string(p.param.deliverable) + (p.param.kind == audioKind ? "_audio" : "_gui"));
}

INSTANTIATE_TEST_SUITE_P(EveryFile, FactorySlots, ::testing::ValuesIn(fileCases), fileCaseName);

// ---- Audio object ----

struct AudioCase {
    const char* deliverable;
    const char16_t* identifier;
    bool prepareReadsRate; // the module asks for the sample rate in prepare
};
void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.deliverable << ", " << text(c.identifier); }

const AudioCase audioCases[] = {
    {"Velna-Filters", u"Velna-Ladder Filter", true},
    {"Velna-Oscillator", u"Velna-Unison", true},
    {"Flowmark", u"KV Flowmark", false},
    {"Velna-PolyphonyControl", u"Velna-Polyphony Control", false},
};

constexpr int32_t blockFrames = 32;

// One buffer per audio pin of a module.
struct AudioBuffers {
    explicit AudioBuffers(const kvtest::ModuleInfo& module)
    {
        for (int32_t id = 0; id < static_cast<int32_t>(module.pins.size()); ++id)
            if (module.pins[id].type == kv::pinTypeAudio)
                pins.push_back({id, std::vector<float>(blockFrames, 0.0f)});
    }
    struct Pin {
        int32_t id;
        std::vector<float> samples;
    };
    std::vector<Pin> pins;
};

// The block operations, as either IMpPlugin or IMpPlugin2 carries them.
void checkBlockOperations(void* part, const InterfaceTable& t, kvtest::AudioTestHost& host, AudioBuffers& buffers,
                          bool prepareReadsRate)
{
    SCOPED_TRACE(t.name);
    // prepare: the modules that need the sample rate ask for it here, once; the others do nothing.
    host.clear();
    ASSERT_EQ(resultOk, callSlot(part, t["prepare"]));
    ASSERT_EQ(prepareReadsRate ? 1u : 0u, host.log.size()) << host.describeLog();
    ASSERT_EQ(prepareReadsRate ? 1 : 0, host.count(kvtest::HostCall::QuerySampleRate));

    // assignBuffer: refused for an id no pin has, taken for every audio pin.
    ASSERT_EQ(resultFail, callSlot(part, t["assignBuffer"], int32_t{999}, static_cast<float*>(nullptr)));
    for (AudioBuffers::Pin& pin : buffers.pins)
        ASSERT_EQ(resultOk, callSlot(part, t["assignBuffer"], pin.id, pin.samples.data())) << "pin " << pin.id;

    // process: a block opened by a begin event has every output publish its state to the host.
    host.clear();
    const HostEvent begin = {0, beginEventType, 0, 0, {}, nullptr, nullptr};
    callSlot<void>(part, t["process"], blockFrames, &begin);
    ASSERT_LT(host.count(kvtest::HostCall::QuerySampleRate), static_cast<int>(host.log.size()))
        << "the begin event published nothing: " << host.describeLog();

    // auxiliaryCall: 0, and nothing else happens.
    host.clear();
    ASSERT_EQ(resultOk, callSlot(part, t["auxiliaryCall"], int32_t{1}, int32_t{0}, static_cast<const void*>(nullptr)));
    ASSERT_TRUE(host.log.empty()) << host.describeLog();
}

class AudioPluginSlots : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioPluginSlots, EachSlotOfEachTableReachesItsOperation)
{
    const AudioCase& c = GetParam();
    const kvtest::ModuleInfo* module = kvtest::findModule(c.identifier);
    ASSERT_NE(nullptr, module);
    AudioBuffers buffers(*module);

    void* created = createPlugin(c.deliverable, c.identifier, audioKind);
    ASSERT_NE(nullptr, created);
    const InterfaceTable& t2 = table("IMpPlugin2");
    void* plugin2 = query(created, "IMpPlugin2");
    ASSERT_NE(nullptr, plugin2);
    ASSERT_EQ(1, release(created));
    // Counting: each gives the new count.
    ASSERT_EQ(2, callSlot(plugin2, t2["addRef"]));
    ASSERT_EQ(1, callSlot(plugin2, t2["release"]));

    // attachHost: the object takes AudioHostAux and AudioHost from the host.
    kvtest::AudioTestHost host;
    ASSERT_EQ(resultOk, callSlot(plugin2, t2["attachHost"], static_cast<void*>(host.unknown())));
    ASSERT_EQ(2, host.references);
    ASSERT_NO_FATAL_FAILURE(checkBlockOperations(plugin2, t2, host, buffers, c.prepareReadsRate));

    // The primary part, which IMpUnknown gives too.
    const InterfaceTable& t1 = table("IMpPlugin");
    void* plugin1 = query(plugin2, "IMpPlugin");
    ASSERT_NE(nullptr, plugin1);
    void* unknown = query(plugin2, "IMpUnknown");
    EXPECT_EQ(plugin1, unknown);
    ASSERT_EQ(2, callSlot(unknown, t1["release"]));
    ASSERT_EQ(3, callSlot(plugin1, t1["addRef"]));
    ASSERT_EQ(2, callSlot(plugin1, t1["release"]));
    ASSERT_NO_FATAL_FAILURE(checkBlockOperations(plugin1, t1, host, buffers, c.prepareReadsRate));

    // IMpLegacyInitialization: its attachHost replaces the host, giving the first one back.
    const InterfaceTable& tl = table("IMpLegacyInitialization");
    void* legacy = query(plugin2, "IMpLegacyInitialization");
    ASSERT_NE(nullptr, legacy);
    kvtest::AudioTestHost second;
    ASSERT_EQ(resultOk, callSlot(legacy, tl["attachHost"], static_cast<void*>(second.unknown())));
    EXPECT_EQ(2, second.references);
    EXPECT_EQ(0, host.references);
    ASSERT_EQ(4, callSlot(legacy, tl["addRef"]));
    ASSERT_EQ(3, callSlot(legacy, tl["release"]));

    // One count behind every part: the last release destroys the object and its host references.
    EXPECT_EQ(2, callSlot(legacy, tl["release"]));
    EXPECT_EQ(1, callSlot(plugin1, t1["release"]));
    EXPECT_EQ(0, callSlot(plugin2, t2["release"]));
    EXPECT_EQ(0, second.references);
}

std::string audioCaseName(const ::testing::TestParamInfo<AudioCase>& p) { return testName(p.param.deliverable); }

INSTANTIATE_TEST_SUITE_P(EveryAudioFile, AudioPluginSlots, ::testing::ValuesIn(audioCases), audioCaseName);

// ---- GUI object, main part ----

struct GuiCase {
    const char* deliverable;
    const char16_t* identifier;
    bool drawn; // queries GraphicsHost too
};
void PrintTo(const GuiCase& c, std::ostream* out) { *out << c.deliverable << ", " << text(c.identifier); }

const GuiCase guiCases[] = {
    {"ZN4Knob", u"ZN-4 Knob", true},
    {"Velna-EqControl", u"Velna-EQ Control", true},
    {"Velna-PolyphonyControl", u"Velna-Polyphony Control", false},
    {"Velna-PolyphonyControl", u"Velna-Polyphony ControlX", false},
};

std::string guiCaseName(const ::testing::TestParamInfo<GuiCase>& p) { return testName(text(p.param.identifier)); }

// The GUI and graphics host services in one object, as attachHost receives them.
struct GuiHosts {
    GuiHosts() { graphics.others = gui.unknown(); }
    void* unknown() { return graphics.unknown(); }
    kvtest::GuiTestHost gui;
    kvtest::GraphicsTestHost graphics;
};

class GuiMainSlots : public ::testing::TestWithParam<GuiCase> {};

TEST_P(GuiMainSlots, EachSlotReachesItsOperation)
{
    const GuiCase& c = GetParam();
    const InterfaceTable& t = table("IMpUserInterface2B");
    void* main = createPlugin(c.deliverable, c.identifier, guiKind);
    ASSERT_NE(nullptr, main);

    // queryInterface: both user-interface identifiers and IMpUnknown give the main part.
    int32_t count = 1;
    for (const char* id : {t.ids.at(0), t.ids.at(1), table("IMpUnknown").ids.at(0)}) {
        const Id iid = idFrom(id);
        void* out = nullptr;
        ASSERT_EQ(resultOk, callSlot(main, t["queryInterface"], &iid, &out)) << id;
        ASSERT_EQ(main, out) << id;
        ++count;
    }
    ASSERT_EQ(count + 1, callSlot(main, t["addRef"]));
    for (; count > 0; --count)
        ASSERT_EQ(count, callSlot(main, t["release"]));

    // attachHost: GuiHost2, GuiHost and GuiHost2 again, and GraphicsHost for a drawn control.
    GuiHosts hosts;
    ASSERT_EQ(resultOk, callSlot(main, t["attachHost"], hosts.unknown()));
    ASSERT_EQ(3, hosts.gui.references);
    ASSERT_EQ(c.drawn ? 1 : 0, hosts.graphics.references);

    // onOpen: 0 (the polyphony controls send their lists here).
    ASSERT_EQ(resultOk, callSlot(main, t["onOpen"]));
    hosts.gui.clear();

    // The reserved slots: -1, and nothing is sent.
    for (int slot : t.reservedSlots()) {
        ASSERT_EQ(resultFail, callSlot(main, slot)) << "slot " << slot;
        ASSERT_TRUE(hosts.gui.log.empty() && hosts.graphics.log.empty()) << "slot " << slot;
    }

    // storePinValue and announcePinUpdate refuse a pin id the object lacks.
    const int32_t value = 1;
    ASSERT_EQ(resultFail, callSlot(main, t["storePinValue"], int32_t{999}, int32_t{0}, int32_t{4},
                                   static_cast<const void*>(&value)));
    ASSERT_EQ(resultFail, callSlot(main, t["announcePinUpdate"], int32_t{999}, int32_t{0}));

    EXPECT_EQ(0, callSlot(main, t["release"]));
    EXPECT_EQ(0, hosts.gui.references);
    EXPECT_EQ(0, hosts.graphics.references);
}

INSTANTIATE_TEST_SUITE_P(EveryGuiObject, GuiMainSlots, ::testing::ValuesIn(guiCases), guiCaseName);

// The knob overrides the menu and tooltip operations of the main part, so there each of them,
// and the difference between storing a value and announcing it, can be seen.
TEST(GuiMainSlots, KnobMenuTooltipAndPinOperationsReachTheirSlots)
{
    using namespace kvtest::knob;
    const InterfaceTable& t = table("IMpUserInterface2B");
    GuiHosts hosts;
    void* main = createPlugin("ZN4Knob", u"ZN-4 Knob", guiKind);
    ASSERT_NE(nullptr, main);
    ASSERT_EQ(resultOk, callSlot(main, t["attachHost"], hosts.unknown()));

    auto store = [&](int32_t pin, const void* data, int32_t size) {
        return callSlot(main, t["storePinValue"], pin, int32_t{0}, size, data);
    };
    // storePinValue stores the tooltip, and hostTooltipText hands it over.
    const std::u16string tip = u"tip";
    ASSERT_EQ(resultOk, store(tooltipPin, tip.data(), static_cast<int32_t>(tip.size() * 2)));
    TextReceiver receiver;
    ASSERT_EQ(resultOk, callSlot(main, t["hostTooltipText"], int32_t{0}, int32_t{0},
                                 static_cast<void*>(static_cast<kv::IString*>(&receiver))));
    ASSERT_EQ(std::vector<std::string>{"tip"}, receiver.assigned);

    // buildContextMenu: the stored item list reaches the sink.
    const std::u16string items = u"A=3,B=4";
    ASSERT_EQ(resultOk, store(menuItemsPin, items.data(), static_cast<int32_t>(items.size() * 2)));
    MenuSink sink;
    ASSERT_EQ(resultOk, callSlot(main, t["buildContextMenu"], int32_t{0}, int32_t{0},
                                 static_cast<void*>(static_cast<kv_gui_api::ContextMenuSink*>(&sink))));
    ASSERT_EQ((std::vector<MenuItem>{{"A", 3, 0}, {"B", 4, 0}}), sink.items);

    // contextMenuPicked: the choice is sent, then -1.
    hosts.gui.clear();
    ASSERT_EQ(resultOk, callSlot(main, t["contextMenuPicked"], int32_t{4}));
    ASSERT_EQ((std::vector<kvtest::PinWrite>{kvtest::intWrite(menuSelectionPin, 4), kvtest::intWrite(menuSelectionPin, -1)}),
              hosts.gui.log)
        << hosts.gui.describeLog();

    // storePinValue runs no callback; announcePinUpdate runs the value pin's redraw.
    const float half = 0.5f;
    hosts.graphics.clear();
    ASSERT_EQ(resultOk, store(valuePin, &half, 4));
    ASSERT_EQ(0, hosts.graphics.invalidations());
    ASSERT_EQ(resultOk, callSlot(main, t["announcePinUpdate"], int32_t{valuePin}, int32_t{0}));
    ASSERT_EQ(1, hosts.graphics.invalidations());

    EXPECT_EQ(0, callSlot(main, t["release"]));
}

// ---- Drawn control, graphics part ----

struct DrawnCase {
    const char* deliverable;
    const char16_t* identifier;
    int32_t dragEnablePin;  // a bool pin to set before dragging, or -1
    bool hasTooltip;        // tooltipText answers rather than the base's -1
    size_t hoverWrites;     // what hoverChanged (true) sends
};
void PrintTo(const DrawnCase& c, std::ostream* out) { *out << c.deliverable << ", " << text(c.identifier); }

const DrawnCase drawnCases[] = {
    {"ZN4Knob", u"ZN-4 Knob", -1, true, 0},
    {"Velna-EqControl", u"Velna-EQ Control", 7, false, 1},
};

class GraphicsSlots : public ::testing::TestWithParam<DrawnCase> {};

TEST_P(GraphicsSlots, EachSlotReachesItsOperation)
{
    const DrawnCase& c = GetParam();
    const InterfaceTable& t = table("IMpGraphics4");
    const InterfaceTable& ui = table("IMpUserInterface2B");
    kvtest::RecordingDrawing drawing;
    GuiHosts hosts;
    void* main = createPlugin(c.deliverable, c.identifier, guiKind);
    ASSERT_NE(nullptr, main);
    ASSERT_EQ(resultOk, callSlot(main, ui["attachHost"], hosts.unknown()));

    // Every graphics identifier gives the one graphics part, whose queryInterface gives the main
    // part back; one count for the whole object.
    void* graphics = query(main, "IMpGraphics4");
    ASSERT_NE(nullptr, graphics);
    ASSERT_NE(main, graphics);
    for (const char* id : t.ids) {
        void* out = nullptr;
        const Id iid = idFrom(id);
        ASSERT_EQ(resultOk, callSlot(graphics, t["queryInterface"], &iid, &out)) << id;
        ASSERT_EQ(graphics, out) << id;
    }
    ASSERT_EQ(main, query(graphics, "IMpUserInterface2B"));
    ASSERT_EQ(8, callSlot(graphics, t["addRef"]));
    for (int32_t count = 7; count > 0; --count)
        ASSERT_EQ(count, callSlot(graphics, t["release"]));

    if (c.dragEnablePin >= 0) {
        const uint8_t on = 1;
        ASSERT_EQ(resultOk, callSlot(main, ui["storePinValue"], c.dragEnablePin, int32_t{0}, int32_t{1},
                                     static_cast<const void*>(&on)));
        ASSERT_EQ(resultOk, callSlot(main, ui["announcePinUpdate"], c.dragEnablePin, int32_t{0}));
    }

    // clipRect before any placing: zeros. layoutMeasure fills in the desired size.
    Rect clip = {7.0f, 7.0f, 7.0f, 7.0f};
    ASSERT_EQ(resultOk, callSlot(graphics, t["clipRect"], &clip));
    ASSERT_TRUE(clip.left == 0.0f && clip.top == 0.0f && clip.right == 0.0f && clip.bottom == 0.0f);
    Size desired = {-1.0f, -1.0f};
    ASSERT_EQ(resultOk, callSlot(graphics, t["layoutMeasure"], Size{100.0f, 80.0f}, &desired));
    ASSERT_TRUE(desired.width > 0.0f && desired.height > 0.0f) << desired.width << " x " << desired.height;

    // layoutPlace: a new rectangle asks for one redraw, and clipRect gives it back.
    hosts.graphics.clear();
    const Rect place = {0.0f, 0.0f, 100.0f, 80.0f};
    ASSERT_EQ(resultOk, callSlot(graphics, t["layoutPlace"], &place));
    ASSERT_EQ(1, hosts.graphics.invalidations());
    ASSERT_EQ(resultOk, callSlot(graphics, t["clipRect"], &clip));
    ASSERT_TRUE(clip.left == 0.0f && clip.top == 0.0f && clip.right == 100.0f && clip.bottom == 80.0f);

    // paint draws into the target; the filled ellipse (the knob's body, the EQ's handle) is a
    // point that hits.
    ASSERT_EQ(resultOk, callSlot(graphics, t["paint"], static_cast<void*>(drawing.target())));
    const std::vector<kvtest::DrawCall> fills = drawing.calls(kvtest::DrawCall::FillEllipse);
    ASSERT_FALSE(fills.empty()) << drawing.describeLog();
    const Point hit = {fills.back().ellipse.centre.x, fills.back().ellipse.centre.y};
    const Point miss = {-500.0f, -500.0f};
    ASSERT_EQ(resultOk, callSlot(graphics, t["hitTestPoint"], hit));
    ASSERT_EQ(resultFail, callSlot(graphics, t["hitTestPoint"], miss));
    ASSERT_EQ(resultOk, callSlot(graphics, t["hitTestPointWithFlags"], int32_t{0}, hit));
    ASSERT_EQ(resultFail, callSlot(graphics, t["hitTestPointWithFlags"], int32_t{0}, miss));

    // A drag: the press captures the pointer, the move sends pin 0's new value, the release
    // gives the pointer back.
    hosts.graphics.clear();
    hosts.gui.clear();
    ASSERT_EQ(resultOk, callSlot(graphics, t["pointerPressed"], kv_gui_api::pressFlag, hit));
    ASSERT_EQ("capturePointer\n", hosts.graphics.describeLog());
    const size_t sentAtPress = hosts.gui.log.size();
    const Point moved = {hit.x + 10.0f, hit.y - 10.0f};
    ASSERT_EQ(resultOk, callSlot(graphics, t["pointerMoved"], int32_t{0}, moved));
    ASSERT_GT(hosts.gui.log.size(), sentAtPress);
    ASSERT_EQ(0, hosts.gui.log.back().pinId) << hosts.gui.describeLog();
    hosts.graphics.clear();
    ASSERT_EQ(resultOk, callSlot(graphics, t["pointerReleased"], int32_t{0}, moved));
    ASSERT_EQ(1, hosts.graphics.count(kvtest::GraphicsCall::Release)) << hosts.graphics.describeLog();

    // tooltipText: the knob hands over its (empty) tooltip; the base answers -1.
    kvtest::knob::TextReceiver receiver;
    ASSERT_EQ(c.hasTooltip ? resultOk : resultFail,
              callSlot(graphics, t["tooltipText"], miss, static_cast<kv::IString*>(&receiver)));
    ASSERT_EQ(c.hasTooltip ? 1u : 0u, receiver.assigned.size());

    // The reserved slot: -1, and nothing is sent.
    hosts.gui.clear();
    hosts.graphics.clear();
    for (int slot : t.reservedSlots()) {
        ASSERT_EQ(resultFail, callSlot(graphics, slot)) << "slot " << slot;
        ASSERT_TRUE(hosts.gui.log.empty() && hosts.graphics.log.empty()) << "slot " << slot;
    }

    // hoverChanged: -1; the EQ control sends its hover pin.
    ASSERT_EQ(resultFail, callSlot(graphics, t["hoverChanged"], true));
    ASSERT_EQ(c.hoverWrites, hosts.gui.log.size()) << hosts.gui.describeLog();

    EXPECT_EQ(0, callSlot(graphics, t["release"]));
}

std::string drawnCaseName(const ::testing::TestParamInfo<DrawnCase>& p) { return testName(text(p.param.identifier)); }

INSTANTIATE_TEST_SUITE_P(EveryDrawnControl, GraphicsSlots, ::testing::ValuesIn(drawnCases), drawnCaseName);

} // namespace
