// The factory interfaces that MP_GetFactory hands out.
#pragma once

#include "Unknown.h"

namespace kv {

// The file's one factory: made while the file loads, not reference counted (addRef and release
// return 1 and change nothing), deleted when the file is unloaded. Its registry is complete
// before MP_GetFactory can be called and only read afterwards, so the host may call every
// operation from any thread once the file is loaded.
struct IMpFactory : IMpUnknown {
    static constexpr Guid guid = {0x91C3D2EE, 0xC701, 0x4F35, {0x91, 0xA6, 0x09, 0x4D, 0xC7, 0xE0, 0x59, 0x76}};

    // Host -> plug-in, any thread once loaded. identifier: null-terminated UTF-16.
    // Creates the object registered under (kind, identifier); audio objects are handed host
    // through IMpLegacyInitialization. *out receives the object's interface with one reference.
    // Returns MP_OK, MP_NOSUPPORT for an unknown key, MP_FAIL when creation failed.
    virtual int32_t createWithHost(const char16_t* identifier, int32_t kind, IMpUnknown* host, void** out) = 0;

    // Host -> plug-in, any thread. version <- 30800; text <- "MS Compiler V<number> (Release)", cut to maxChars incl. terminator.
    virtual int32_t sdkInformation(int32_t* version, int32_t maxChars, char16_t* text) = 0;
};

struct IMpFactory2 : IMpFactory {
    static constexpr Guid guid = {0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};

    // Host -> plug-in, any thread: as createWithHost, without handing a host to the new object,
    // whose attachHost the host then calls itself before anything else.
    virtual int32_t createPlugin(const char16_t* identifier, int32_t kind, void** out) = 0;
};

// Registry kinds.
constexpr int32_t kindAudio = 0;
constexpr int32_t kindGui = 2;

} // namespace kv

// The one export of every module file: *out receives the factory's IMpUnknown.
#if defined(_WIN32)
#define KV_EXPORT extern "C" __declspec(dllexport)
#else
#define KV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using MP_GetFactoryFn = int32_t (*)(void** out);
