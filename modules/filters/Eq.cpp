// The EQ filter modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/Eq.h"

namespace filters {

template kv::IMpUnknown* createFilter<EqKernel<1>>();
template kv::IMpUnknown* createFilter<EqKernel<2>>();

} // namespace filters
