// The state-variable filter modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/StateVariable.h"

namespace filters {

template kv::IMpUnknown* createFilter<StateVariableKernel<1>>();
template kv::IMpUnknown* createFilter<StateVariableKernel<2>>();

} // namespace filters
