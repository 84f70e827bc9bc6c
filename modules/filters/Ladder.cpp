// The ladder filter modules, mono and stereo.
#include "FilterModule.h"
#include "dsp/Ladder.h"

namespace filters {

template kv::IMpUnknown* createFilter<LadderKernel<1>>();
template kv::IMpUnknown* createFilter<LadderKernel<2>>();

} // namespace filters
