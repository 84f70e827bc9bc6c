/*
 * Keeps one MpFactory per module file: registration initialisers fill its registry through
 * registerWithFactory, and the host gets it from MP_GetFactory as IMpUnknown. The host then
 * creates objects by kind and identifier, and createWithHost also hands the host to objects that
 * take IMpLegacyInitialization. Because the factory's addRef and release do nothing, only the exit
 * hook deletes it.
 */
#include "Factory.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "api/AudioPlugin.h"

#ifndef KV_COMPILER_NUMBER
#define KV_COMPILER_NUMBER 1941
#endif

namespace {

// Constant-initialised, so it is already null when registration initialisers in other files run
// before this file's dynamic initialisers.
MpFactory* factoryPointer = nullptr;

void destroyFactoryAtExit()
{
    delete factoryPointer;
    factoryPointer = nullptr;
}

// Put on the runtime's exit list while the file loads, so the factory goes when the file does.
const int destroyFactoryRegistered = std::atexit(destroyFactoryAtExit);

} // namespace

MpFactory* factoryInstance()
{
    if (!factoryPointer)
        factoryPointer = new MpFactory();
    return factoryPointer;
}

int32_t registerWithFactory(int32_t kind, const char16_t* identifier, CreateCallback create)
{
    (void)destroyFactoryRegistered;
    return factoryInstance()->addPlugin(identifier, kind, create);
}

int32_t MpFactory::addPlugin(const char16_t* identifier, int32_t kind, CreateCallback callback)
{
    // A null identifier is dropped yet still answered with MP_OK, and a repeated key keeps its
    // existing callback.
    if (identifier)
        registry.emplace(RegistryKey{kind, std::u16string(identifier)}, callback); // first one wins
    return kv::MP_OK;
}

int32_t MpFactory::queryInterface(const kv::Guid& iid, void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    // All three identifiers yield the same IMpFactory2 pointer.
    if (iid == kv::IMpFactory::guid || iid == kv::IMpFactory2::guid || iid == kv::IMpUnknown::guid) {
        *out = static_cast<kv::IMpFactory2*>(this);
        addRef();
        return kv::MP_OK;
    }
    return kv::MP_NOSUPPORT;
}

int32_t MpFactory::createWithHost(const char16_t* identifier, int32_t kind, kv::IMpUnknown* host, void** out)
{
    return create(identifier, kind, host, true, out);
}

int32_t MpFactory::createPlugin(const char16_t* identifier, int32_t kind, void** out)
{
    return create(identifier, kind, nullptr, false, out);
}

int32_t MpFactory::create(const char16_t* identifier, int32_t kind, kv::IMpUnknown* host, bool handHost, void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    if (!identifier)
        return kv::MP_NOSUPPORT;

    kv::IMpUnknown* object = nullptr;
    try {
        auto it = registry.find(RegistryKey{kind, std::u16string(identifier)});
        // A key registered with a null callback counts as unsupported.
        if (it == registry.end() || !it->second)
            return kv::MP_NOSUPPORT;

        object = it->second();
        if (!object)
            return kv::MP_FAIL;

        if (handHost && host) {
            if (auto* legacy = dynamic_cast<kv::IMpLegacyInitialization*>(object))
                legacy->attachHost(host); // result ignored: the object is returned either way
        }
    } catch (...) {
        // Covers a throw from building the key's string, from the callback or from attachHost; a
        // created object's reference is given back.
        if (object)
            object->release();
        return kv::MP_FAIL;
    }
    *out = object;
    return kv::MP_OK;
}

int32_t MpFactory::sdkInformation(int32_t* version, int32_t maxChars, char16_t* text)
{
    if (version)
        *version = 30800;
    if (!text || maxChars <= 0)
        return kv::MP_OK;

    char number[16];
    int digits = 0;
    // Digits come out lowest first, so 1941 is stored as 1491 and reversed by the copy below; the
    // loop runs at least once, so 0 gives one digit.
    for (unsigned n = KV_COMPILER_NUMBER; n != 0 || digits == 0; n /= 10)
        number[digits++] = static_cast<char>('0' + n % 10);

    char full[64];
    int length = 0;
    for (const char* p = "MS Compiler V"; *p; ++p)
        full[length++] = *p;
    while (digits > 0)
        full[length++] = number[--digits];
    for (const char* p = " (Release)"; *p; ++p)
        full[length++] = *p;

    // Leaves room for the terminator: maxChars 5 copies 4 characters and writes the null at index
    // 4.
    const int copied = length < maxChars - 1 ? length : maxChars - 1;
    for (int i = 0; i < copied; ++i)
        text[i] = static_cast<char16_t>(full[i]);
    text[copied] = u'\0';
    return kv::MP_OK;
}

KV_EXPORT int32_t MP_GetFactory(void** out)
{
    if (!out)
        return kv::MP_FAIL;
    *out = nullptr;
    MpFactory* factory = nullptr;
    try {
        factory = factoryInstance();
    } catch (...) {
        return kv::MP_FAIL;
    }
    // Goes through queryInterface so the host gets the same pointer it would get for IMpFactory2.
    return factory->queryInterface(kv::IMpUnknown::guid, out);
}
