// Every module of the deliverables as the host's module description holds it:
// identifier, kind and pins (type code, direction) in declaration order.
// Drives the hostile-host validator and the benchmarks.
#pragma once

#include <string>
#include <vector>

#include "framework/api/AudioPlugin.h"
#include "framework/api/Factory.h"

namespace kvtest {

struct PinInfo {
    int32_t type;      // gmpi::PinType
    int32_t direction; // gmpi::pinIn or gmpi::pinOut
};

struct ModuleInfo {
    std::string deliverable; // file name without .kvm
    std::u16string identifier;
    int32_t kind;            // gmpi::kindAudio or gmpi::kindGui
    std::vector<PinInfo> pins;

    std::string name() const; // identifier as ASCII, for test names
};

const std::vector<ModuleInfo>& moduleTable();
// The row of an identifier (audio side unless kind says otherwise), or null.
const ModuleInfo* findModule(const std::u16string& identifier, int32_t kind = gmpi::kindAudio);
std::vector<ModuleInfo> modulesOfKind(int32_t kind);

// Shorthands for table rows.
constexpr PinInfo audioIn{gmpi::pinTypeAudio, gmpi::pinIn};
constexpr PinInfo audioOut{gmpi::pinTypeAudio, gmpi::pinOut};
constexpr PinInfo boolIn{gmpi::pinTypeBool, gmpi::pinIn};
constexpr PinInfo intIn{gmpi::pinTypeInt, gmpi::pinIn};
constexpr PinInfo selectorIn{gmpi::pinTypeIntSelector, gmpi::pinIn};
constexpr PinInfo intOut{gmpi::pinTypeInt, gmpi::pinOut};

} // namespace kvtest
