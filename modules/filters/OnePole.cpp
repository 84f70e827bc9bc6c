// The 1-pole modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/OnePole.h"

namespace filters {

template kv::IMpUnknown* createFilter<OnePoleKernel<1>>();
template kv::IMpUnknown* createFilter<OnePoleKernel<2>>();

} // namespace filters
