// The Sallen-Key filter modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/SallenKey.h"

namespace filters {

template kv::IMpUnknown* createFilter<SallenKeyKernel<1>>();
template kv::IMpUnknown* createFilter<SallenKeyKernel<2>>();

} // namespace filters
