// Colour texts through a loaded file: the sRGB-to-linear table against its defining formula,
// and hexadecimal texts read into linear-light colours.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "TestGui.h"
#include "api/Colour.h"

using namespace kvtest;
using namespace kvtest::testgui;

namespace {

// The conversion as defined: double precision, the power piece above the point where the two
// pieces meet, rounded to float once.
float srgbToLinear(int i)
{
    if (i == 0)
        return 0.0f;
    const double x = i * 0.00392156862745098;
    if (x > 0.0404482362771082)
        return static_cast<float>(std::pow(x * 0.9478672985781991 + 0.05213270142180095, 2.4));
    return static_cast<float>(x * 0.07739938080495357);
}

std::vector<float> tableOf(TestGuiFixture& f)
{
    const auto writes = f.writesOf(sendTable);
    std::vector<float> table(256);
    if (writes.size() == 1 && writes[0].bytes.size() == 1024)
        std::memcpy(table.data(), writes[0].bytes.data(), 1024);
    return table;
}

Colour colourOf(TestGuiFixture& f, const std::u16string& text)
{
    hostSetText(f.gui(), textPin, text);
    const auto writes = f.writesOf(sendColour);
    Colour c{-1, -1, -1, -1};
    if (writes.size() == 1 && writes[0].bytes.size() == sizeof c)
        std::memcpy(&c, writes[0].bytes.data(), sizeof c);
    return c;
}

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

} // namespace

TEST(ColourText, TableEqualsTheFormulaBitForBit)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    const std::vector<float> table = tableOf(f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bitsOf(srgbToLinear(i)), bitsOf(table[i])) << "entry " << i;
    // The linear piece ends at entry 10, and the ends are exact.
    EXPECT_FLOAT_EQ(static_cast<float>(10 / 255.0 / 12.92), table[10]);
    EXPECT_GT(table[11], static_cast<float>(11 / 255.0 / 12.92));
    EXPECT_EQ(1.0f, table[255]);
    EXPECT_NEAR(0.216, table[128], 0.001);
}

TEST(ColourText, HexTextsGiveLinearColours)
{
    TestGuiFixture f;
    ASSERT_TRUE(f.object.ok());
    const std::vector<float> t = tableOf(f);
    const float alpha128 = 128.0f * 0.003921569f;
    struct Case {
        std::u16string text;
        Colour expected;
    };
    const Case cases[] = {
        {u"FF8000", {1.0f, t[128], 0.0f, 1.0f}},
        {u"ff8000", {1.0f, t[128], 0.0f, 1.0f}},
        {u"80FF0000", {1.0f, 0.0f, 0.0f, alpha128}},
        {u"0xFF0000", {1.0f, 0.0f, 0.0f, 0.0f}},  // eight units: its alpha byte 0 stays
        {u"0X40c0ff", {t[0x40], t[0xC0], 1.0f, 0.0f}},
        {u"", {0.0f, 0.0f, 0.0f, 1.0f}},
        {u"zz", {0.0f, 0.0f, 0.0f, 1.0f}},
        {u"#FF0000", {0.0f, 0.0f, 0.0f, 0.0f}},   // no number, seven units
        {u"123456789", {1.0f, 1.0f, 1.0f, 1.0f}}, // too large for 32 bits
        {u"-0x100000000", {1.0f, 1.0f, 1.0f, 1.0f}},
        {u" \t-1", {1.0f, 1.0f, 1.0f, 1.0f}},      // a minus sign negates in 32 bits
        {u"+7f", {0.0f, 0.0f, t[0x7F], 1.0f}},
        {u"0x", {0.0f, 0.0f, 0.0f, 1.0f}},         // the 0 alone is read
        {u"102030 and more", {t[0x10], t[0x20], t[0x30], 0.0f}},
        {u"1020304050", {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        const Colour got = colourOf(f, c.text);
        const std::string name(c.text.begin(), c.text.end());
        EXPECT_EQ(bitsOf(c.expected.r), bitsOf(got.r)) << name;
        EXPECT_EQ(bitsOf(c.expected.g), bitsOf(got.g)) << name;
        EXPECT_EQ(bitsOf(c.expected.b), bitsOf(got.b)) << name;
        EXPECT_EQ(bitsOf(c.expected.a), bitsOf(got.a)) << name;
    }
    EXPECT_NEAR(0.502, alpha128, 0.001);
}
