// The module file's factory: a registry of (kind, identifier) -> create callback.
#pragma once

#include <map>
#include <string>

#include "api/Factory.h"

// Allocates one module object and returns one of its interfaces with its initial reference,
// or null when no object could be made.
using CreateCallback = kv::IMpUnknown* (*)();

struct RegistryKey {
    int32_t kind;
    std::u16string identifier;
};

// Kinds compare signed; identifiers as unsigned 16-bit units, a prefix before the longer text.
struct registryKeyLess {
    bool operator()(const RegistryKey& a, const RegistryKey& b) const
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.identifier < b.identifier;
    }
};

class MpFactory : public kv::IMpFactory2 {
public:
    MpFactory() = default;
    virtual ~MpFactory() = default;

    int32_t queryInterface(const kv::Guid& iid, void** out) override;
    int32_t addRef() override { return 1; }
    int32_t release() override { return 1; }
    int32_t createWithHost(const char16_t* identifier, int32_t kind, kv::IMpUnknown* host, void** out) override;
    int32_t sdkInformation(int32_t* version, int32_t maxChars, char16_t* text) override;
    int32_t createPlugin(const char16_t* identifier, int32_t kind, void** out) override;

    int32_t addPlugin(const char16_t* identifier, int32_t kind, CreateCallback callback);

private:
    int32_t create(const char16_t* identifier, int32_t kind, kv::IMpUnknown* host, bool handHost, void** out);

    std::map<RegistryKey, CreateCallback, registryKeyLess> registry;
};

// The file's one factory, made on first use and deleted at unload.
MpFactory* factoryInstance();

// Called by each module side's registration initialiser while the file loads; returns 0.
int32_t registerWithFactory(int32_t kind, const char16_t* identifier, CreateCallback create);
