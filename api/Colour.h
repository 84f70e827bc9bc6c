// The drawing interfaces' colour value: linear-light red, green and blue, and opacity, 0 to 1.
// The one definition of the type; the drawing headers use it as it stands.
#pragma once

#include <cstddef>

struct Colour {
    float r;
    float g;
    float b;
    float a;
};
static_assert(sizeof(Colour) == 16, "Colour layout");
static_assert(offsetof(Colour, g) == 4 && offsetof(Colour, b) == 8 && offsetof(Colour, a) == 12, "Colour layout");
