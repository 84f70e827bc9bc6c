// Base of every interface: IMpUnknown. Shared by the plug-ins and the test host; nothing here
// may depend on a compiler's ABI beyond single-inheritance virtual tables in declaration order.
#pragma once

#include "Types.h"

namespace kv {

// Whoever holds an interface calls these, on the thread it uses the object on; an object's
// operations are never called concurrently.
struct IMpUnknown {
    static constexpr Guid guid = {0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // Clears *out first; on success stores the interface, adds a reference and returns MP_OK.
    // An unknown identifier gives MP_NOSUPPORT with *out null.
    virtual int32_t queryInterface(const Guid& iid, void** out) = 0;
    // Both return the new reference count; the release that reaches 0 destroys the object.
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;
};

} // namespace kv
