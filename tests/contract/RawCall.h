// Calls an operation of an object by its slot number, as a host or module built only from the
// interface tables would: the object's first word is its table pointer, the table holds the
// operations in slot order, and each takes the object pointer first, then its own arguments.
// That holds for both platforms of this system: on Linux (Itanium C++ ABI) and on Windows x64
// (mingw-w64, Microsoft x64 calling convention) a virtual operation of a single-inheritance
// interface is called exactly as a plain function whose first parameter is the object, as long
// as it returns an integer or nothing. Value records (Point, Size) are passed as the test's own
// records of the same layout, so each compiler passes them as it passes the interface's.
#pragma once

#include <cstdint>
#include <cstring>

#include "SlotTable.h"

namespace kvcontract {

// Two spare pointers follow the arguments of every call, each to its own zeroed scratch block.
// A correct call ignores them; a call that lands on an operation with more parameters (the
// fault these tests look for) writes into scratch instead of through whatever a register held.
struct Scratch {
    alignas(16) unsigned char first[512];
    alignas(16) unsigned char second[512];
    void clear()
    {
        std::memset(first, 0, sizeof first);
        std::memset(second, 0, sizeof second);
    }
};
Scratch& scratch();

// The address in slot `slot` of the object's table.
inline void* slotAddress(void* object, int slot)
{
    void* const* table = *static_cast<void* const* const*>(object);
    return table[slot];
}

template <class Result = int32_t, class... Args>
Result callSlot(void* object, int slot, Args... args)
{
    using Function = Result (*)(void*, Args..., void*, void*);
    auto function = reinterpret_cast<Function>(slotAddress(object, slot));
    Scratch& spare = scratch();
    spare.clear();
    return function(object, args..., spare.first, spare.second);
}

// queryInterface through slot 0: the interface of that identifier (counted), or null.
inline void* query(void* object, const Id& id)
{
    void* out = nullptr;
    const int32_t result = callSlot(object, table("IMpUnknown")["queryInterface"], &id, &out);
    return result == 0 ? out : nullptr;
}
inline void* query(void* object, const char* interfaceName) { return query(object, table(interfaceName).identifier()); }

inline int32_t addRef(void* object) { return callSlot(object, table("IMpUnknown")["addRef"]); }
inline int32_t release(void* object) { return callSlot(object, table("IMpUnknown")["release"]); }

} // namespace kvcontract
