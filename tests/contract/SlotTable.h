// The binary contract written out on its own: every interface that a module or the host
// implements, with the slot of each operation in its table and its 16-byte identifier.
// Deliberately independent of the interface headers in api/: the modules and the test host are
// both compiled from those headers, so two operations swapped there would still agree with each
// other while a host built from the contract called the wrong one. Nothing here includes api/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvcontract {

// An interface identifier in Windows' GUID layout.
struct Id {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Id) == 16, "identifier layout");

bool operator==(const Id& a, const Id& b);

// The identifier written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
Id idFrom(const char* text);

struct Operation {
    int slot;
    const char* name;
};

struct InterfaceTable {
    const char* name;
    // Every identifier that gives this table, as text; none for the objects that are only made
    // by other operations.
    std::vector<const char*> ids;
    int slotCount; // the table's length: the reserved slots are the indices no operation names
    std::vector<Operation> operations;

    Id identifier() const { return idFrom(ids.at(0)); }
    // The slot of the named operation; a name the table lacks is a fault of the test itself
    // and ends the program.
    int operator[](const char* operation) const;
    // The operation's name, or "reserved" for a slot no operation names.
    std::string nameAt(int slot) const;
    // The slots from 3 on that no operation names.
    std::vector<int> reservedSlots() const;
};

const std::vector<InterfaceTable>& interfaceTables();
// The table of the named interface; ends the program for a name that has none.
const InterfaceTable& table(const char* interfaceName);

} // namespace kvcontract
