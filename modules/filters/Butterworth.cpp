// The Butterworth filter modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/Butterworth.h"

namespace filters {

template kv::IMpUnknown* createFilter<ButterworthKernel<1>>();
template kv::IMpUnknown* createFilter<ButterworthKernel<2>>();

} // namespace filters
