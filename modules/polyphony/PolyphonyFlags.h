// The host's voice-allocation bit field as both polyphony GUIs write and read it back.
// Every writer replaces only its own field and keeps all other bits, whatever the host put there.
#pragma once

#include <cstdint>

namespace polyflags {

constexpr uint32_t lowBits = 0xFF;       // bits 0-1 the low-bits choice; 2-7 are cleared with them
constexpr uint32_t bits8to9 = 0x300;
constexpr uint32_t modeValid = 0x800;    // bit 11: set by every write of the mode bits
constexpr uint32_t modeBit12 = 0x1000;
constexpr uint32_t modeBit13 = 0x2000;
constexpr uint32_t modeBits = modeValid | modeBit12 | modeBit13;
constexpr uint32_t bit16 = 0x10000;
constexpr uint32_t bit18 = 0x40000;
constexpr uint32_t bit19 = 0x80000;

// field with the bits of mask taken from bits (worked unsigned: any int32 is a valid field).
inline int32_t replaced(int32_t field, uint32_t mask, uint32_t bits)
{
    return static_cast<int32_t>((static_cast<uint32_t>(field) & ~mask) | (bits & mask));
}

// Writers: a choice wider than its field gives only the field's width.
inline int32_t withLowBits(int32_t field, int32_t choice)
{
    return replaced(field, lowBits, static_cast<uint32_t>(choice) & 3u);
}
inline int32_t withBits8to9(int32_t field, int32_t choice)
{
    return replaced(field, bits8to9, (static_cast<uint32_t>(choice) & 3u) << 8);
}
inline int32_t withModeBits(int32_t field, bool bit12, bool bit13)
{
    return replaced(field, modeBits, modeValid | (bit12 ? modeBit12 : 0u) | (bit13 ? modeBit13 : 0u));
}
// One-bit fields (bits 16, 18, 19): the choice's lowest bit.
inline int32_t withBit(int32_t field, uint32_t bit, int32_t choice)
{
    return replaced(field, bit, (static_cast<uint32_t>(choice) & 1u) ? bit : 0u);
}

// Readers.
inline int32_t lowBitsOf(int32_t field) { return static_cast<int32_t>(static_cast<uint32_t>(field) & 3u); }
inline int32_t bits8to9Of(int32_t field) { return static_cast<int32_t>((static_cast<uint32_t>(field) >> 8) & 3u); }
inline int32_t bitOf(int32_t field, uint32_t bit) { return (static_cast<uint32_t>(field) & bit) ? 1 : 0; }

struct ModeChoice {
    bool bit12;
    bool bit13;
};
// Bits 12 and 13 when any of bits 11-13 is set; otherwise the older code in bits 0-2
// (4 or 5: bit 12; 1 or 5: bit 13).
inline ModeChoice modeBitsOf(int32_t field)
{
    const auto f = static_cast<uint32_t>(field);
    if (f & modeBits)
        return {(f & modeBit12) != 0, (f & modeBit13) != 0};
    const uint32_t code = f & 7u;
    return {code == 4 || code == 5, code == 1 || code == 5};
}

} // namespace polyflags
