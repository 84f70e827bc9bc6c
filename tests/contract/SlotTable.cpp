/*
 * Holds the hand-written slot tables of each interface the contract tests call through, and the
 * lookups that turn an interface name and an operation name into a slot number. table() finds a
 * table by name, InterfaceTable::operator[] finds an operation's slot in it, and idFrom turns a
 * braced identifier string into an Id record. Every lookup that misses, and every malformed
 * identifier, prints a message and aborts the process through broken(). reservedSlots builds on
 * nameAt. The Scratch block that callSlot clears before each call also lives here.
 */
#include "SlotTable.h"

#include "RawCall.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvcontract {

// One static area shared by every callSlot. Because it has static storage, a call that writes
// through the spare pointers lands in storage that stays valid after the call returns.
Scratch& scratch()
{
    static Scratch area;
    return area;
}

// Compares the records byte by byte, so two Ids are equal only when every byte matches.
bool operator==(const Id& a, const Id& b) { return std::memcmp(&a, &b, sizeof(Id)) == 0; }

namespace {

// Prints the message with a "slot table:" prefix and aborts the whole process. A bad name or
// identifier therefore stops the run rather than letting a test call a slot it cannot know.
[[noreturn]] void broken(const std::string& message)
{
    std::fprintf(stderr, "slot table: %s\n", message.c_str());
    std::abort();
}

// Reads exactly `digits` hex characters, most significant first, in either case; for example, "1E"
// gives 1*16+14 = 30. Any other character, including an early terminating null, aborts with the
// text from this field onward.
uint64_t hexField(const char* text, int digits)
{
    uint64_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            broken(std::string("not an identifier: ") + text);
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

// The operations every table starts with.
constexpr Operation queryInterface{0, "queryInterface"};
// The entries are named addReference and releaseReference here, but they carry the names "addRef"
// and "release", and those are the names operator[] matches.
constexpr Operation addReference{1, "addRef"};
constexpr Operation releaseReference{2, "release"};

} // namespace

// Accepts only the 38-character braced form, with dashes at offsets 9, 14, 19 and 24. It reads 8,
// 4 and 4 hex digits into data1 to data3. It then reads the last 16 digits as eight data4 bytes:
// two from the group after the third dash and six from the final group.
Id idFrom(const char* text)
{
    if (!text || std::strlen(text) != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
        text[24] != '-' || text[37] != '}')
        broken(std::string("not an identifier: ") + (text ? text : "null"));
    Id id{};
    id.data1 = static_cast<uint32_t>(hexField(text + 1, 8));
    id.data2 = static_cast<uint16_t>(hexField(text + 10, 4));
    id.data3 = static_cast<uint16_t>(hexField(text + 15, 4));
    id.data4[0] = static_cast<uint8_t>(hexField(text + 20, 2));
    id.data4[1] = static_cast<uint8_t>(hexField(text + 22, 2));
    for (int i = 0; i < 6; ++i)
        id.data4[2 + i] = static_cast<uint8_t>(hexField(text + 25 + 2 * i, 2));
    return id;
}

// Searches the operations linearly by exact name and returns the slot number, not the operation's
// position, since reserved slots leave gaps. A name the table lacks aborts the run.
int InterfaceTable::operator[](const char* operation) const
{
    for (const Operation& op : operations)
        if (std::strcmp(op.name, operation) == 0)
            return op.slot;
    broken(std::string(name) + " has no operation " + operation);
}

// A slot that no operation names answers "reserved", and reservedSlots compares against that
// string.
std::string InterfaceTable::nameAt(int slot) const
{
    for (const Operation& op : operations)
        if (op.slot == slot)
            return op.name;
    return "reserved";
}

// Starts at 3 because slots 0 to 2 hold the shared first three operations in every table. For
// IMpUserInterface2B, with a count of 11, this yields {6}. For IMpGraphics4, with 15, it yields
// {12}. For IMpUnknown it yields nothing.
std::vector<int> InterfaceTable::reservedSlots() const
{
    std::vector<int> slots;
    for (int slot = 3; slot < slotCount; ++slot)
        if (nameAt(slot) == "reserved")
            slots.push_back(slot);
    return slots;
}

// Transcribed from the interface tables of the contract, reserved slots included in the count.
// The audio plug-in tables end where the interface ends: the classes' own virtual operations
// (destructor, handlers) follow in the object's primary table, and no host calls them.
const std::vector<InterfaceTable>& interfaceTables()
{
    // Built once on the first call and never changed afterward, so the references that table()
    // hands out stay valid for the whole process. The third field of each entry is the full slot
    // count, including reserved slots and slots no test calls.
    static const std::vector<InterfaceTable> tables = {
        {"IMpUnknown", {"{00000000-0000-C000-0000-000000000046}"}, 3, {queryInterface, addReference, releaseReference}},

        // The factory, which both factory identifiers (and IMpUnknown) give.
        {"IMpFactory2", {"{9A7904B7-7F7F-4D61-B558-C1A6695BB638}", "{91C3D2EE-C701-4F35-91A6-094DC7E05976}"}, 6,
         {queryInterface, addReference, releaseReference, {3, "createWithHost"}, {4, "sdkInformation"}, {5, "createPlugin"}}},

        // The audio object.
        {"IMpPlugin", {"{2B0DFC7E-A539-49CD-B72D-32FF9DF0D9E4}"}, 7,
         {queryInterface, addReference, releaseReference, {3, "prepare"}, {4, "assignBuffer"}, {5, "process"}, {6, "auxiliaryCall"}}},
        {"IMpPlugin2", {"{1E07E3E8-8118-457F-A63C-D4F282A0F519}"}, 8,
         {queryInterface, addReference, releaseReference, {3, "attachHost"}, {4, "prepare"}, {5, "assignBuffer"}, {6, "process"},
          {7, "auxiliaryCall"}}},
        {"IMpLegacyInitialization", {"{0B471002-5627-4D46-984E-C0DC79D0AD35}"}, 4,
         {queryInterface, addReference, releaseReference, {3, "attachHost"}}},

        // The audio host; slot 6 is not called.
        {"AudioHost", {"{4F1B532F-3C46-4927-A498-614867425BE7}"}, 9,
         {queryInterface, addReference, releaseReference, {3, "setPinValue"}, {4, "reportPinStreaming"}, {5, "requestSleep"},
          {7, "setSleepCountdown"}, {8, "querySampleRate"}}},
        {"AudioHostAux", {"{87CCD426-71D7-414E-A9A6-5ADCA81C7420}"}, 3, {queryInterface, addReference, releaseReference}},

        // The GUI object's main part, under either user-interface identifier; slot 6 returns -1.
        {"IMpUserInterface2B", {"{21B0EC11-6B66-4B72-928E-77E93A31A628}", "{9CD06775-F5C2-4321-812D-0958153294B8}"}, 11,
         {queryInterface, addReference, releaseReference, {3, "attachHost"}, {4, "onOpen"}, {5, "storePinValue"},
          {7, "buildContextMenu"}, {8, "contextMenuPicked"}, {9, "hostTooltipText"}, {10, "announcePinUpdate"}}},

        // The GUI hosts.
        {"GuiHost2", {"{DE009D92-E281-4F92-9996-200F49690028}"}, 4, {queryInterface, addReference, releaseReference, {3, "setPinValue"}}},
        {"GuiHost", {"{174F9DDC-1850-40DB-BAF0-E0B41D079645}"}, 4, {queryInterface, addReference, releaseReference, {3, "setPinValue"}}},
        // The graphics host; slots 3, 4 and 6 are not called.
        {"GraphicsHost", {"{E394AF51-C4D0-4885-84F1-963CA8182964}"}, 10,
         {queryInterface, addReference, releaseReference, {5, "invalidateArea"}, {7, "capturePointer"}, {8, "isPointerCaptured"},
          {9, "releasePointer"}}},

        // The drawn control's graphics part, which each of the four graphics identifiers gives;
        // slot 12 returns -1.
        {"IMpGraphics4",
         {"{CE4448E5-5DBC-426A-A963-E8CE0E2C2533}", "{D5A0A608-97F7-4FFA-9162-060EE19760BF}",
          "{6AEF51B9-C92A-472B-A53E-4A476DF85C85}", "{4540C6EE-98AB-4C79-B857-66AE64249125}"},
         15,
         {queryInterface, addReference, releaseReference, {3, "layoutMeasure"}, {4, "layoutPlace"}, {5, "paint"},
          {6, "pointerPressed"}, {7, "pointerMoved"}, {8, "pointerReleased"}, {9, "hitTestPoint"},
          {10, "tooltipText"}, {11, "hitTestPointWithFlags"}, {13, "hoverChanged"}, {14, "clipRect"}}},

        // The host's drawing objects. The unnamed slots are not called.
        {"DrawingContext", {"{A1D9751D-0C43-4F57-8958-E0BCE359B2FD}"}, 24,
         {queryInterface, addReference, releaseReference, {3, "getDrawingFactory"}, {5, "createSolidBrush"},
          {6, "createGradientStopList"}, {7, "createLinearGradientBrush"}, {9, "strokeLine"}, {14, "strokeEllipse"},
          {15, "fillEllipse"}, {16, "strokePath"}, {17, "fillPath"}, {22, "pushClipRect"}, {23, "popClipRect"}}},
        {"DrawingFactory", {}, 8, {queryInterface, addReference, releaseReference, {3, "createPathShape"}, {7, "createStrokeOptions"}}},
        {"PathShape", {}, 5, {queryInterface, addReference, releaseReference, {4, "openBuilder"}}},
        {"PathBuilder", {}, 10,
         {queryInterface, addReference, releaseReference, {3, "beginFigure"}, {6, "endFigure"}, {7, "close"}, {8, "addLine"},
          {9, "addBezier"}}},
        {"SolidBrush", {}, 5, {queryInterface, addReference, releaseReference, {4, "setColour"}}},
        {"GradientBrush", {}, 3, {queryInterface, addReference, releaseReference}},
        {"GradientStopList", {}, 3, {queryInterface, addReference, releaseReference}},
        {"StrokeOptions", {}, 3, {queryInterface, addReference, releaseReference}},

        // The knob's context-menu and tooltip receivers.
        {"ContextMenuSink", {"{BC152E7E-7FB8-4921-84EE-BED7CFD9A897}"}, 4, {queryInterface, addReference, releaseReference, {3, "addItem"}}},
        {"IString", {"{AB8FFB21-44FF-42B7-8885-29431399E7E4}"}, 4, {queryInterface, addReference, releaseReference, {3, "assignBytes"}}},
    };
    return tables;
}

// Follows the same abort-on-miss rule as operator[]. The result refers into the static vector from
// interfaceTables().
const InterfaceTable& table(const char* interfaceName)
{
    for (const InterfaceTable& t : interfaceTables())
        if (std::strcmp(t.name, interfaceName) == 0)
            return t;
    broken(std::string("no table for ") + interfaceName);
}

} // namespace kvcontract
