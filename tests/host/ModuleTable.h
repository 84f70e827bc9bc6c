// Every module of the deliverables as the host's module description holds it:
// identifier, kind and pins (type code, direction) in declaration order.
// Drives the hostile-host validator and the benchmarks.
#pragma once

#include <string>
#include <vector>

#include "api/AudioPlugin.h"
#include "api/Factory.h"

namespace kvtest {

struct PinInfo {
    int32_t type;      // kv::PinType
    int32_t direction; // kv::pinIn or kv::pinOut
};

struct ModuleInfo {
    std::string deliverable; // file name without .kvm
    std::u16string identifier;
    int32_t kind;            // kv::kindAudio or kv::kindGui
    std::vector<PinInfo> pins;

    std::string name() const; // identifier as ASCII, for test names
};

const std::vector<ModuleInfo>& moduleTable();
// The row of an identifier (audio side unless kind says otherwise), or null.
const ModuleInfo* findModule(const std::u16string& identifier, int32_t kind = kv::kindAudio);
std::vector<ModuleInfo> modulesOfKind(int32_t kind);

// Shorthands for table rows.
constexpr PinInfo audioIn{kv::pinTypeAudio, kv::pinIn};
constexpr PinInfo audioOut{kv::pinTypeAudio, kv::pinOut};
constexpr PinInfo boolIn{kv::pinTypeBool, kv::pinIn};
constexpr PinInfo intIn{kv::pinTypeInt, kv::pinIn};
constexpr PinInfo selectorIn{kv::pinTypeIntSelector, kv::pinIn};
constexpr PinInfo intOut{kv::pinTypeInt, kv::pinOut};

} // namespace kvtest
