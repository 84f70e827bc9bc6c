// Walks the items of an enum-list text: a range text ("range 1,8") or a comma-separated list of
// display texts, each optionally followed by "=value" ("Off,Low=4,High"). Header-only so that any
// GUI module can read such texts.
#pragma once

#include <cstdint>
#include <string>

namespace enumlist {

// White space for value reading and item trimming: the C0 and Latin-1 spaces, and the Unicode
// space characters above U+00FF.
inline bool isSpace(char16_t c)
{
    if (c < 0x100)
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// A decimal value read from text[pos] on: leading white space, an optional sign, then digits up
// to the first non-digit. No digits give 0; values beyond int32 give the nearest bound.
inline int32_t readDecimal(const std::u16string& text, size_t pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
        magnitude = magnitude * 10 + (text[pos] - u'0');
        if (magnitude > limit)
            magnitude = limit; // saturated; further digits keep it there
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

inline std::u16string decimalText(int32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A marker item: at least four characters, the first four one and the same of '-', '>', '<', '|'.
// Returns that character, or 0 for an ordinary item.
inline char16_t markerOf(const std::u16string& itemText)
{
    if (itemText.size() < 4)
        return 0;
    const char16_t c = itemText[0];
    if (c != u'-' && c != u'>' && c != u'<' && c != u'|')
        return 0;
    return (itemText[1] == c && itemText[2] == c && itemText[3] == c) ? c : 0;
}

} // namespace enumlist

class EnumListParser {
public:
    explicit EnumListParser(const std::u16string& text) : listText(text)
    {
        isRange = listText.size() >= 5 && listText.compare(0, 5, u"range") == 0;
        if (!isRange)
            return;
        // The sixth character is skipped whatever it is; the range part starts at the seventh.
        const size_t start = listText.size() > 6 ? 6 : listText.size();
        rangeMin = enumlist::readDecimal(listText, start);
        const size_t comma = listText.find(u',', start);
        rangeMax = enumlist::readDecimal(listText, comma == std::u16string::npos ? start : comma + 1);
    }

    // Starts (or restarts) the walk at the first item; itemIndex is -1 when there is none.
    void first()
    {
        if (isRange) {
            itemValue = wrapped(rangeMin, -1);
        } else {
            listPos = 0;
            itemValue = -1;
        }
        itemIndex = -1;
        next();
    }

    // Steps to the next item; itemIndex is -1 when there is none.
    void next()
    {
        if (isRange && itemIndex != -1 && itemValue == INT32_MAX) {
            itemIndex = -1; // the walk ends at the top of int32 rather than wrapping
            return;
        }
        ++itemIndex;
        itemValue = wrapped(itemValue, 1);
        if (isRange) {
            itemText = enumlist::decimalText(itemValue);
            if (itemValue > rangeMax)
                itemIndex = -1;
            return;
        }

        const size_t comma = listText.find(u',', listPos);
        if (comma == std::u16string::npos && listPos >= listText.size()) {
            itemIndex = -1;
            return;
        }
        const size_t end = comma == std::u16string::npos ? listText.size() : comma;
        itemText.assign(listText, listPos, end - listPos);
        const size_t equals = itemText.find(u'=');
        if (equals != std::u16string::npos) {
            itemValue = enumlist::readDecimal(itemText, equals + 1);
            itemText.resize(equals);
        }
        listPos = end + 1;
        trimItemText();
    }

    std::u16string listText;
    int32_t itemIndex = -1;
    int32_t itemValue = 0;
    std::u16string itemText;
    bool isRange = false;
    int32_t rangeMin = 0; // range text: the first value
    size_t listPos = 0;   // list text: where the next item begins
    int32_t rangeMax = 0; // range text: the last value

private:
    static int32_t wrapped(int32_t value, int32_t step)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
    }

    void trimItemText()
    {
        size_t b = 0, e = itemText.size();
        while (b < e && enumlist::isSpace(itemText[b]))
            ++b;
        while (e > b && enumlist::isSpace(itemText[e - 1]))
            --e;
        itemText = itemText.substr(b, e - b);
    }
};
