// The knob's context menu built from its enum-list text, the choice sent back through
// menuSelection, and the tooltip handed to the host.
#include <climits>

#include "KnobFixture.h"

using namespace kvtest;
using namespace kvtest::knob;

namespace {

// One row: the menu-items text and the items the sink should get, with the name doubling as the
// test name.
struct MenuCase {
    const char* name;
    std::u16string text;
    std::vector<MenuItem> items;
};

// Range texts start with the case-sensitive word range. The character after it is skipped unread,
// then a first and a last value follow, split at the comma. A missing first value is 0, a missing
// last equals the first, and a last below the first gives no items, so range1,8 yields 0 to 8.
std::vector<MenuItem> rangeItems(int32_t from, int32_t to)
{
    // v is 64-bit so that a range ending at INT_MAX can still end the loop.
    std::vector<MenuItem> items;
    for (int64_t v = from; v <= to; ++v)
        items.push_back({std::to_string(v), static_cast<int32_t>(v), 0});
    return items;
}

// Items split on commas and are trimmed of spaces, Unicode ones included; a trailing comma adds
// nothing, but empty items count. A value after = comes from its leading digits with one optional
// sign, clamped to int32, and is 0 without digits, so a==4 reads 0. Items without a value count on
// from the previous one (in a=5,b=2,c, c is 3), wrapping past INT_MAX to INT_MIN. Four equal
// leading characters make a marker: - or > a separator with flags 8, while < or | drop the item
// yet use up its value.
const MenuCase menuCases[] = {
    // List texts: values count on from 0 or from the last given value; items are trimmed.
    {"ListTrimsItems", u"Mono, Unison, Chord, Poly", {{"Mono", 0, 0}, {"Unison", 1, 0}, {"Chord", 2, 0}, {"Poly", 3, 0}}},
    {"ValueWithSpaces", u" Soft = 3 , Hard", {{"Soft", 3, 0}, {"Hard", 4, 0}}},
    {"ValuesCountOnFromTheLastGiven", u"a=5,b=2,c", {{"a", 5, 0}, {"b", 2, 0}, {"c", 3, 0}}},
    {"ValueWithoutDigitsIsZero", u"a=x", {{"a", 0, 0}}},
    {"EmptyTextWithValue", u"=7", {{"", 7, 0}}},
    {"SecondEqualsSignBelongsToTheValue", u"a==4", {{"a", 0, 0}}},
    {"SignedValue", u"a= +7,b=-3,c", {{"a", 7, 0}, {"b", -3, 0}, {"c", -2, 0}}},
    {"ValueClampsToInt32", u"a=99999999999,b=-99999999999", {{"a", INT_MAX, 0}, {"b", INT_MIN, 0}}},
    {"ValueAfterInt32MaxWraps", u"a=2147483647,b", {{"a", INT_MAX, 0}, {"b", INT_MIN, 0}}},
    {"TrailingCommaAddsNoItem", u"a,b,", {{"a", 0, 0}, {"b", 1, 0}}},
    {"EmptyItemsCount", u",a,,b", {{"", 0, 0}, {"a", 1, 0}, {"", 2, 0}, {"b", 3, 0}}},
    {"LoneComma", u",", {{"", 0, 0}}},
    {"EmptyText", u"", {}},
    {"SpacesOnly", u"   ", {{"", 0, 0}}},
    {"UnicodeSpacesTrimmed", u"\u00A0x\u3000,\ty\u2003", {{"x", 0, 0}, {"y", 1, 0}}},
    // Range texts.
    {"Range", u"range 1,8", rangeItems(1, 8)},
    {"NegativeRange", u"range -2,2", rangeItems(-2, 2)},
    {"ReversedRangeIsEmpty", u"range 3,1", {}},
    {"RangeOfOneValue", u"range 5", {{"5", 5, 0}}},
    {"SpaceAfterRangeComma", u"range 1, 8", rangeItems(1, 8)},
    {"SixthCharacterIsSkipped", u"range1,8", rangeItems(0, 8)},
    {"RangeWithoutValues", u"ranges", {{"0", 0, 0}}},
    {"BareRange", u"range", {{"0", 0, 0}}},
    {"RangeIsCaseSensitive", u"Range 1,8", {{"Range 1", 0, 0}, {"8", 1, 0}}},
    {"RangeEndsAtInt32Max", u"range 2147483646,99999999999", rangeItems(INT_MAX - 1, INT_MAX)},
    {"RangeFromInt32Min", u"range -2147483648,-2147483647", rangeItems(INT_MIN, INT_MIN + 1)},
    // Markers: '-' and '>' become separators with their whole text, '<' and '|' are left out.
    {"Markers", u"Cut=2,----,Paste=5,<<<<", {{"Cut", 2, 0}, {"----", 3, 8}, {"Paste", 5, 0}}},
    {"MarkerNeedsFourEqualCharacters",
     u">>>>more,|||| x,---,-+--,----Filters",
     {{">>>>more", 0, 8}, {"---", 2, 0}, {"-+--", 3, 0}, {"----Filters", 4, 8}}},
    // Item texts reach the host as UTF-8; a surrogate pair is one character, a lone one U+FFFD.
    {"Utf8Texts", u"\u00E9,\U0001D11E,x\xD800", {{"\xC3\xA9", 0, 0}, {"\xF0\x9D\x84\x9E", 1, 0}, {"x\xEF\xBF\xBD", 2, 0}}},
};

// gtest prints a row through PrintTo, so a failing row shows its name.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class KnobMenu : public testing::TestWithParam<MenuCase> {};

} // namespace

TEST_P(KnobMenu, ItemsReachTheSinkWithValueAndFlags)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    // menuOf also checks that the sink holds no reference once the menu is built.
    EXPECT_EQ(GetParam().items, knob.menuOf(GetParam().text));
}

// The row name becomes the test name, so names must stay unique and contain only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(EnumList, KnobMenu, testing::ValuesIn(menuCases),
                         [](const testing::TestParamInfo<MenuCase>& row) { return std::string(row.param.name); });

TEST(KnobMenuBuild, EveryRequestWalksTheItemsAfreshAndTheMenuPinsRedrawNothing)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    knob.gfx.clear();
    // The same text asked for twice gives the same three items, and setting it neither redraws nor
    // writes a pin.
    const std::vector<MenuItem> once = knob.menuOf(u"a,b=4,c");
    EXPECT_EQ(once, knob.menuOf(u"a,b=4,c"));
    EXPECT_EQ(3u, once.size());
    EXPECT_EQ(0, knob.gfx.invalidations());
    EXPECT_TRUE(knob.gui.log.empty());
}

TEST(KnobMenuBuild, LongRangesStopAtOneHundredThousandItems)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    // 1 to 100000 sits exactly at the cap, so every item arrives. The full int32 range stops after
    // 100000 items, counting from INT_MIN.
    const std::vector<MenuItem> full = knob.menuOf(u"range 1,100000");
    ASSERT_EQ(100000u, full.size());
    EXPECT_EQ((MenuItem{"100000", 100000, 0}), full.back());

    // Four billion items would hold the host for hours; the menu stops at the same count.
    const std::vector<MenuItem> huge = knob.menuOf(u"range -2147483648,2147483647");
    ASSERT_EQ(100000u, huge.size());
    EXPECT_EQ((MenuItem{"-2147483648", INT_MIN, 0}), huge.front());
}

TEST(KnobMenuBuild, HostObjectWithoutMenuSinkIsRefused)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    knob.setText(menuItemsPin, u"a,b");
    MenuSink sink;
    sink.offer = false;
    // A sink that refuses its interface, or no sink at all, gets MP_NOSUPPORT, no items and no
    // lasting reference.
    EXPECT_EQ(kv::MP_NOSUPPORT, knob.control.main->buildContextMenu(0, 0, &sink));
    EXPECT_EQ(kv::MP_NOSUPPORT, knob.control.main->buildContextMenu(0, 0, nullptr));
    EXPECT_TRUE(sink.items.empty());
    EXPECT_EQ(0, sink.references);
}

TEST(KnobMenuPicked, ChoiceIsSentThenThePinRestsAtMinusOne)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    kv::IMpUserInterface2B* main = knob.control.main;

    // The pin starts at 0, so choosing 0 sends only the reset.
    EXPECT_EQ(kv::MP_OK, main->contextMenuPicked(0));
    EXPECT_EQ((std::vector<PinWrite>{intWrite(menuSelectionPin, -1)}), knob.gui.log) << knob.gui.describeLog();

    knob.gui.clear();
    // A choice that differs from the pin is written, then the pin is reset to -1, so picking the
    // same choice again is still a change.
    EXPECT_EQ(kv::MP_OK, main->contextMenuPicked(5));
    EXPECT_EQ((std::vector<PinWrite>{intWrite(menuSelectionPin, 5), intWrite(menuSelectionPin, -1)}), knob.gui.log)
        << knob.gui.describeLog();

    knob.gui.clear();
    // Picking -1 while the pin already rests at -1 writes nothing.
    EXPECT_EQ(kv::MP_OK, main->contextMenuPicked(-1));
    EXPECT_TRUE(knob.gui.log.empty()) << knob.gui.describeLog();

    // A host write in between is what the next choice is compared with.
    hostSetInt(main, menuSelectionPin, 7);
    knob.gui.clear();
    EXPECT_EQ(kv::MP_OK, main->contextMenuPicked(7));
    EXPECT_EQ((std::vector<PinWrite>{intWrite(menuSelectionPin, -1)}), knob.gui.log) << knob.gui.describeLog();
}

TEST(KnobTooltip, HostTooltipIsRefusedWhenEmptyOrWithoutStringAndSentAsUtf8)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    kv::IMpUserInterface2B* main = knob.control.main;
    TextReceiver text;

    EXPECT_EQ(kv::MP_NOSUPPORT, main->hostTooltipText(0, 0, &text));
    EXPECT_EQ(0, text.queries); // an empty tooltip asks the host nothing

    knob.setText(tooltipPin, u"\u00E9 \U0001D11E");
    // The UTF-16 tooltip arrives as UTF-8, with the surrogate pair as one four-byte sequence, and
    // the reference taken by queryInterface is given back.
    EXPECT_EQ(kv::MP_OK, main->hostTooltipText(0, 0, &text));
    EXPECT_EQ((std::vector<std::string>{"\xC3\xA9 \xF0\x9D\x84\x9E"}), text.assigned);
    EXPECT_EQ(0, text.references);

    TextReceiver refusing;
    refusing.offer = false;
    EXPECT_EQ(kv::MP_NOSUPPORT, main->hostTooltipText(0, 0, &refusing));
    EXPECT_EQ(kv::MP_NOSUPPORT, main->hostTooltipText(0, 0, nullptr));
    EXPECT_TRUE(refusing.assigned.empty());
}

TEST(KnobTooltip, GraphicsTooltipHandsOverEvenAnEmptyTextWithoutCounting)
{
    KnobFixture knob;
    ASSERT_TRUE(knob.control.ok());
    TextReceiver text;
    // This path assigns straight to the given string without queryInterface, even for an empty
    // tooltip; only a null string fails.
    EXPECT_EQ(kv::MP_OK, knob.control.graphics->tooltipText({0, 0}, &text));
    knob.setText(tooltipPin, u"Cutoff");
    EXPECT_EQ(kv::MP_OK, knob.control.graphics->tooltipText({0, 0}, &text));
    EXPECT_EQ((std::vector<std::string>{"", "Cutoff"}), text.assigned);
    EXPECT_EQ(0, text.queries);
    EXPECT_EQ(0, text.references);
    EXPECT_EQ(kv::MP_FAIL, knob.control.graphics->tooltipText({0, 0}, nullptr));
}
