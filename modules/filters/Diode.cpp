// The diode filter modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/Diode.h"

namespace filters {

template kv::IMpUnknown* createFilter<DiodeKernel<1>>();
template kv::IMpUnknown* createFilter<DiodeKernel<2>>();

} // namespace filters
