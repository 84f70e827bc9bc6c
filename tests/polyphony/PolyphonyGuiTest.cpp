// The polyphony control's GUI side: its writes on open and on each mode change, as the
// host's log records them.
#include <gtest/gtest.h>

#include "host/GuiTestHost.h"

using namespace kvtest;

namespace {

// Pin ids of the plain control's GUI side; only fixedIntA and fixedFloatA are written on opening,
// with 8 and -1.
enum Pin : int32_t {
    modeMirror = 0,
    voiceMode = 1,
    voiceModeList = 2,
    fixedIntA = 3,
    fixedIntB = 4,
    polyphonyFlags = 5,
    fixedFloatA = 6,
    fixedFloatB = 7,
};

// Field values: bits 8, 9 and 19 as opening sets them, the mode bits 11-13 and the low bits.
constexpr int32_t opened = 0x80300;
// Bits 11, 12 and 13, as Mono sets them; otherBits holds 11 and 13 without 12, the bits both
// Unison and Poly end with.
constexpr int32_t monoBits = 0x3800;
constexpr int32_t otherBits = 0x2800;
// The low bits Poly sets; the other modes clear them.
constexpr int32_t polyLowBits = 2;

// host is declared before object, so it exists when object's initializer takes it.
struct PolyphonyGui {
    GuiTestHost host;
    GuiObject object{"Velna-PolyphonyControl", u"Velna-Polyphony Control", host};
    kv::IMpUserInterface2B* gui() { return object.gui; }
    // Changes a value as the host does and returns what the object wrote in answer.
    std::vector<PinWrite> set(int32_t pin, int32_t value)
    {
        // The log is cleared so only the writes made in answer to this one set are returned.
        host.clear();
        EXPECT_EQ(kv::MP_OK, hostSetInt(object.gui, pin, value));
        return host.log;
    }
    void open()
    {
        ASSERT_EQ(kv::MP_OK, object.gui->onOpen());
        // Clearing after opening leaves each later step to compare only its own writes.
        host.clear();
    }
};

// The flags reach their open value in steps: 0x300 sets bits 8 and 9, then bit 19 is added to give
// 0x80300, then Mono adds 0x3800 for 0x83B00.
const std::vector<PinWrite> openingWrites = {
    textWrite(voiceModeList, u"Mono, Unison, Chord, Poly"),
    intWrite(fixedIntA, 8),
    floatWrite(fixedFloatA, -1.0f),
    intWrite(polyphonyFlags, 0x300),
    intWrite(polyphonyFlags, opened),
    intWrite(polyphonyFlags, opened | monoBits), // Mono applied
};

} // namespace

TEST(PolyphonyGui, OpeningSendsTheListFixedValuesAndMonoFlags)
{
    PolyphonyGui p;
    ASSERT_TRUE(p.object.ok());
    EXPECT_EQ(kv::MP_OK, p.object.attachResult);
    EXPECT_TRUE(p.host.log.empty()) << "creation sends nothing";
    EXPECT_EQ(kv::MP_OK, p.gui()->onOpen());
    // The host sees exactly these writes, in this order.
    EXPECT_EQ(openingWrites, p.host.log) << p.host.describeLog();
}

TEST(PolyphonyGui, EachModeChangeWritesTheFlagsThenTheMirror)
{
    PolyphonyGui p;
    ASSERT_TRUE(p.object.ok());
    p.open();
    struct Step {
        int32_t pin;
        int32_t value;
        std::vector<PinWrite> writes;
    };
    // From Mono to Poly the low bits 2 are written first with the Mono bits still set (0x83B02),
    // then bit 12 is cleared (0x82B02), then the mirror; Chord after Unison keeps the same bits,
    // so only the mirror is written.
    const Step steps[] = {
        {voiceMode, 3,
         {intWrite(polyphonyFlags, opened | monoBits | polyLowBits), intWrite(polyphonyFlags, opened | otherBits | polyLowBits),
          intWrite(modeMirror, 3)}},
        // Unison after Poly: low bits cleared, the mode bits already in place.
        {voiceMode, 1, {intWrite(polyphonyFlags, opened | otherBits), intWrite(modeMirror, 1)}},
        {voiceMode, 2, {intWrite(modeMirror, 2)}},
        // Out of range: the previous mode's bits stay, the mirror follows.
        {voiceMode, 9, {intWrite(modeMirror, 9)}},
        {voiceMode, 0, {intWrite(polyphonyFlags, opened | monoBits), intWrite(modeMirror, 0)}},
        // The mirror announced: the mode follows it, the mirror is not sent back.
        {modeMirror, 3,
         {intWrite(voiceMode, 3), intWrite(polyphonyFlags, opened | monoBits | polyLowBits),
          intWrite(polyphonyFlags, opened | otherBits | polyLowBits)}},
        {modeMirror, 3, {}},
        {voiceMode, 3, {}},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.writes, p.set(s.pin, s.value)) << "pin " << s.pin << " value " << s.value << "\n"
                                                   << p.host.describeLog();
}

TEST(PolyphonyGui, AnnouncementsBeforeOpeningChangeNothing)
{
    PolyphonyGui p;
    ASSERT_TRUE(p.object.ok());
    EXPECT_TRUE(p.set(voiceMode, 3).empty());
    EXPECT_TRUE(p.set(modeMirror, 2).empty());
    // Opening takes the mirror the host stored as the mode.
    EXPECT_EQ(kv::MP_OK, p.gui()->onOpen());
    // Everything opening writes except the final Mono flags; Chord from the stored mirror 2 gives
    // 0x82B00 in their place, after voiceMode itself is written.
    std::vector<PinWrite> expected(openingWrites.begin(), openingWrites.end() - 1);
    expected.push_back(intWrite(voiceMode, 2));
    expected.push_back(intWrite(polyphonyFlags, opened | otherBits));
    EXPECT_EQ(expected, p.host.log) << p.host.describeLog();
}

TEST(PolyphonyGui, AppliedModeClearsBits2To7AndKeepsTheHostsOtherBits)
{
    PolyphonyGui p;
    ASSERT_TRUE(p.object.ok());
    p.open();
    // Bits outside the control's own fields, plus bits 0-7, which applying a mode overwrites.
    const int32_t hostBits = static_cast<int32_t>(0x80000000u) | 0x4000 | 0x10000 | 0xFC | 0x3; // 31, 14, 16, 2-7, 0-1
    ASSERT_EQ(kv::MP_OK, hostSetInt(p.gui(), polyphonyFlags, hostBits));
    EXPECT_TRUE(p.host.log.empty()) << "the field has no callback";
    // Bits 31, 14 and 16 survive both writes; bits 8, 9 and 19 from opening were replaced by the
    // host's field, so they are absent here.
    const int32_t kept = static_cast<int32_t>(0x80000000u) | 0x4000 | 0x10000;
    const std::vector<PinWrite> expected = {intWrite(polyphonyFlags, kept | polyLowBits),
                                            intWrite(polyphonyFlags, kept | otherBits | polyLowBits), intWrite(modeMirror, 3)};
    EXPECT_EQ(expected, p.set(voiceMode, 3)) << p.host.describeLog();
}

TEST(PolyphonyGui, ReopeningSendsOnlyWhatChanged)
{
    PolyphonyGui p;
    ASSERT_TRUE(p.object.ok());
    p.open();
    // A second open finds every pin at its value and writes nothing.
    EXPECT_EQ(kv::MP_OK, p.gui()->onOpen());
    EXPECT_TRUE(p.host.log.empty()) << p.host.describeLog();
}

TEST(PolyphonyGui, CountsReferencesAndIsDestroyedByTheLastRelease)
{
    GuiTestHost host;
    GuiObject object("Velna-PolyphonyControl", u"Velna-Polyphony Control", host);
    ASSERT_TRUE(object.ok());
    // Creating the GUI leaves the host holding 3 references.
    EXPECT_EQ(3, host.references);
    kv::IMpUserInterface2B* gui = object.gui;
    // The GUI's own count starts at 1, so the first addRef returns 2.
    EXPECT_EQ(2, gui->addRef());
    EXPECT_EQ(3, gui->addRef());
    EXPECT_EQ(2, gui->release());
    EXPECT_EQ(1, gui->release());
    // This release returns 0 and is the last one, so the GUI pointer is not used again.
    EXPECT_EQ(0, gui->release());
    object.forget();
    // Once the object is gone, the host's references fall to 0.
    EXPECT_EQ(0, host.references);
}

TEST(PolyphonyGui, OffersNoGraphicsInterfaceAndLeavesMenusToTheHost)
{
    GuiTestHost host;
    GuiObject object("Velna-PolyphonyControl", u"Velna-Polyphony Control", host);
    ASSERT_TRUE(object.ok());
    const kv::Guid graphics = {0x4540C6EE, 0x98AB, 0x4C79, {0xB8, 0x57, 0x66, 0xAE, 0x64, 0x24, 0x91, 0x25}};
    void* out = nullptr;
    // The object answers MP_NOSUPPORT for this interface id, and the menu and tooltip calls below
    // all return MP_FAIL, which leaves those to the host.
    EXPECT_EQ(kv::MP_NOSUPPORT, object.gui->queryInterface(graphics, &out));
    EXPECT_EQ(kv::MP_FAIL, object.gui->buildContextMenu(0, 0, host.unknown()));
    EXPECT_EQ(kv::MP_FAIL, object.gui->contextMenuPicked(1));
    EXPECT_EQ(kv::MP_FAIL, object.gui->hostTooltipText(0, 0, host.unknown()));
}
