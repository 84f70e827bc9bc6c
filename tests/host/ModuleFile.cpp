#include "ModuleFile.h"

#include <cstdlib>
#include <map>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
#include <sanitizer/asan_interface.h>

// A module file with thread-local state (the oscillators' shared random generator) gets a
// dynamically allocated thread-local block in each thread that touches it. The sanitizer runtime
// of GCC 12 watches each thread's first access to such a block and, when the block starts 16
// bytes into a page, takes the 16 bytes before it for a header holding the block's bounds: under
// its own allocator those bytes are the heap chunk's header, so it records a nonsense range, and
// the leak check at exit dies scanning it ("Tracer caught signal 11"), whether or not anything
// leaked. Which program meets a block at that spot depends only on the heap's history (the
// validator with seed 54, for one). glibc allocates these blocks with malloc from the dynamic
// linker, and the leak checker already counts such blocks as reachable and scans them like any
// other heap block, so that guess adds nothing: it is switched off, and the leak check runs
// in full. An ASAN_OPTIONS setting still overrides this default.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace kvtest {

std::string platformPath(const std::string& path)
{
#if defined(_WIN32)
    if (!path.empty() && path[0] == '/')
        return "Z:" + path;
#endif
    return path;
}

std::string modulePath(const std::string& deliverable)
{
    const char* dir = std::getenv("KV_MODULE_DIR");
    return platformPath(std::string(dir ? dir : KV_DEFAULT_MODULE_DIR) + "/" + deliverable + ".kvm");
}

ModuleFile::ModuleFile(const std::string& deliverable) { open(modulePath(deliverable)); }

ModuleFile::ModuleFile(const AtPath& file) { open(platformPath(file.path)); }

void ModuleFile::open(const std::string& path)
{
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    handle = reinterpret_cast<void*>(module);
    if (!module) {
        loadError = "LoadLibrary failed for " + path + " (error " + std::to_string(GetLastError()) + ")";
        return;
    }
    entry = reinterpret_cast<MP_GetFactoryFn>(reinterpret_cast<void*>(GetProcAddress(module, "MP_GetFactory")));
#else
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = dlerror();
        loadError = message ? message : ("dlopen failed for " + path);
        return;
    }
    entry = reinterpret_cast<MP_GetFactoryFn>(dlsym(handle, "MP_GetFactory"));
#endif
    if (!entry)
        loadError = "no MP_GetFactory in " + path;
}

ModuleFile::~ModuleFile() { unload(); }

void ModuleFile::unload()
{
    if (!handle)
        return;
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
    handle = nullptr;
    entry = nullptr;
}

kv::IMpFactory2* ModuleFile::factory() const
{
    if (!entry)
        return nullptr;
    void* unknown = nullptr;
    if (entry(&unknown) != kv::MP_OK || !unknown)
        return nullptr;
    void* factory2 = nullptr;
    static_cast<kv::IMpUnknown*>(unknown)->queryInterface(kv::IMpFactory2::guid, &factory2);
    return static_cast<kv::IMpFactory2*>(factory2);
}

ModuleFile& sharedModule(const std::string& deliverable)
{
    static std::map<std::string, std::unique_ptr<ModuleFile>> files;
    auto& slot = files[deliverable];
    if (!slot)
        slot = std::make_unique<ModuleFile>(deliverable);
    return *slot;
}

} // namespace kvtest
