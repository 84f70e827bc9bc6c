/*
 * Converts between UTF-16 and UTF-8 by decoding one code point at a time and re-encoding it with
 * the two append helpers. Malformed input never stops a conversion; each bad part becomes U+FFFD.
 * The helpers expect a code point no higher than U+10FFFF, which both decoders ensure.
 */
#include "TextConversion.h"

#include <cstdint>

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// For example, U+20AC is below 0x10000 and takes three bytes: 0xE0|0x2, 0x80|0x02 and 0x80|0x2C,
// giving E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // For example, U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give 0xD83D, and
        // its low ten bits, 0x200, give 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

std::string utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    // This reserve is only a lower bound; any non-ASCII unit adds more than one byte.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The i + 1 check stops a final high surrogate from reading past the text. For example,
        // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = replacementCharacter;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // Sequence length and the allowed range of the second byte (which rules out overlong
        // forms, surrogates and values above U+10FFFF).
        int length = 0;
        uint8_t low = 0x80, high = 0xBF;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        size_t next = i + 1;
        // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF leave length 0, so one U+FFFD takes just that
        // byte.
        bool complete = length > 0;
        for (int k = 1; k < length; ++k, ++next) {
            const uint8_t b = next < n ? static_cast<uint8_t>(text[next]) : 0;
            // On failure, next stays on the offending byte, which is then read again as a lead
            // byte. For example, E2 82 41 gives U+FFFD and then 'A'.
            const bool ok = next < n && (k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF));
            if (!ok) {
                complete = false;
                break;
            }
            c = (c << 6) | (b & 0x3F);
        }
        appendUtf16(out, complete ? c : replacementCharacter);
        i = next;
    }
    return out;
}
