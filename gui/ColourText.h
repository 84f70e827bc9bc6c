// Colours from hexadecimal pin texts (RRGGBB opaque, AARRGGBB with alpha), in linear light.
#pragma once

#include <cstdint>
#include <string>

#include "api/Colour.h"

// 8-bit sRGB-encoded channel value -> the same value in linear light; filled at load.
extern float srgbToLinearTable[256];

// Fills srgbToLinearTable; the file's static initialisation calls it before any object exists.
void initColourTables();

// The text read as one hexadecimal number in the way the C library reads an unsigned base-16
// number (leading white space, a sign and a 0x prefix accepted; reading stops at the first
// character that is no hex digit; too large gives 0xFFFFFFFF). A text of at most six UTF-16
// units is opaque. Never fails: no number gives 0.
Colour colourFromText(const std::u16string& text);

// The number colourFromText reads, before the opacity rule.
uint32_t hexTextValue(const std::u16string& text);
