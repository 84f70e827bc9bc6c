// The extended polyphony control's GUI side: its writes on open, the mode presets, the packing of
// each choice pin into the voice-allocation field and the read-back of the field into the pins,
// and the mirrored pins, as the host's log records them.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "host/GuiTestHost.h"

using namespace kvtest;

namespace {

enum Pin : int32_t {
    modeMirror = 0,
    rangedAMirror = 1,
    modePreset = 2,
    modePresetList = 3,
    rangedASmall = 4,
    rangedASmallList = 5,
    rangedAValue = 6,
    rangedBValue = 7,
    polyphonyFlags = 8,
    floatAValue = 9,
    floatBValue = 10,
    rangedALarge = 11,
    rangedALargeList = 12,
    rangedBSel = 13,
    rangedBList = 14,
    lowBitsSel = 15,
    lowBitsList = 16,
    modeBit12Sel = 17,
    modeBit13Sel = 18,
    bits8to9Sel = 19,
    bits8to9List = 20,
    floatAMirror = 21,
    bit16Sel = 22,
    bit16List = 23,
    bit18Sel = 24,
    bit18List = 25,
    floatBSel = 26,
    floatBList = 27,
    bit19Sel = 28,
    bit19List = 29,
};

constexpr int32_t field(uint32_t bits) { return static_cast<int32_t>(bits); }

// The field after opening a fresh object: bits 8, 9, 18 and 19.
constexpr int32_t opened = 0xC0300;

struct PolyphonyGuiX {
    GuiTestHost host;
    GuiObject object{"Velna-PolyphonyControl", u"Velna-Polyphony ControlX", host};
    kv::IMpUserInterface2B* gui() { return object.gui; }

    // The host's value stored without announcing it, so no callback runs.
    void store(int32_t pin, int32_t value) { ASSERT_EQ(kv::MP_OK, gui()->storePinValue(pin, 0, 4, &value)); }
    void storeFloat(int32_t pin, float value) { ASSERT_EQ(kv::MP_OK, gui()->storePinValue(pin, 0, 4, &value)); }
    void storeByte(int32_t pin, uint8_t byte) { ASSERT_EQ(kv::MP_OK, gui()->storePinValue(pin, 0, 1, &byte)); }

    // Changes a value as the host does and returns what the object wrote in answer.
    std::vector<PinWrite> set(int32_t pin, int32_t value)
    {
        host.clear();
        EXPECT_EQ(kv::MP_OK, hostSetInt(gui(), pin, value));
        return host.log;
    }
    std::vector<PinWrite> setFloat(int32_t pin, float value)
    {
        host.clear();
        EXPECT_EQ(kv::MP_OK, hostSetFloat(gui(), pin, value));
        return host.log;
    }
    std::vector<PinWrite> announce(int32_t pin)
    {
        host.clear();
        EXPECT_EQ(kv::MP_OK, gui()->announcePinUpdate(pin, 0));
        return host.log;
    }
    void open()
    {
        ASSERT_EQ(kv::MP_OK, gui()->onOpen());
        host.clear();
    }
};

const std::vector<PinWrite> openingLists = {
    textWrite(modePresetList, u"Mono Retrig, Mono Glide, Poly, Unison"),
    textWrite(rangedASmallList, u"range 1,8"),
    textWrite(bits8to9List, u"Off,Low,High,Last"),
    textWrite(rangedALargeList, u"range 1,128"),
    textWrite(rangedBList, u"range 0,128"),
    textWrite(lowBitsList, u"Soft,Hard,Overlap"),
    textWrite(bit16List, u"Legato, Always"),
    textWrite(bit18List, u"Const Rate, Const Time"),
    textWrite(floatBList, u"0,1,2,3,4,5,6,7,8,9,10,11,12"),
    textWrite(bit19List, u"Enable, Disable"),
};

std::vector<PinWrite> operator+(std::vector<PinWrite> a, const std::vector<PinWrite>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One value the host sets, and the writes the object answers with.
struct Step {
    int32_t pin;
    int32_t value;
    std::vector<PinWrite> writes;
};

void runSteps(PolyphonyGuiX& p, const std::vector<Step>& steps)
{
    for (const auto& s : steps)
        EXPECT_EQ(s.writes, p.set(s.pin, s.value)) << "pin " << s.pin << " value " << s.value << "\n"
                                                   << p.host.describeLog();
}

} // namespace

TEST(PolyphonyGuiX, OpeningSendsTheListsThenTheOpenValuesWithTheirFlags)
{
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    EXPECT_TRUE(p.host.log.empty()) << "creation sends nothing";
    EXPECT_EQ(kv::MP_OK, p.gui()->onOpen());
    // Pins already at their open values (ranged B, bit 16, the floats) are not sent.
    const std::vector<PinWrite> expected = openingLists + std::vector<PinWrite>{
        intWrite(bits8to9Sel, 3), intWrite(polyphonyFlags, 0x300),
        intWrite(bit18Sel, 1),    intWrite(polyphonyFlags, 0x40300),
        intWrite(bit19Sel, 1),    intWrite(polyphonyFlags, opened),
    };
    EXPECT_EQ(expected, p.host.log) << p.host.describeLog();

    p.host.clear();
    EXPECT_EQ(kv::MP_OK, p.gui()->onOpen());
    EXPECT_TRUE(p.host.log.empty()) << "reopening sends only what changed\n" << p.host.describeLog();
}

TEST(PolyphonyGuiX, OpeningResetsTheOpenValuesAndKeepsTheModeAndLowBits)
{
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    p.store(rangedBValue, 5);
    p.store(rangedBSel, 6);
    p.store(bit16Sel, 1);
    p.storeFloat(floatAValue, 2.0f);
    p.storeFloat(floatAMirror, std::numeric_limits<float>::quiet_NaN());
    p.storeFloat(floatBValue, 1.5f);
    p.store(floatBSel, 4);
    p.store(modePreset, 2);
    p.store(lowBitsSel, 2);
    // Bits 0, 2, 6 (low bits and the older mode code), 8, 9, 13, 16 and 31.
    p.store(polyphonyFlags, field(0x80012345));
    EXPECT_EQ(kv::MP_OK, p.gui()->onOpen());
    const std::vector<PinWrite> expected = openingLists + std::vector<PinWrite>{
        intWrite(rangedBValue, 0),
        intWrite(rangedBSel, 0),
        intWrite(bits8to9Sel, 3), // bits 8 and 9 already set: the field is not sent
        intWrite(bit16Sel, 0),
        intWrite(polyphonyFlags, field(0x80002345)),
        intWrite(bit18Sel, 1),
        intWrite(polyphonyFlags, field(0x80042345)),
        floatWrite(floatAValue, 0.0f),
        floatWrite(floatAMirror, 0.0f),
        floatWrite(floatBValue, 0.0f),
        intWrite(floatBSel, 0),
        intWrite(bit19Sel, 1),
        intWrite(polyphonyFlags, field(0x800C2345)),
    };
    EXPECT_EQ(expected, p.host.log) << p.host.describeLog();
}

TEST(PolyphonyGuiX, ModePresetsSetTheChoicesThenWriteModeAndLowBitsThenTheMirror)
{
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    p.open();
    runSteps(p, {
        // Mono Glide: bit 12 on, bit 13 and the low bits stay off; the low-bits write changes nothing.
        {modePreset, 1, {boolWrite(modeBit12Sel, 1), intWrite(polyphonyFlags, opened | 0x1800), intWrite(modeMirror, 1)}},
        // Mono Retrig
        {modePreset, 0,
         {boolWrite(modeBit13Sel, 1), intWrite(lowBitsSel, 1), intWrite(polyphonyFlags, opened | 0x3800),
          intWrite(polyphonyFlags, opened | 0x3801), intWrite(modeMirror, 0)}},
        // Poly
        {modePreset, 2, {boolWrite(modeBit12Sel, 0), intWrite(polyphonyFlags, opened | 0x2801), intWrite(modeMirror, 2)}},
        // Unison holds the same choices as Poly.
        {modePreset, 3, {intWrite(modeMirror, 3)}},
        {modePreset, 3, {}},
        // Outside the list: no choice changes, the mirror follows.
        {modePreset, 9, {intWrite(modeMirror, 9)}},
        {modePreset, -1, {intWrite(modeMirror, -1)}},
        // The mirror announced sets the preset without applying it.
        {modeMirror, 1, {intWrite(modePreset, 1)}},
    });

    // The host then announces the preset it was sent: Mono Glide is applied (the mirror holds 1).
    EXPECT_EQ((std::vector<PinWrite>{boolWrite(modeBit12Sel, 1), boolWrite(modeBit13Sel, 0), intWrite(lowBitsSel, 0),
                                     intWrite(polyphonyFlags, opened | 0x1801), intWrite(polyphonyFlags, opened | 0x1800)}),
              p.announce(modePreset))
        << p.host.describeLog();
}

TEST(PolyphonyGuiX, PresetOutsideTheListStillRewritesTheModeAndLowBits)
{
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    p.open();
    // The host clears bit 11 and sets bits 2-7; the choice pins are all off.
    p.store(polyphonyFlags, opened | 0xFC);
    EXPECT_EQ((std::vector<PinWrite>{intWrite(polyphonyFlags, opened | 0x8FC), intWrite(polyphonyFlags, opened | 0x800),
                                     intWrite(modeMirror, 7)}),
              p.set(modePreset, 7))
        << p.host.describeLog();
}

TEST(PolyphonyGuiX, EachChoicePinWritesOnlyItsOwnFieldOfTheFlags)
{
    struct Case {
        int32_t pin;
        int32_t value;
        int32_t before;
        int32_t after;
    };
    const Case cases[] = {
        {lowBitsSel, 2, field(0xFFFFFFFF), field(0xFFFFFF02)}, // bits 2-7 cleared with the low bits
        {lowBitsSel, 7, 0, 3},                                 // wider than the field: two bits taken
        {lowBitsSel, -4, 0xFC, 0},
        {bits8to9Sel, 1, field(0xFFFFFFFF), field(0xFFFFFDFF)},
        {bits8to9Sel, 6, 0, 0x200},
        {bits8to9Sel, INT32_MIN, 0x300, 0},
        {bit16Sel, 1, 0, 0x10000},
        {bit16Sel, 2, field(0xFFFFFFFF), field(0xFFFEFFFF)},
        {bit16Sel, -1, 0, 0x10000},
        {bit18Sel, 3, 0x80000, 0xC0000}, // bit 19 keeps its value
        {bit18Sel, 2, 0xC0000, 0x80000},
        {bit19Sel, 0, field(0xFFFFFFFF), field(0xFFF7FFFF)},
        {bit19Sel, INT32_MAX, 0, 0x80000},
        {bit19Sel, 1, 0x80000, 0x80000}, // nothing changes, nothing is sent
    };
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    for (const auto& c : cases) {
        p.store(polyphonyFlags, c.before);
        const auto writes = p.set(c.pin, c.value);
        const std::vector<PinWrite> expected =
            c.after == c.before ? std::vector<PinWrite>{} : std::vector<PinWrite>{intWrite(polyphonyFlags, c.after)};
        EXPECT_EQ(expected, writes) << "pin " << c.pin << " value " << c.value << " field " << std::hex << c.before
                                    << "\n"
                                    << p.host.describeLog();
    }
}

TEST(PolyphonyGuiX, ModeBitPinsWriteBits12And13AndAlwaysBit11)
{
    struct Case {
        uint8_t bit12Byte;
        uint8_t bit13Byte;
        int32_t before;
        int32_t after;
    };
    const Case cases[] = {
        {0, 0, 0, 0x800},
        {1, 0, field(0xFFFFFFFF), field(0xFFFFDFFF)},
        {2, 0x80, 0, 0x3800}, // any nonzero byte counts as on
        {0, 1, 0x3800, 0x2800},
        {1, 1, 0x7, 0x3807}, // the older code in bits 0-2 is left as it is
    };
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    for (const auto& c : cases) {
        for (int32_t announced : {modeBit12Sel, modeBit13Sel}) {
            p.store(polyphonyFlags, c.before);
            p.storeByte(modeBit12Sel, c.bit12Byte);
            p.storeByte(modeBit13Sel, c.bit13Byte);
            EXPECT_EQ((std::vector<PinWrite>{intWrite(polyphonyFlags, c.after)}), p.announce(announced))
                << "bytes " << int(c.bit12Byte) << ", " << int(c.bit13Byte) << " announced pin " << announced;
        }
    }
}

TEST(PolyphonyGuiX, FlagsAnnouncedAreReadBackIntoTheChoicePinsEvenBeforeOpening)
{
    struct Choices {
        int32_t bits8to9, bit16, bit18, lowBits;
        bool bit12, bit13;
        int32_t bit19;
    };
    struct Case {
        int32_t flags;
        Choices choices;
    };
    const Case cases[] = {
        // Bits 11-13 all off: the mode comes from the older code in bits 0-2.
        {0x5, {0, 0, 0, 1, true, true, 0}},
        {0x1, {0, 0, 0, 1, false, true, 0}},
        {0x4, {0, 0, 0, 0, true, false, 0}},
        {0x6, {0, 0, 0, 2, false, false, 0}},
        {0xFD, {0, 0, 0, 1, true, true, 0}},
        // Any of bits 11-13 on: bits 12 and 13 hold the mode, even without bit 11.
        {0x3000, {0, 0, 0, 0, true, true, 0}},
        {0x805, {0, 0, 0, 1, false, false, 0}},
        {0x2807, {0, 0, 0, 3, false, true, 0}},
        {0x300, {3, 0, 0, 0, false, false, 0}},
        {0x200, {2, 0, 0, 0, false, false, 0}},
        {0x10000, {0, 1, 0, 0, false, false, 0}},
        {0x40000, {0, 0, 1, 0, false, false, 0}},
        {0x80000, {0, 0, 0, 0, false, false, 1}},
        {field(0xFFFFFFFF), {3, 1, 1, 3, true, true, 1}},
        // Bits the pins do not show: 31, 20-30, 17, 14, 15, 10 and 3-7.
        {INT32_MIN, {0, 0, 0, 0, false, false, 0}},
        {field(0xFFF2C4F8), {0, 0, 0, 0, false, false, 0}},
    };
    for (const auto& c : cases) {
        PolyphonyGuiX p; // unopened, every choice pin at 0
        ASSERT_TRUE(p.object.ok());
        // Changed pins are sent in reading order; the field itself never is.
        std::vector<PinWrite> expected;
        const Choices& e = c.choices;
        if (e.bits8to9)
            expected.push_back(intWrite(bits8to9Sel, e.bits8to9));
        if (e.bit16)
            expected.push_back(intWrite(bit16Sel, e.bit16));
        if (e.bit18)
            expected.push_back(intWrite(bit18Sel, e.bit18));
        if (e.lowBits)
            expected.push_back(intWrite(lowBitsSel, e.lowBits));
        if (e.bit12)
            expected.push_back(boolWrite(modeBit12Sel, 1));
        if (e.bit13)
            expected.push_back(boolWrite(modeBit13Sel, 1));
        if (e.bit19)
            expected.push_back(intWrite(bit19Sel, e.bit19));
        EXPECT_EQ(expected, p.set(polyphonyFlags, c.flags)) << "flags " << std::hex << c.flags << "\n"
                                                             << p.host.describeLog();
    }
}

TEST(PolyphonyGuiX, FlagsReadBackAndWrittenBackKeepEveryBitButTheOlderModeCode)
{
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    p.open();
    // Bits 31, 18, 16, 14, 10, 9 and the older mode code 5 with bits 2-7 set.
    const int32_t hostFlags = field(0x800546FD);
    const std::vector<PinWrite> readBack = p.set(polyphonyFlags, hostFlags);
    ASSERT_EQ((std::vector<PinWrite>{intWrite(bits8to9Sel, 2), intWrite(bit16Sel, 1), intWrite(lowBitsSel, 1),
                                     boolWrite(modeBit12Sel, 1), boolWrite(modeBit13Sel, 1), intWrite(bit19Sel, 0)}),
              readBack)
        << p.host.describeLog();
    // The host announces each pin it was sent: the writers give the same bits back, except that
    // bits 2-7 are cleared and bit 11 marks the mode bits as set.
    std::vector<PinWrite> writtenBack;
    for (const auto& w : readBack)
        writtenBack = writtenBack + p.announce(w.pinId);
    EXPECT_EQ((std::vector<PinWrite>{intWrite(polyphonyFlags, field(0x80054601)),
                                     intWrite(polyphonyFlags, field(0x80057E01))}),
              writtenBack);
    EXPECT_TRUE(p.set(polyphonyFlags, field(0x80057E01)).empty()) << "the pins already hold that field";
}

TEST(PolyphonyGuiX, MirroredPinsCopyTheAnnouncedValue)
{
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    p.open();
    runSteps(p, {
        {rangedASmall, 5, {intWrite(rangedAValue, 5), intWrite(rangedAMirror, 5)}},
        {rangedAValue, 7, {intWrite(rangedAMirror, 7), intWrite(rangedASmall, 7), intWrite(rangedALarge, 7)}},
        // The large copy sets only the value; the others follow once the host announces it.
        {rangedALarge, 100, {intWrite(rangedAValue, 100)}},
        {rangedAValue, 100, {intWrite(rangedAMirror, 100), intWrite(rangedASmall, 100)}},
        {rangedAMirror, 3, {}},
        {rangedBValue, 12, {intWrite(rangedBSel, 12)}},
        {rangedBSel, -3, {intWrite(rangedBValue, -3)}},
        {rangedBSel, -3, {}},
        {floatBSel, 7, {floatWrite(floatBValue, 7.0f)}},
        {floatBSel, 16777217, {floatWrite(floatBValue, 16777216.0f)}}, // the nearest float
    });

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((std::vector<PinWrite>{floatWrite(floatAMirror, 0.25f)}), p.setFloat(floatAValue, 0.25f));
    EXPECT_EQ((std::vector<PinWrite>{floatWrite(floatAValue, -8.0f)}), p.setFloat(floatAMirror, -8.0f));
    EXPECT_TRUE(p.setFloat(floatAValue, nan).empty()) << "a NaN is not copied; the mirror keeps its number";
}

TEST(PolyphonyGuiX, FloatChoiceBecomesTheIndexOfValuePlusHalfTruncatedOrIntMinWhenOutOfRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int32_t index;
    } cases[] = {
        {2.5f, 3},
        {2.4f, 2},
        {-0.7f, 0},
        {-1.7f, -1}, // toward zero, not down
        {0.49999997f, 1}, // the sum is taken in float, where it rounds to 1
        {1e-40f, 0},
        {12.0f, 12},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
        {-2147483520.0f, -2147483520},
        {2147483648.0f, INT32_MIN},
        {-3e9f, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
    };
    PolyphonyGuiX p;
    ASSERT_TRUE(p.object.ok());
    for (const auto& c : cases) {
        p.store(floatBSel, 77); // so that every result is sent
        EXPECT_EQ((std::vector<PinWrite>{intWrite(floatBSel, c.index)}), p.setFloat(floatBValue, c.value))
            << "value " << c.value << "\n"
            << p.host.describeLog();
    }
}
