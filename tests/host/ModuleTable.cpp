/*
 * Holds the table of module descriptions that host tests check against. The table is filled from
 * per-family include files, built on first use and kept for the program's life. Tests look rows up
 * by identifier and kind, or take every row of one kind.
 */
#include "ModuleTable.h"

#include "api/Factory.h"

namespace kvtest {

// Each UTF-16 unit becomes one ASCII character, and non-ASCII units, spaces and hyphens become
// '_'. For example, "Poly Synth-2" of GUI kind becomes "Poly_Synth_2_Gui".
std::string ModuleInfo::name() const
{
    std::string s;
    for (char16_t c : identifier)
        s += (c < 128 && c != ' ' && c != '-') ? static_cast<char>(c) : '_';
    return s + (kind == kv::kindGui ? "_Gui" : "");
}

const std::vector<ModuleInfo>& moduleTable()
{
    // Each family keeps its own rows; tests find a module by its identifier, not its row.
    static const std::vector<ModuleInfo> table = {
#include "table/polyphony.inc"
#include "table/polyphony_gui.inc"
#include "table/flowmark.inc"
#include "table/filters.inc"
#include "table/oscillators.inc"
#include "table/knob.inc"
#include "table/eqcontrol.inc"
    };
    return table;
}

const ModuleInfo* findModule(const std::u16string& identifier, int32_t kind)
{
    // A linear scan that returns the first row whose identifier and kind both match.
    for (const auto& m : moduleTable())
        if (m.identifier == identifier && m.kind == kind)
            return &m;
    return nullptr;
}

std::vector<ModuleInfo> modulesOfKind(int32_t kind)
{
    std::vector<ModuleInfo> out;
    for (const auto& m : moduleTable())
        if (m.kind == kind)
            out.push_back(m);
    return out;
}

} // namespace kvtest
