// The value types that every part of the binary contract shares: 16-byte interface identifiers,
// the result codes of every operation, and the pin type codes and directions of the host's
// module descriptions (audio and GUI pins alike).
#pragma once

#include <cstdint>
#include <cstring>

namespace kv {

// Windows' GUID layout; compared over all 16 bytes.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16, "Guid must be 16 bytes");

inline bool operator==(const Guid& a, const Guid& b) { return std::memcmp(&a, &b, sizeof(Guid)) == 0; }
inline bool operator!=(const Guid& a, const Guid& b) { return !(a == b); }

// Result codes of every interface operation.
constexpr int32_t MP_OK = 0;
constexpr int32_t MP_FAIL = -1;         // failure or not handled
constexpr int32_t MP_NOSUPPORT = -2;    // unknown identifier, key or missing interface

// Pin type codes and directions as the host's module description holds them.
enum PinType : int32_t {
    pinTypeIntSelector = 0,
    pinTypeWideText = 1,
    pinTypeBool = 4,
    pinTypeAudio = 5,
    pinTypeFloat = 6,
    pinTypeInt = 8,
};
enum PinDirection : int32_t { pinIn = 0, pinOut = 1 };

} // namespace kv
