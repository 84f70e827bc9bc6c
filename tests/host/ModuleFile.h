// Loads a .kvm module file with the platform loader, as the real host does.
#pragma once

#include <string>

#include "framework/api/Factory.h"

namespace kvtest {

// Full path of a deliverable in the directory the build wrote the modules to (KV_MODULE_DIR).
std::string modulePath(const std::string& deliverable);
// A path as this platform's file functions take it: under wine, absolute Unix paths (the
// build's) are reached through drive Z:.
std::string platformPath(const std::string& path);

class ModuleFile {
public:
    explicit ModuleFile(const std::string& deliverable);
    // The file at path, whatever its name (a baseline build's file copied aside, say).
    struct AtPath {
        std::string path;
    };
    explicit ModuleFile(const AtPath& file);
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& error() const { return loadError; }
    MP_GetFactoryFn getFactoryFunction() const { return entry; }
    // MP_GetFactory, then a query for IMpFactory2; null when either fails. Not counted.
    kv::IMpFactory2* factory() const;
    // Unloads the file now (runs its exit handlers).
    void unload();

private:
    void open(const std::string& path);

    void* handle = nullptr;
    MP_GetFactoryFn entry = nullptr;
    std::string loadError;
};

// Keeps each deliverable loaded for the whole test program, as a host does.
ModuleFile& sharedModule(const std::string& deliverable);

} // namespace kvtest
