#include "ColourText.h"

#include <cmath>
#include <cstdint>

float srgbToLinearTable[256];

void initColourTables()
{
    srgbToLinearTable[0] = 0.0f;
    for (int i = 1; i < 256; ++i) {
        const double x = i * 0.00392156862745098;
        // The threshold is where the linear and the power piece of the curve meet.
        const double linear = x > 0.0404482362771082 ? std::pow(x * 0.9478672985781991 + 0.05213270142180095, 2.4)
                                                     : x * 0.07739938080495357;
        srgbToLinearTable[i] = static_cast<float>(linear);
    }
}

namespace {

const bool colourTablesReady = (initColourTables(), true);

// The C library's white space for wide characters read in the "C" locale, fixed here so the
// result does not depend on the platform.
bool isHexSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

uint32_t hexTextValue(const std::u16string& text)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && isHexSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // A 0x prefix counts only when a hex digit follows it; else the 0 alone is the number.
    if (i + 2 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && hexDigit(text[i + 2]) >= 0)
        i += 2;
    uint32_t value = 0;
    bool tooLarge = false;
    for (; i < n; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            break;
        if (value > 0x0FFFFFFFu)
            tooLarge = true;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    if (tooLarge)
        return 0xFFFFFFFFu;
    // As the C library does: a minus sign negates the number in unsigned arithmetic.
    return negative ? 0u - value : value;
}

Colour colourFromText(const std::u16string& text)
{
    (void)colourTablesReady;
    uint32_t v = hexTextValue(text);
    if (text.size() <= 6)
        v |= 0xFF000000u;
    return Colour{srgbToLinearTable[(v >> 16) & 0xFF], srgbToLinearTable[(v >> 8) & 0xFF], srgbToLinearTable[v & 0xFF],
                  static_cast<float>(v >> 24) * 0.003921569f};
}
