// GUI pins through a loaded file: host writes of every size, module writes that send only
// changes, and the UTF-8 conversions.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TestGui.h"

using namespace kvtest;
using namespace kvtest::testgui;

namespace {

// The pin's current value as the module sends it.
PinWrite current(TestGuiFixture& f, int32_t pin)
{
    // Runs publishAll and picks this pin's write; an empty PinWrite means the pin is not among
    // those publishAll sends.
    for (const auto& w : f.writesOf(publishAll))
        if (w.pinId == pin)
            return w;
    return PinWrite{};
}

int32_t store(TestGuiFixture& f, int32_t pin, const std::string& bytes)
{
    // Voice 0, with the string's length as the size.
    return f.gui()->storePinValue(pin, 0, static_cast<int32_t>(bytes.size()), bytes.data());
}

} // namespace

TEST(GuiPins, ModuleWritesSendOnlyChangedValuesWithVoiceZero)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each source announcement assigns to the pin four below, and the module sends only when the
    // value changes.
    hostSetInt(f.gui(), intSource, 5);
    hostSetInt(f.gui(), intSource, 5, 3); // same value, announced on another voice
    hostSetInt(f.gui(), intSource, 6);
    hostSetFloat(f.gui(), floatSource, 0.5f);
    hostSetFloat(f.gui(), floatSource, 0.5f);
    // NaN is never assigned, so the pin keeps 0.5 and the following 0.0 differs and is sent.
    hostSetFloat(f.gui(), floatSource, nan); // never taken
    hostSetFloat(f.gui(), floatSource, 0.0f);
    hostSetFloat(f.gui(), floatSource, -0.0f); // equal as numbers
    hostSetBool(f.gui(), boolSource, 1);
    hostSetBool(f.gui(), boolSource, 1);
    hostSetText(f.gui(), textSource, u"ab");
    hostSetText(f.gui(), textSource, u"ab");
    // The empty text differs from "ab" and is sent like any other change.
    hostSetText(f.gui(), textSource, u"");
    const std::vector<PinWrite> expected = {intWrite(intPin, 5),       intWrite(intPin, 6),
                                            floatWrite(floatPin, 0.5f), floatWrite(floatPin, 0.0f),
                                            boolWrite(boolPin, 1),      textWrite(textPin, u"ab"),
                                            textWrite(textPin, u"")};
    EXPECT_EQ(expected, f.host.log) << f.host.describeLog();
}

TEST(GuiPins, FloatPinHoldingNaNTakesTheNextNumber)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A host store puts NaN into the pin directly, which the module's own write refuses to do.
    ASSERT_EQ(kv::MP_OK, f.gui()->storePinValue(floatPin, 0, 4, &nan));
    hostSetFloat(f.gui(), floatSource, nan);
    EXPECT_TRUE(f.host.log.empty());
    // NaN compares unequal to every number, so the first 0.0 counts as a change and is sent; the
    // second matches and is not.
    hostSetFloat(f.gui(), floatSource, 0.0f);
    hostSetFloat(f.gui(), floatSource, 0.0f);
    EXPECT_EQ(std::vector<PinWrite>{floatWrite(floatPin, 0.0f)}, f.host.log) << f.host.describeLog();
}

TEST(GuiPins, BoolPinKeepsTheHostsByteAndReadsAnyNonZeroByteAsTrue)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    ASSERT_EQ(kv::MP_OK, store(f, boolPin, "\x02"));
    // The host's byte 2 is kept as it is, not reduced to 1.
    EXPECT_EQ(boolWrite(boolPin, 2), current(f, boolPin));
    // A module write of true sees a different byte and sends 1.
    f.host.clear();
    // The comparison is by byte, 2 against 1, so a true that replaces a true is still sent.
    hostSetBool(f.gui(), boolSource, 1);
    EXPECT_EQ(std::vector<PinWrite>{boolWrite(boolPin, 1)}, f.host.log);

    // A source holding 0x80 reads as true.
    store(f, boolPin, std::string(1, '\0'));
    f.host.clear();
    hostSetBool(f.gui(), boolSource, 0x80);
    EXPECT_EQ(std::vector<PinWrite>{boolWrite(boolPin, 1)}, f.host.log);

    struct Case {
        std::string bytes;
        uint8_t stored;
    };
    // A four-byte store is read as an integer, so 00 00 00 01 is true though its first byte is 0.
    // The cases run in order on one pin: the empty store reads nothing and leaves the 9 from the
    // case before.
    const Case cases[] = {
        {std::string("\x07\x00\x00\x00", 4), 1}, // four bytes: an integer, non-zero
        {std::string("\x00\x00\x00\x01", 4), 1},
        {std::string(4, '\0'), 0},
        {std::string("\x05\x00", 2), 5}, // other sizes: the first byte as it is
        {std::string("\x09\x00\x00\x00\x00", 5), 9},
        {"", 9}, // nothing read
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::MP_OK, store(f, boolPin, c.bytes));
        EXPECT_EQ(boolWrite(boolPin, c.stored), current(f, boolPin)) << c.bytes.size() << " bytes";
    }
}

TEST(GuiPins, IntAndFloatPinsStoreAtMostFourBytes)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    struct Case {
        std::string bytes;
        int32_t size; // size passed (may differ from the bytes present)
        uint32_t expected;
    };
    // The cases run in order on one pin, so each store keeps the bytes it does not reach: 34 12
    // written over 0xAABBCCDD gives 0xAABB1234 on a little-endian machine.
    const Case cases[] = {
        {"\xDD\xCC\xBB\xAA", 4, 0xAABBCCDDu},
        {"\x34\x12", 2, 0xAABB1234u},           // the first two bytes only
        {"", 0, 0xAABB1234u},                   // nothing
        {"\x11\x22\x33\x44\x55\x66", 6, 0x44332211u}, // the first four
        {"\x99\x99\x99\x99", -1, 0x44332211u},  // negative: nothing
    };
    // The float pin takes the same raw bits, with no conversion.
    for (int32_t pin : {intPin, floatPin}) {
        for (const auto& c : cases) {
            EXPECT_EQ(kv::MP_OK, f.gui()->storePinValue(pin, 0, c.size, c.bytes.data()));
            const PinWrite w = current(f, pin);
            uint32_t bits = 0;
            ASSERT_EQ(4u, w.bytes.size());
            std::memcpy(&bits, w.bytes.data(), 4);
            EXPECT_EQ(c.expected, bits) << "pin " << pin << ", size " << c.size;
        }
    }
}

TEST(GuiPins, TextPinTakesWholeUnitsOfTheHostsBytes)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    struct Case {
        std::string bytes;
        int32_t size;
        std::u16string expected;
    };
    // In order on one pin: five bytes make two whole units, and the negative size leaves the "x"
    // from the case before.
    const Case cases[] = {
        {std::string("a\0b\0c", 5), 5, u"ab"}, // an odd last byte is dropped
        {std::string("x\0", 2), 2, u"x"},
        {"zz", -4, u"x"},                      // negative: nothing read
        {"", 0, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::MP_OK, f.gui()->storePinValue(textPin, 0, c.size, c.bytes.data()));
        EXPECT_EQ(textWrite(textPin, c.expected), current(f, textPin)) << c.size;
    }
}

TEST(GuiPins, TextAsUtf8IsValidUtf8)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    // U+07FF is the last two-byte form and U+0800 the first three-byte one; a pair given in the
    // wrong order yields two replacements, not one character.
    const Case cases[] = {
        {u"", ""},
        {u"Aa~", "Aa~"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},   // a pair: one four-byte sequence
        {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {u"\xD800", "\xEF\xBF\xBD"},             // lone surrogates: U+FFFD
        {u"a\xDC00z", "a\xEF\xBF\xBDz"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"\xFFFF", "\xEF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        hostSetText(f.gui(), textPin, c.text);
        EXPECT_EQ(std::vector<PinWrite>{bytesWrite(utf8Out, c.utf8)}, f.writesOf(sendUtf8)) << describe(f.host.log);
    }
}

TEST(GuiPins, Utf8TextIsDecodedWithEachMalformedPartReplaced)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    struct Case {
        std::string utf8;
        std::u16string text;
    };
    const std::u16string bad = u"\uFFFD";
    // Each byte of a rejected sequence becomes its own U+FFFD: overlong C0 80 gives two and a form
    // above U+10FFFF gives four, while a sequence cut short gives one.
    const Case cases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xC0\x80", bad + bad},                 // overlong
        {"\xE0\x80\x80", bad + bad + bad},       // overlong three-byte forms
        {"\xE0\x9F\xBF", bad + bad + bad},
        {"\xED\xA0\x80", bad + bad + bad},       // an encoded surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad}, // above U+10FFFF
        {"a\xE2\x82", u"a" + bad},               // cut short at the end
        {"\xE2\x82z", bad + u"z"},
        {"\x80\xBF", bad + bad},                 // continuation bytes alone
        {"\xFF", bad},
    };
    for (const auto& c : cases) {
        std::u16string units;
        // Each UTF-8 byte goes into the low byte of one UTF-16 unit, the form assignUtf8 reads
        // from textSource.
        for (char ch : c.utf8)
            units += static_cast<char16_t>(static_cast<uint8_t>(ch));
        ASSERT_EQ(kv::MP_OK, f.gui()->storePinValue(textSource, 0, static_cast<int32_t>(units.size() * 2), units.data()));
        // textPin is set to "-" first so the decoded text counts as a change and gets sent.
        hostSetText(f.gui(), textPin, u"-");
        EXPECT_EQ(std::vector<PinWrite>{textWrite(textPin, c.text)}, f.writesOf(assignUtf8)) << describe(f.host.log);
    }
}
