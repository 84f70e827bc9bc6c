// Conversions between UTF-16 and UTF-8, portable and table-free.
#pragma once

#include <string>

// Valid UTF-8 for any UTF-16 text: a surrogate pair becomes one four-byte sequence and a lone
// surrogate U+FFFD. No byte-order mark.
std::string utf16ToUtf8(const std::u16string& text);

// UTF-16 for any bytes: each malformed or truncated sequence, overlong form, encoded surrogate
// or value above U+10FFFF becomes one U+FFFD per maximal ill-formed part. No byte-order mark
// is removed.
std::u16string utf8ToUtf16(const std::string& text);
