// Base of every interface: 16-byte identifiers, result codes and IMpUnknown.
// Shared by the plug-ins and the test host; nothing here may depend on a compiler's ABI
// beyond single-inheritance virtual tables in declaration order.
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

struct IMpUnknown {
    static constexpr Guid guid = {0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // Clears *out first; on success stores the interface, adds a reference and returns MP_OK.
    // An unknown identifier gives MP_NOSUPPORT with *out null.
    virtual int32_t queryInterface(const Guid& iid, void** out) = 0;
    // Both return the new reference count.
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;
};

} // namespace kv
