// The filter families as the registration list names them: each family's kernel, and the create
// callback of a module on a kernel. A family's modules are built in its own source
// (<Family>.cpp), which instantiates createFilter for its kernels, so that an edit to one kernel
// rebuilds that family alone; Registration.cpp sees only these declarations.
#pragma once

#include "api/Unknown.h"

namespace filters {

template <int Channels> struct OnePoleKernel;
template <int Channels> struct ButterworthKernel;
template <int Channels> struct CrossoverKernel;
template <int Channels> struct DiodeKernel;
template <int Channels> struct EqKernel;
template <int Channels> struct LadderKernel;
template <int Channels> struct PhaserKernel;
template <int Channels> struct SallenKeyKernel;
template <int Channels> struct StateVariableKernel;

// A new FilterModule<Kernel> as the factory wants it (defined in FilterModule.h).
template <class Kernel>
kv::IMpUnknown* createFilter();

} // namespace filters
